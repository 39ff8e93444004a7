// UIImage: creation from data and files, named lookup in the bundle, caps,
// animation, resize, crop and the encoders.
#include "graphics/UIImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GraphicsTestSupport.h"
#include "foundation/NSBundle.h"
#include "graphics/CGContext.h"
#include "graphics/ImageCodec.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {
// Creates the parent folders first, so a path such as day_theme.bundle/bg.png works before its
// folder exists. The stream is a temporary, so the file is flushed and closed when the statement
// ends, before a lookup reads it.
void writeFile(const fs::path& path, const Data& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The colour reads alpha, red, green, blue from the high byte down: 0xFFFF0000 is opaque red.
Data solidPng(int w, int h, uint32_t argb) { return ImageCodec::encodePNG(*CGImage::createFilled(w, h, argb, false)); }
}  // namespace

TEST(UIImage, FromDataHasPointSizeByScale) {
  const auto image = UIImage::imageWithData(readFixture("progressive.jpg"), 2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 800);
  // Points are pixels divided by scale: 800 / 2 = 400 wide, and 600 points high means 1200 pixels.
  EXPECT_EQ(image->size(), CGSizeMake(400, 600));
  EXPECT_EQ(image->scale(), 2);
  // Undecodable data and a missing file both give null here, not the placeholder that imageNamed
  // returns.
  EXPECT_FALSE(UIImage::imageWithData(readFixture("garbage.jpg")));
  EXPECT_FALSE(UIImage::imageWithContentsOfFile("/nonexistent/file.png"));
}

TEST(UIImage, GifFromDataIsStillButAnimatedConstructorKeepsFrames) {
  const Data gif = readFixture("animated.gif");
  const auto still = UIImage::imageWithData(gif);
  ASSERT_TRUE(still);
  EXPECT_TRUE(still->images().empty());

  const auto animated = UIImage::animatedImageWithGIFData(gif);
  ASSERT_TRUE(animated);
  ASSERT_EQ(animated->images().size(), 3u);
  EXPECT_NEAR(animated->duration(), 0.6, 1e-9);
  EXPECT_EQ(animated->size(), CGSizeMake(120, 80));
  EXPECT_FALSE(UIImage::animatedImageWithGIFData(readFixture("garbage.jpg")));

  // The null entry is dropped before the duration is shared out, so two frames get 1.0 / 2 = 0.5 s
  // each rather than a third.
  const auto evenly = UIImage::animatedImageWithImages({still, nullptr, still}, 1.0);
  ASSERT_TRUE(evenly);
  EXPECT_EQ(evenly->images().size(), 2u);
  EXPECT_EQ(evenly->frameDurations(), (std::vector<double>{0.5, 0.5}));
  EXPECT_FALSE(UIImage::animatedImageWithImages({}, 1.0));
}

// Lookup depends on process-wide state (resources root, main screen scale), so the fixture sets
// both before each test and puts them back afterwards.
class NamedImages : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    root_ = makeTempDir("kl-images");
    writeFile(root_ / "icon.png", solidPng(10, 10, 0xFFFF0000));
    // At scale 2 this has the same 10 x 10 point size as icon.png, so only the scale and the
    // colour (green against red) tell which file was picked.
    writeFile(root_ / "icon@2x.png", solidPng(20, 20, 0xFF00FF00));
    writeFile(root_ / "photo.jpg", ImageCodec::encodeJPEG(*makeGradient(8, 6), 90));
    writeFile(root_ / "day_theme.bundle" / "bg.png", solidPng(4, 4, 0xFF0000FF));
    UIImage::setResourcesRoot(root_.string());
    UIGraphicsSetMainScreenScale(2);
  }
  void TearDown() override {
    UIImage::setResourcesRoot("");
    // Needed because a test may lower the scale to 1, which would otherwise carry over into later
    // tests.
    UIGraphicsSetMainScreenScale(2);
    fs::remove_all(root_);
    KLTest::TearDown();
  }
  fs::path root_;
};

TEST_F(NamedImages, FindsByNameWithOrWithoutExtensionPreferring2x) {
  for (const char* name : {"icon", "icon.png"}) {
    const auto image = UIImage::imageNamed(name);
    ASSERT_TRUE(image) << name;
    EXPECT_FALSE(image->isPlaceholder());
    EXPECT_EQ(image->scale(), 2) << name;
    EXPECT_EQ(image->size(), CGSizeMake(10, 10)) << name;
  }
  const auto jpg = UIImage::imageNamed("photo");
  ASSERT_TRUE(jpg);
  EXPECT_EQ(jpg->pixelWidth(), 8);
  const auto themed = UIImage::imageNamed("day_theme.bundle/bg");
  ASSERT_TRUE(themed);
  EXPECT_EQ(themed->CGImage()->pixelAt(0, 0), (RGBA8{0, 0, 255, 255}));
}

TEST_F(NamedImages, WithoutARootTheMainBundleIsSearched) {
  UIImage::setResourcesRoot("");
  NSBundle::setMainBundlePath(root_.string());
  const auto image = UIImage::imageNamedIfPresent("day_theme.bundle/bg.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 4);
  // Another bundle folder is searched afresh, not answered from the cache.
  NSBundle::setMainBundlePath((root_ / "day_theme.bundle").string());
  // From the new folder this name would mean a day_theme.bundle inside day_theme.bundle, which
  // does not exist, so a hit could only be a stale cache entry.
  EXPECT_FALSE(UIImage::imageNamedIfPresent("day_theme.bundle/bg.png"));
  EXPECT_TRUE(UIImage::imageNamedIfPresent("bg"));
}

TEST_F(NamedImages, AtScaleOneThePlainFileWins) {
  UIGraphicsSetMainScreenScale(1);
  // Emptied after the scale change, so that the name is looked up again at scale 1 instead of
  // being answered by an earlier result.
  UIImage::clearNamedImageCache();
  const auto image = UIImage::imageNamed("icon");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->scale(), 1);
  EXPECT_EQ(image->CGImage()->pixelAt(0, 0), (RGBA8{255, 0, 0, 255}));
}

