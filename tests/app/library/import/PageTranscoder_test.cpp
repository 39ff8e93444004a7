// The page step: names, order, sizes and covers whatever the number of
// threads, and the resize addition it relies on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "ImportTestSupport.h"
#include "QuoralSDK/Additions/UIImage+Resize.h"
#include "TestEnvironment.h"
#include "foundation/NSFileManager.h"
#include "library/import/PageTranscoder.h"

namespace fs = std::filesystem;
using namespace ImportTestSupport;

namespace {

// Gives empty Data when the file has no contents to return, so callers can compare or decode the
// result without checking an optional first.
Data readAll(const fs::path& path) {
  return NSFileManager::defaultManager().contentsAtPath(path.string()).value_or(Data{});
}

// Source pages go under home() through write(); the output folder is made by each test before it
// calls transcodePages.
class PageTranscoderTest : public KLTest {
 protected:
  // Makes the parent folders first, so a test can write into a source folder it never created.
  // ASSERT_TRUE returns only from this helper: a failed write is reported, but the calling test
  // runs on.
  void write(const fs::path& path, const Data& bytes) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath(path.string(), bytes));
  }
};

TEST_F(PageTranscoderTest, OneOrManyThreadsGiveTheSameFilesInPageOrder) {
  const fs::path source = home() / "extracted";
  const std::vector<std::string> pages{"p0.JPG",  "p1.jpeg", "p2.jpeg", "p3.JPG", "p4.jpeg",
                                       "p5.jpeg", "p6.JPG",  "p7.jpeg", "p8.jpeg"};
  // Sizes run from 700 x 1000 to 1900 x 1800, all wider than the 640 they are stored at, and the
  // seed gives every page its own picture, so two swapped pages would not compare equal.
  for (int i = 0; i < 9; ++i) write(source / pages[i], makeJPEGPage(700 + 150 * i, 1000 + 100 * i, i));
  std::vector<std::vector<LocalBookPageEntry>> results;
  // Each worker count writes to its own folder, so the two sets of files can be compared
  // afterwards.
  for (unsigned workers : {1u, 4u}) {
    const fs::path out = home() / (workers == 1 ? "out1" : "out4");
    fs::create_directories(out);
    // The braces fill the options by position, with the worker count second.
    auto transcoded = PageTranscoder::transcodePages(source.string(), pages, out.string(), {64'000'000, workers});
    EXPECT_TRUE(transcoded.complete);
    results.push_back(std::move(transcoded.entries));
  }
  ASSERT_EQ(results[0].size(), pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(results[1][i].name, results[0][i].name);
    EXPECT_EQ(results[1][i].path, results[0][i].path);
    EXPECT_EQ(results[0][i].name, std::to_string(i));
    EXPECT_EQ(results[0][i].path, PageTranscoder::pageFileName(i, pages[i]));
    // Pages 0, 3 and 6 are the ones named .JPG: the extension keeps its case.
    EXPECT_TRUE(results[0][i].path.ends_with(i % 3 == 0 ? ".JPG" : ".jpeg")) << results[0][i].path;
    const Data one = readAll(home() / "out1" / results[0][i].path);
    EXPECT_EQ(one, readAll(home() / "out4" / results[0][i].path)) << i;
    const auto header = ImageCodec::readHeader(one);
    ASSERT_TRUE(header) << i;
    EXPECT_EQ(header->width, 640);
    // Height follows the page's proportions: 1000 + 100i high for 700 + 150i wide.
    EXPECT_NEAR(header->height, (1000.0 + 100 * i) * 640 / (700 + 150 * i), 1.0) << i;
  }
  EXPECT_EQ(readAll(home() / "out1" / "cover.jpeg"), readAll(home() / "out4" / "cover.jpeg"));
}

TEST_F(PageTranscoderTest, AnUnwritablePageEndsTheEntriesThere) {
  const fs::path source = home() / "extracted";
  write(source / "a.jpg", makeJPEGPage(300, 400));
  write(source / "b.jpg", makeJPEGPage(300, 400));
  const fs::path out = home() / "out";
  fs::create_directories(out / "1.jpg");  // a folder where page 1 must go
  const auto transcoded =
      PageTranscoder::transcodePages(source.string(), {"a.jpg", "b.jpg"}, out.string(), {64'000'000, 1});
  // A page that can't be stored clears complete, unlike one that can't be decoded, which is only
  // listed in skipped. The page stored before the failure keeps its entry.
  EXPECT_FALSE(transcoded.complete);
  ASSERT_EQ(transcoded.entries.size(), 1u);
  EXPECT_EQ(transcoded.entries[0].path, "0.jpg");
}

