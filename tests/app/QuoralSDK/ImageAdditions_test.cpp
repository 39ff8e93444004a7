// The image additions on small fixtures: what each method makes (pixel size
// and the colour at telling pixels), orientation handling, and thumbnails
// decoded straight from bytes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "QuoralSDK/Additions/UIImage+Alpha.h"
#include "QuoralSDK/Additions/UIImage+RadiusBorder.h"
#include "QuoralSDK/Additions/UIImage+Resize.h"
#include "QuoralSDK/Additions/UIImage+RoundedCorner.h"
#include "QuoralSDK/Additions/UIImage+Thumb.h"
#include "graphics/ImageCodec.h"

namespace {

std::string fixture(const std::string& name) { return std::string(KL_FIXTURES_DIR) + "/images/" + name; }

// A file that cannot be opened gives empty data, not an error.
Data fixtureData(const std::string& name) {
  std::ifstream in(fixture(name), std::ios::binary);
  return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// EXPECT is used because ASSERT cannot return from a function with a result. After a failure the
// caller goes on with a null image.
UIImage::Ptr load(const std::string& name) {
  auto image = UIImage::imageWithContentsOfFile(fixture(name));
  EXPECT_NE(image, nullptr) << name;
  return image;
}

// stripes.png is 40 x 20: red for x < 10, green for 10..29, blue from 30.
// corners.png is 8 x 4 white with a red 2 x 2 block top left, a blue one top right.
constexpr RGBA8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
constexpr RGBA8 kBlack{0, 0, 0, 255}, kClear{0, 0, 0, 0};

// A pixel position, counted from the top left of the result, and the colour expected there.
struct Probe {
  int x, y;
  RGBA8 colour;
};

// One call and its expected result. make is run by check, not while the table is built, so its
// failures carry the case's name. width and height are in pixels, and an empty probe list checks
// the size alone.
struct Case {
  std::string name;
  std::function<UIImage::Ptr()> make;
  int width, height;
  std::vector<Probe> probes;
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  auto image = c.make();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixelWidth(), c.width);
  EXPECT_EQ(image->pixelHeight(), c.height);
  for (const auto& p : c.probes) {
    const RGBA8 got = image->CGImage()->pixelAt(p.x, p.y);
    // Curved clips are antialiased: a few levels either way is the same colour.
    auto near = [](int a, int b) { return std::abs(a - b) <= 8; };
    // For an expected alpha of 0 the other channels are ignored; otherwise all four must lie
    // within 8 levels, so a red of 247 passes for 255.
    const bool same = p.colour.a == 0 ? near(got.a, 0)  // transparent pixels carry no colour worth comparing
                                      : near(got.r, p.colour.r) && near(got.g, p.colour.g) &&
                                            near(got.b, p.colour.b) && near(got.a, p.colour.a);
    EXPECT_TRUE(same) << "at " << p.x << "," << p.y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b)
                      << " " << int(got.a);
  }
}