TEST_F(NamedImages, MissingOrUnsafeNamesGiveTheGreyPlaceholder) {
  for (const char* name : {"nothing", "../icon", "/etc/passwd", ""}) {
    EXPECT_FALSE(UIImage::imageNamedIfPresent(name)) << name;
    const auto placeholder = UIImage::imageNamed(name);
    ASSERT_TRUE(placeholder) << name;
    EXPECT_TRUE(placeholder->isPlaceholder());
  }
  // Drawn into a view-sized rect it is a grey box.
  UIGraphicsBeginImageContextWithOptions({50, 30}, false, 1);
  UIImage::imageNamed("nothing")->drawInRect(CGRectMake(0, 0, 50, 30));
  const auto drawn = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(near(drawn->CGImage()->pixelAt(25, 15), 0xC8, 0xC8, 0xC8, 255, 2));
}

TEST(UIImage, StretchableCapsFollowThePlatformRule) {
  const auto image = UIImage::imageWithCGImage(CGImage::createFilled(40, 20, 0xFF808080, false), 2);  // 20 x 10 pt
  const auto stretchable = image->stretchableImageWithLeftCapWidth(5, 4);
  EXPECT_EQ(stretchable->leftCapWidth(), 5);
  EXPECT_EQ(stretchable->topCapHeight(), 4);
  // The platform rule leaves a stretchable strip one point wide between the caps: bottom is 10 - 4
  // - 1 = 5 and right is 20 - 5 - 1 = 14.
  EXPECT_EQ(stretchable->capInsets(), UIEdgeInsetsMake(4, 5, 10 - 4 - 1, 20 - 5 - 1));
  EXPECT_FALSE(image->isResizable());  // the receiver is unchanged
  const auto resizable = image->resizableImageWithCapInsets(UIEdgeInsetsMake(1, 2, 3, 4));
  EXPECT_EQ(resizable->capInsets(), UIEdgeInsetsMake(1, 2, 3, 4));
  EXPECT_EQ(resizable->size(), image->size());
}

TEST(UIImage, ResizeAndCropGiveTheAskedSizes) {
  const auto image = UIImage::imageWithCGImage(makeGradient(1280, 1800), 1);
  const auto resized = image->resizedToPixelSize(640, 900);
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->pixelWidth(), 640);
  EXPECT_EQ(resized->pixelHeight(), 900);
  // Filtering keeps the gradient where it was: left is dark red, right is bright red.
  EXPECT_LT(resized->CGImage()->pixelAt(2, 450).r, 20);
  EXPECT_GT(resized->CGImage()->pixelAt(637, 450).r, 235);
  // A zero side yields null, not an empty image.
  EXPECT_FALSE(image->resizedToPixelSize(0, 10));

  // Horizontally 100.5 to 400.5 widens to 100 to 401, hence 301 columns; the vertical edges are
  // already whole and stay at 400 rows.
  const auto crop = image->croppedToPixelRect(CGRectMake(100.5, 200, 300, 400));
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->pixelWidth(), 301);  // made integral outwards
  EXPECT_EQ(crop->pixelHeight(), 400);
  EXPECT_EQ(crop->CGImage()->pixelAt(0, 0), image->CGImage()->pixelAt(100, 200));
  // The rect runs past the bitmap and is cut to it: 1280 - 1200 = 80 by 1800 - 1700 = 100.
  const auto edge = image->croppedToPixelRect(CGRectMake(1200, 1700, 500, 500));
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->pixelWidth(), 80);
  EXPECT_EQ(edge->pixelHeight(), 100);
  // Starts right of the last column, so nothing overlaps and the result is null.
  EXPECT_FALSE(image->croppedToPixelRect(CGRectMake(2000, 0, 10, 10)));
}

TEST(UIImage, RepresentationsRoundTrip) {
  const auto image = UIImage::imageWithCGImage(makeGradient(50, 40), 2);
  // JPEG is lossy, so only the width is compared; PNG is lossless and must return every pixel
  // unchanged.
  const auto fromJpeg = UIImage::imageWithData(UIImageJPEGRepresentation(image, 0.8));
  ASSERT_TRUE(fromJpeg);
  EXPECT_EQ(fromJpeg->pixelWidth(), 50);
  const auto fromPng = UIImage::imageWithData(UIImagePNGRepresentation(image));
  ASSERT_TRUE(fromPng);
  EXPECT_EQ(fromPng->CGImage()->pixelVector(), image->CGImage()->pixelVector());
  EXPECT_TRUE(UIImageJPEGRepresentation(nullptr, 0.5).empty());
  EXPECT_TRUE(UIImagePNGRepresentation(nullptr).empty());
  // Quality is clamped, not trusted.
  EXPECT_FALSE(UIImageJPEGRepresentation(image, 7).empty());
  EXPECT_FALSE(UIImageJPEGRepresentation(image, -1).empty());
}