// Empty and undecodable page files are no pages: the pages after them move
// down without a gap, on one thread or many, and the cover comes from the
// first page stored.
TEST_F(PageTranscoderTest, PagesThatAreNoImageAreSkippedAndTheRestNumberedOn) {
  const fs::path source = home() / "extracted";
  // The bad pages sit at the start (00, 01), between good ones (03) and at the end (06), so 02, 04
  // and 05 must become 0, 1 and 2.
  const std::vector<std::string> pages{"00.jpg", "01.jpg", "02.png", "03.jpg", "04.jpg", "05.jpg", "06.jpg"};
  write(source / "00.jpg", {});
  write(source / "01.jpg", Data{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  // JPEG bytes under a .png name: the page is still decoded, and its stored name keeps the
  // extension, giving 0.png.
  write(source / "02.png", makeJPEGPage(400, 600, 2));
  write(source / "03.jpg", {});
  write(source / "04.jpg", makeJPEGPage(400, 600, 4));
  write(source / "05.jpg", makeJPEGPage(400, 600, 5));
  write(source / "06.jpg", {});
  for (unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    const fs::path out = home() / ("out" + std::to_string(workers));
    fs::create_directories(out);
    const auto transcoded = PageTranscoder::transcodePages(source.string(), pages, out.string(), {64'000'000, workers});
    EXPECT_TRUE(transcoded.complete);
    // The skipped names come in page order for both worker counts.
    EXPECT_EQ(transcoded.skipped, (std::vector<std::string>{"00.jpg", "01.jpg", "03.jpg", "06.jpg"}));
    ASSERT_EQ(transcoded.entries.size(), 3u);
    const std::vector<std::string> names{"0.png", "1.jpg", "2.jpg"};
    std::set<std::string> expectedFiles{"cover.jpeg"};
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(transcoded.entries[i].name, std::to_string(i));
      EXPECT_EQ(transcoded.entries[i].path, names[i]);
      expectedFiles.insert(names[i]);
    }
    // Each stored page is its own source page: the seed shows in its first pixel's red.
    for (const auto& [file, seed] : {std::pair{"0.png", 2}, std::pair{"1.jpg", 4}, std::pair{"2.jpg", 5}}) {
      const auto image = ImageCodec::decode(readAll(out / file));
      ASSERT_TRUE(image) << file;
      // At x = 0 makeJPEGPage's red is seed * 37, so 74, 148 and 185 here. These lie at least 37
      // apart, so a tolerance of 8 absorbs the JPEG loss and still tells the pages apart.
      EXPECT_NEAR(image->pixelAt(0, 0).r, seed * 37, 8) << file;
    }
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(out)) files.insert(entry.path().filename().string());
    // The match is exact: a file left under its source position, such as 2.png or 4.jpg, would
    // fail it.
    EXPECT_EQ(files, expectedFiles);
    const auto cover = ImageCodec::readHeader(readAll(out / "cover.jpeg"));
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->width, 92);
  }

  const fs::path none = home() / "none";
  fs::create_directories(none);
  const auto empty = PageTranscoder::transcodePages(source.string(), {"00.jpg", "03.jpg"}, none.string(), {});
  // Having no usable page still counts as complete; the folder stays empty, without even a cover.
  EXPECT_TRUE(empty.complete);
  EXPECT_TRUE(empty.entries.empty());
  EXPECT_TRUE(fs::is_empty(none));
}

TEST_F(PageTranscoderTest, FileNamesKeepThePageExtension) {
  EXPECT_EQ(PageTranscoder::pageFileName(3, "sub/scan.PNG"), "3.PNG");
  // The extension is taken from the last path component, so the dot in the folder "a.b" plays no
  // part, and the folder itself is dropped from the stored name.
  EXPECT_EQ(PageTranscoder::pageFileName(0, "a.b/c.jpeg"), "0.jpeg");
  EXPECT_EQ(PageTranscoder::pageFileName(12, "x.jpg"), "12.jpg");
}

TEST_F(PageTranscoderTest, WideJpegPagesAreDecodedAtAReducedSize) {
  // 2560 wide needs only 640: the decoder may stop at a quarter.
  const auto page = PageTranscoder::decodePage(makeJPEGPage(2560, 3600), false, 64'000'000);
  ASSERT_TRUE(page.image);
  // originalSize reports the page's full size even though the bitmap is smaller.
  EXPECT_EQ(page.originalSize, (CGSize{2560, 3600}));
  EXPECT_GE(page.image->pixelWidth(), 640);
  // A half-size decode would be 1280 wide and fail here, while the lower bound of 640 keeps the
  // later resize from having to enlarge the page.
  EXPECT_LT(page.image->pixelWidth(), 1280);
  EXPECT_FALSE(PageTranscoder::decodePage(Data{1, 2, 3}, true, 64'000'000).image);
}

TEST(ImageResize, KeepsTheImageWhenNothingChangesAndScalesToThePixel) {
  auto image = UIImage::imageWithCGImage(CGImage::createFilled(1280, 1800, 0xFF336699u, false), 1);
  // Compares pointers: an unchanged size returns the very image passed in, not a copy.
  EXPECT_EQ(UIImageResize::resizeImageWithNewSize(image, {1280, 1800}), image);
  auto resized = UIImageResize::resizeImageWithNewSize(image, {640, 900});
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->size(), (CGSize{640, 900}));
  EXPECT_EQ(resized->scale(), 1);
  EXPECT_EQ(resized->pixelWidth(), 640);
  // The source is one flat colour, so scaling can't alter it and the pixel must match exactly.
  EXPECT_EQ(resized->CGImage()->pixelAt(320, 450), (RGBA8{0x33, 0x66, 0x99, 0xFF}));
  // 92 x 129.375 rounds to whole pixels.
  auto cover = UIImageResize::resizeImageWithNewSize(image, {92, 129.375});
  ASSERT_TRUE(cover);
  // 129.375 is 1800 * 92 / 1280, the height that keeps the proportions at a width of 92.
  EXPECT_EQ(cover->pixelHeight(), 129);

  auto empty = std::make_shared<UIImage>(nullptr, 1, UIImageOrientationUp);  // no bitmap, no size
  // With nothing to scale, the argument comes back as it was, whether an image without a bitmap or
  // a null pointer.
  EXPECT_EQ(UIImageResize::resizeImageWithNewSize(empty, {10, 10}), empty);
  EXPECT_EQ(UIImageResize::resizeImageWithNewSize(nullptr, {10, 10}), nullptr);
}

}  // namespace
