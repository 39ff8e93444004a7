// Limits an import keeps to: an entry above the size limit is never read,
// entry paths nested too deep fail the extraction, and the page workers
// together hold no more decoded pixels and page bytes than their allowances.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "ImportTestSupport.h"
#include "TestEnvironment.h"
#include "foundation/NSFileManager.h"
#include "graphics/CGImage.h"
#include "library/import/ArchiveExtractor.h"
#include "library/import/PageTranscoder.h"
#include "library/import/PixelBudget.h"

namespace fs = std::filesystem;
using namespace ImportTestSupport;

namespace {

// A reader that counts the bytes its entries hand out.
class CountingReader : public ArchiveReader {
 public:
  explicit CountingReader(std::unique_ptr<ArchiveReader> inner) : inner_(std::move(inner)) {}
  Result<std::optional<ArchiveEntryHeader>> readHeader() override {
    auto header = inner_->readHeader();
    if (header && *header) current_ = (*header)->name;
    return header;
  }
  Status extractTo(EntryOutput& output) override {
    extracted.insert(current_);
    return inner_->extractTo(output);
  }
  void close() override { inner_->close(); }
  std::set<std::string> extracted;  // names of the entries whose data was read

 private:
  std::unique_ptr<ArchiveReader> inner_;
  std::string current_;
};

class ImportLimitsTest : public KLTest {
 protected:
  fs::path archive(const std::vector<std::pair<std::string, Data>>& entries) {
    const fs::path path = home() / "test.zip";
    EXPECT_TRUE(writeZip(path.string(), entries));
    return path;
  }
  Result<ExtractionSummary> extract(const fs::path& zip, const ExtractionLimits& limits, CountingReader** seen) {
    auto opened = ArchiveReader::openZip(zip.string());
    if (!opened) return opened.error();
    auto counting = std::make_unique<CountingReader>(std::move(*opened));
    *seen = counting.get();
    reader_ = std::move(counting);
    return ArchiveExtractor::extractAll(*reader_, (home() / "out").string(), limits);
  }
  std::unique_ptr<ArchiveReader> reader_;
};

TEST_F(ImportLimitsTest, EntriesAboveTheSizeLimitAreNeverRead) {
  // 24 MiB of zeros deflate to a few KiB: a small archive, a huge entry.
  const fs::path zip = archive({{"01.jpg", makeJPEGPage(64, 64)},
                                {"big.jpg", Data(24u << 20, 0)},
                                {"notes.txt", Data{'h', 'i'}}});
  ASSERT_LT(fs::file_size(zip), 1u << 20);
  ExtractionLimits limits;
  limits.maxEntryBytes = 1u << 20;
  CountingReader* reader = nullptr;
  auto summary = extract(zip, limits, &reader);
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  EXPECT_EQ(summary.value().oversized, (std::vector<std::string>{"big.jpg"}));
  EXPECT_EQ(summary.value().extracted, 2u);
  EXPECT_EQ(reader->extracted, (std::set<std::string>{"01.jpg", "notes.txt"}));
  EXPECT_FALSE(fs::exists(home() / "out" / "big.jpg"));

  // With the default limit the same entry is an ordinary one.
  summary = extract(zip, ExtractionLimits{}, &reader);
  ASSERT_TRUE(summary.ok());
  EXPECT_TRUE(summary.value().oversized.empty());
  EXPECT_EQ(fs::file_size(home() / "out" / "big.jpg"), 24u << 20);
}

TEST_F(ImportLimitsTest, EntryPathsNestedTooDeepFailTheExtraction) {
  std::string deep, moderate;
  for (int i = 0; i < 2000; ++i) deep += "d/";
  for (int i = 0; i < 40; ++i) moderate += "f/";
  const struct {
    std::string name;
    bool fails;
  } cases[] = {
      {"01.jpg", false},
      {moderate + "02.jpg", false},
      {deep + "02.jpg", true},
      {deep, true},  // a folder entry
      {std::string(1100, 'x') + ".jpg", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    const fs::path zip = archive({{"01.jpg", makeJPEGPage(16, 16)}, {c.name, makeJPEGPage(16, 16)}});
    CountingReader* reader = nullptr;
    auto summary = extract(zip, ExtractionLimits{}, &reader);
    EXPECT_EQ(!summary.ok(), c.fails);
    if (!summary.ok()) {
      EXPECT_NE(summary.error().message.find("nested too deep"), std::string::npos);
    }
    fs::remove_all(home() / "out");
  }
}

TEST_F(ImportLimitsTest, PageWorkersStayWithinTheirPixelAndByteAllowances) {
  // Sixteen 1000 x 1000 PNG pages (PNG: decoded at full size) on 8 workers,
  // with room for two at a time in pixels and three page files in bytes.
  const fs::path source = home() / "pages";
  fs::create_directories(source);
  std::vector<std::string> pages;
  std::size_t largestFile = 0;
  for (int i = 0; i < 16; ++i) {
    auto image = CGImage::create(1000, 1000, std::vector<std::uint32_t>(1000 * 1000, 0xFF336699u + i), false);
    ASSERT_TRUE(image);
    const std::string name = "p" + std::to_string(100 + i) + ".png";
    const Data png = ImageCodec::encodePNG(*image);
    largestFile = std::max(largestFile, png.size());
    ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath((source / name).string(), png));
    pages.push_back(name);
  }
  const fs::path out = home() / "unpack";
  fs::create_directories(out);
  PageTranscodeOptions options;
  options.workers = 8;
  options.pixelBudget = std::make_shared<PixelBudget>(2'000'000);
  options.byteBudget = std::make_shared<PixelBudget>(3 * largestFile);
  const auto transcoded = PageTranscoder::transcodePages(source.string(), pages, out.string(), options);
  EXPECT_EQ(transcoded.entries.size(), pages.size());
  EXPECT_LE(options.pixelBudget->peak(), 2'000'000u);
  EXPECT_GE(options.pixelBudget->peak(), 1'000'000u);
  EXPECT_LE(options.byteBudget->peak(), 3 * largestFile);
  EXPECT_GT(options.byteBudget->peak(), 0u);
}

TEST(PixelBudget, APageAboveTheWholeAllowanceRunsAlone) {
  PixelBudget budget(100);
  const std::size_t small = budget.acquire(60);
  std::atomic<bool> bigIn{false};
  std::thread big([&] {
    const std::size_t reserved = budget.acquire(500);  // waits for the small one
    bigIn = true;
    EXPECT_EQ(reserved, 100u);
    budget.release(reserved);
  });
  EXPECT_FALSE(bigIn);
  budget.release(small);
  big.join();
  EXPECT_TRUE(bigIn);
  EXPECT_EQ(budget.peak(), 100u);
  EXPECT_EQ(budget.acquire(0), 0u);
}

}  // namespace