// The stripes make shifts and scaling visible, because the colour at a probe tells which source
// column landed there. In the radius clip to 30 x 20, x = 29 is still green: the image is cut
// there. Squeezing all 40 columns into 30 would have put blue at that place.
TEST(ImageAdditionsTest, EachMethodDrawsWhatItPromises) {
  auto stripes = load("stripes.png");
  auto green = UIColor::greenColor();
  // Added room counts on both sides: a border of 2 makes 40 x 20 into 44 x 24, and the mask's 5
  // points make it 50 x 30. A shadow adds only its offset, so 3 to the right gives a width of 43
  // with the shadow in columns 40 to 42. The crop from (30, 5) keeps what overlaps the bitmap, 10
  // x 15. The square thumbnail scales to 20 x 10 and keeps the middle 10 columns, which come from
  // source columns 10 to 29 and are all green.
  const std::vector<Case> cases = {
      {"alpha added to an opaque bitmap", [&] { return UIImageAlpha::imageWithAlpha(stripes); }, 40, 20,
       {{0, 0, kRed}, {39, 19, kBlue}}},
      {"transparent border ring of 2", [&] { return UIImageAlpha::transparentBorderImage(stripes, 2); }, 44, 24,
       {{0, 0, kClear}, {1, 12, kClear}, {2, 12, kRed}, {20, 1, kClear}, {20, 2, kGreen}, {41, 12, kBlue},
        {42, 12, kClear}, {43, 23, kClear}}},
      {"rounded corners of 8", [&] { return UIImageRoundedCorner::roundedCornerImage(stripes, 8, 0); }, 40, 20,
       {{0, 0, kClear}, {39, 0, kClear}, {0, 19, kClear}, {39, 19, kClear}, {0, 10, kRed}, {20, 0, kGreen},
        {20, 10, kGreen}}},
      {"rounded corners inside a border of 3",
       [&] { return UIImageRoundedCorner::roundedCornerImage(stripes, 4, 3); }, 40, 20,
       {{2, 10, kClear}, {3, 10, kRed}, {20, 2, kClear}, {20, 3, kGreen}, {3, 3, kClear}}},
      {"radius clip at its own size", [&] { return UIImageRoundedCorner::imageWithRadius(stripes, 5, 30, 20); }, 30,
       20, {{0, 0, kClear}, {29, 19, kClear}, {0, 10, kRed}, {29, 10, kGreen}}},
      {"radius border of 2 in green", [&] { return UIImageRadiusBorder::imageWithRadiusBorder(stripes, 6, 2, green); },
       44, 24, {{0, 0, kClear}, {0, 12, kGreen}, {2, 2, kGreen}, {4, 12, kRed}, {22, 12, kGreen}, {40, 12, kBlue}}},
      {"shadow to the right, sharp", [&] { return UIImageAlpha::imageWithShadow(stripes, nullptr, {3, 0}, 0); }, 43,
       20, {{0, 10, kRed}, {39, 10, kBlue}, {41, 10, kBlack}, {1, 10, kRed}}},
      {"shadow downwards in bitmap space",
       [&] { return UIImageAlpha::imageWithShadow(stripes, UIColor::whiteColor(), {0, -2}, 0); }, 40, 22,
       {{20, 0, kGreen}, {20, 21, kWhite}}},
      {"colour mask, 5 points of room around", [&] { return UIImageAlpha::maskWithColor(stripes, green); }, 50, 30,
       {{4, 15, kClear}, {5, 15, kGreen}, {44, 15, kGreen}, {45, 15, kClear}, {25, 4, kClear}, {25, 5, kGreen}}},
      {"crop clipped to the bitmap", [&] { return UIImageResize::croppedImage(stripes, CGRectMake(30, 5, 20, 20)); },
       10, 15, {{0, 0, kBlue}, {9, 14, kBlue}}},
      {"aspect fit into 10 x 10",
       [&] {
         // Fit takes the smaller of the ratios 10/40 and 10/20, so 40 x 20 times 0.25 is 10 x 5.
         return UIImageResize::resizedImageWithContentMode(stripes, UIViewContentModeScaleAspectFit, {10, 10},
                                                           kCGInterpolationHigh);
       },
       10, 5, {}},
      {"aspect fill into 10 x 10",
       [&] {
         // Fill takes the larger ratio, 0.5, which gives 20 x 10. The part beyond the asked 10 x
         // 10 is kept, not cut off.
         return UIImageResize::resizedImageWithContentMode(stripes, UIViewContentModeScaleAspectFill, {10, 10},
                                                           kCGInterpolationHigh);
       },
       20, 10, {}},
      {"centred square thumbnail",
       [&] { return UIImageResize::thumbnailImage(stripes, 10, 0, 0, kCGInterpolationNone); }, 10, 10,
       {{0, 5, kGreen}, {9, 5, kGreen}, {0, 0, kGreen}}},
      {"thumbnail with border and corners",
       [&] { return UIImageResize::thumbnailImage(stripes, 10, 1, 3, kCGInterpolationNone); }, 12, 12,
       {{0, 0, kClear}, {0, 6, kClear}, {1, 6, kGreen}, {1, 1, kClear}, {6, 6, kGreen}}},
  };
  // A fatal failure returns from check only, so the remaining cases still run.
  for (const auto& c : cases) check(c);
}

// Covers images with and without the flag, and a null image, which counts as having no alpha.
TEST(ImageAdditionsTest, AlphaIsReadFromTheBitmapFlag) {
  EXPECT_TRUE(UIImageAlpha::hasAlpha(load("alpha.png")));
  EXPECT_FALSE(UIImageAlpha::hasAlpha(load("stripes.png")));
  EXPECT_FALSE(UIImageAlpha::hasAlpha(load("progressive.jpg")));
  EXPECT_FALSE(UIImageAlpha::hasAlpha(nullptr));
  auto withAlpha = load("alpha.png");
  EXPECT_EQ(UIImageAlpha::imageWithAlpha(withAlpha), withAlpha);  // the very same object
  // The stripes are opaque throughout, yet the result reports alpha: the answer depends on the
  // bitmap's format, not on finding a transparent pixel.
  auto added = UIImageAlpha::imageWithAlpha(load("stripes.png"));
  EXPECT_TRUE(UIImageAlpha::hasAlpha(added));
}

TEST(ImageAdditionsTest, MethodsWithNothingToDoAnswerTheReceiverOrNothing) {
  auto stripes = load("stripes.png");
  // No offset and no blur leave no shadow to draw, so the same object comes back. The comparison
  // is between pointers, not pixels.
  EXPECT_EQ(UIImageAlpha::imageWithShadow(stripes, nullptr, {0, 0}, 0), stripes);
  for (int orientation : {0, 8, 42}) {
    // 0 is the upright orientation; 8 and 42 lie outside the eight defined values, 0 to 7, and are
    // treated like it.
    EXPECT_EQ(UIImageResize::rotate(stripes, UIImageOrientation(orientation)), stripes) << orientation;
  }
  // Content modes other than aspect fit and fill are refused without a crash.
  for (auto mode : {UIViewContentModeScaleToFill, UIViewContentModeCenter, UIViewContentMode(99)}) {
    EXPECT_EQ(UIImageResize::resizedImageWithContentMode(stripes, mode, {10, 10}, kCGInterpolationDefault), nullptr);
  }
  // The rectangle starts beyond the 40 x 20 bitmap, so nothing overlaps. The crop in the table
  // above overlaps in part and gives the smaller image instead.
  EXPECT_EQ(UIImageResize::croppedImage(stripes, CGRectMake(50, 50, 10, 10)), nullptr);
  EXPECT_EQ(UIImageResize::resizedImage(stripes, CGSizeMake(0, 10), kCGInterpolationDefault), nullptr);
  // A border mask: black ring, white inside.
  auto mask = UIImageAlpha::newBorderMask(1, CGSizeMake(4, 3));
  // The probes below dereference the mask, so a null one must end the test. A ring of 1 in 4 x 3
  // leaves a white area of 2 x 1, at x = 1 and 2 in row 1.
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->pixelAt(0, 1), kBlack);
  EXPECT_EQ(mask->pixelAt(1, 1), kWhite);
  EXPECT_EQ(mask->pixelAt(2, 1), kWhite);
  EXPECT_EQ(mask->pixelAt(3, 1), kBlack);
  EXPECT_EQ(mask->pixelAt(1, 0), kBlack);
}

// Where the red (top left) and blue (top right) blocks of corners.png land
// when the bitmap is drawn upright for each orientation: by resizing an image
// that carries the orientation, and by turning the plain image.
TEST(ImageAdditionsTest, OrientationsAreDrawnUpright) {
  auto plain = load("corners.png");
  // The upright size and the places where the two marked corners must land. Two corners are enough
  // to tell all eight orientations apart, mirrored ones included.
  struct Turn {
    UIImageOrientation orientation;
    int width, height;
    Probe red, blue;
  };
  // The probes start from red at (0, 0) and blue at (7, 0) of the 8 x 4 bitmap. Down maps (x, y)
  // to (7 - x, 3 - y), which puts red at (7, 3) and blue at (0, 3). Right maps (x, y) to (3 - y,
  // x), which puts them at (3, 0) and (3, 7). The four quarter-turn cases swap width and height.
  const std::vector<Turn> turns = {
      {UIImageOrientationUp, 8, 4, {0, 0, kRed}, {7, 0, kBlue}},
      {UIImageOrientationDown, 8, 4, {7, 3, kRed}, {0, 3, kBlue}},
      {UIImageOrientationLeft, 4, 8, {0, 7, kRed}, {0, 0, kBlue}},  // drawn transposed
      {UIImageOrientationRight, 4, 8, {3, 0, kRed}, {3, 7, kBlue}},
      {UIImageOrientationUpMirrored, 8, 4, {7, 0, kRed}, {0, 0, kBlue}},
      {UIImageOrientationDownMirrored, 8, 4, {0, 3, kRed}, {7, 3, kBlue}},
      {UIImageOrientationLeftMirrored, 4, 8, {0, 0, kRed}, {0, 7, kBlue}},
      {UIImageOrientationRightMirrored, 4, 8, {3, 7, kRed}, {3, 0, kBlue}},
  };
  for (const auto& t : turns) {
    SCOPED_TRACE(int(t.orientation));
    // Carries the same bitmap and only labels it with the orientation; the pixels are first turned
    // when resizedImage draws it.
    auto oriented = UIImage::imageWithCGImage(plain->CGImage(), 1, t.orientation);
    // Both ways are held to the same probes, so resizing and rotating must agree on what each
    // orientation means.
    const std::vector<Probe> probes = {t.red, t.blue};
    check({"resized with its orientation",
           [&] { return UIImageResize::resizedImage(oriented, oriented->size(), kCGInterpolationNone); }, t.width,
           t.height, probes});
    // Rotating to Up hands back the receiver, which the test before this one covers.
    if (t.orientation != UIImageOrientationUp) {
      check({"turned", [&] { return UIImageResize::rotate(plain, t.orientation); }, t.width, t.height, probes});
    }
  }
}

TEST(ImageAdditionsTest, ThumbnailsFromDataFitTheAskedSize) {
  // size bounds the longer side of the thumbnail; width and height are the exact pixels expected.
  struct ThumbCase {
    std::string file;
    int size;
    int width, height;  // 0 x 0: no image
  };
  // The longer side becomes the asked size and the other follows in proportion, rounded: 800 x
  // 1200 at 100 gives 800 * 100 / 1200 = 66.7, so 67 x 100. Unreadable data and a size of 0 give
  // no image.
  const std::vector<ThumbCase> cases = {
      {"progressive.jpg", 100, 67, 100},  // 800 x 1200, DCT-scaled then resampled
      {"progressive.jpg", 1200, 800, 1200},
      {"progressive.jpg", 5000, 800, 1200},  // never scaled up
      {"cmyk.jpg", 50, 33, 50},
      {"alpha.png", 64, 64, 64},
      {"stripes.png", 10, 10, 5},
      {"animated.gif", 60, 60, 40},
      {"garbage.jpg", 100, 0, 0},
      {"progressive.jpg", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " at " + std::to_string(c.size));
    // Bytes and path are two ways into the same work and must give the same result.
    for (const auto& thumb : {UIImageThumb::thumbnailImageFromData(fixtureData(c.file), c.size),
                              UIImageThumb::thumbnailImageFromPath(fixture(c.file), c.size)}) {
      // Leaves before the size checks, which would dereference the null image.
      if (c.width == 0) {
        EXPECT_EQ(thumb, nullptr);
        continue;
      }
      ASSERT_NE(thumb, nullptr);
      EXPECT_EQ(thumb->pixelWidth(), c.width);
      EXPECT_EQ(thumb->pixelHeight(), c.height);
      EXPECT_LE(std::max(thumb->pixelWidth(), thumb->pixelHeight()), c.size);
    }
  }
  // Empty data and a missing file answer null, just like data that cannot be decoded.
  EXPECT_EQ(UIImageThumb::thumbnailImageFromData({}, 100), nullptr);
  EXPECT_EQ(UIImageThumb::thumbnailImageFromPath(fixture("missing.jpg"), 100), nullptr);
}

TEST(ImageAdditionsTest, ThumbnailsKeepTheDecodersPixelLimit) {
  // The limit belongs to the codec as a whole, not to one call, so it has to be put back for the
  // tests that run later in this process.
  const size_t saved = ImageCodec::maxPixelCount();
  // 800 x 1200 is over a limit of 800 x 1199 even though the thumbnail is small.
  ImageCodec::setMaxPixelCount(800 * 1199);
  // The image has 960000 pixels against a limit of 959200. The source's size counts, not the
  // thumbnail's, which would be only 64 pixels high. EXPECT lets the test go on after a failure,
  // so the limit is still restored.
  EXPECT_EQ(UIImageThumb::thumbnailImageFromData(fixtureData("progressive.jpg"), 64), nullptr);
  // At 800 pixels the stripes stay far below the limit, so lowering it does not refuse every
  // image.
  EXPECT_NE(UIImageThumb::thumbnailImageFromData(fixtureData("stripes.png"), 64), nullptr);
  ImageCodec::setMaxPixelCount(saved);
  // The same call works again, which shows that the limit caused the null above and not the file.
  EXPECT_NE(UIImageThumb::thumbnailImageFromData(fixtureData("progressive.jpg"), 64), nullptr);
}

}  // namespace
