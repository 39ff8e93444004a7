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

// One entry of `size` bytes, `start` followed by zeros, under a header that
// declares `declared` bytes; hands it out in blocks and counts them.
class StreamedEntryReader : public ArchiveReader {
 public:
  StreamedEntryReader(Data start, std::uint64_t size, std::uint64_t declared, std::uint64_t* handed)
      : start_(std::move(start)), size_(size), declared_(declared), handed_(handed) {}
  Result<std::optional<ArchiveEntryHeader>> readHeader() override {
    if (headerRead_) return std::optional<ArchiveEntryHeader>();
    headerRead_ = true;
    ArchiveEntryHeader header;
    header.name = "01.jpg";
    header.size = declared_;
    return std::optional<ArchiveEntryHeader>(header);
  }
  Status extractTo(EntryOutput& output) override {
    Data block(64u << 10, 0);
    for (std::uint64_t offset = 0; offset < size_; offset += block.size()) {
      std::fill(block.begin(), block.end(), 0);
      if (offset == 0) std::copy(start_.begin(), start_.end(), block.begin());
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size_ - offset));
      *handed_ += n;
      if (Status written = output.write(block.data(), n, offset); !written) return written;
    }
    return output.finish();
  }
  void close() override {}

 private:
  Data start_;
  std::uint64_t size_;
  std::uint64_t declared_;
  std::uint64_t* handed_;
  bool headerRead_ = false;
};

// An entry that passes as a page picture by its name and first bytes is
// bounded in bytes: declared larger than the bound, it is refused with only
// its first block read; proving larger while written, it fails the
// extraction with no more than the bound on disk. An entry refused by its
// start stays merely unwanted, whatever its size. One table through the
// one-pass and the parallel extraction.
TEST_F(ImportLimitsTest, PagePicturesAboveTheByteBoundAreRefusedBeforeTheyAreWritten) {
  constexpr std::uint64_t kBound = 1u << 20;
  constexpr std::uint64_t kBlock = 64u << 10;
  const Data picture = makeJPEGPage(16, 16);
  ExtractionFilter filter;
  filter.acceptsStart = [](const std::uint8_t* bytes, std::size_t size) {
    return ImageCodec::sniffFormat(Data(bytes, bytes + size)) != ImageCodec::ImageFormat::Unknown;
  };
  filter.maxAcceptedBytes = kBound;
  enum class Ends { Written, Oversized, Unwanted, Fails };
  const struct {
    const char* name;
    Data start;
    std::uint64_t size;
    std::uint64_t declared;
    Ends ends;
  } cases[] = {
      {"a picture declared past the bound", picture, 8 * kBound, 8 * kBound, Ends::Oversized},
      {"no picture declared past the bound", Data{'j', 'u', 'n', 'k'}, 8 * kBound, 8 * kBound, Ends::Unwanted},
      {"a picture running on past a small declared size", picture, 8 * kBound, kBound / 2, Ends::Fails},
      {"a picture within the bound", picture, kBound / 2, kBound / 2, Ends::Written},
  };
  for (const bool parallel : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (parallel ? ", parallel" : ", one pass"));
      fs::remove_all(home() / "out");
      std::uint64_t handed = 0;
      auto open = [&]() -> Result<std::unique_ptr<ArchiveReader>> {
        return std::unique_ptr<ArchiveReader>(new StreamedEntryReader(c.start, c.size, c.declared, &handed));
      };
      Result<ExtractionSummary> summary = Error::make("test", -1, "not run");
      if (parallel) {
        summary = ArchiveExtractor::extractAllInParallel(open, (home() / "out").string(), 2, ExtractionLimits{}, filter);
      } else {
        auto reader = open();
        summary = ArchiveExtractor::extractAll(*reader.value(), (home() / "out").string(), ExtractionLimits{}, filter);
      }
      const fs::path file = home() / "out" / "01.jpg";
      if (c.ends == Ends::Fails) {
        EXPECT_FALSE(summary.ok());
        EXPECT_LE(fs::exists(file) ? fs::file_size(file) : 0, kBound);
        EXPECT_LE(handed, kBound + kBlock);
        continue;
      }
      ASSERT_TRUE(summary.ok()) << summary.error().message;
      const std::vector<std::string> named{"01.jpg"};
      EXPECT_EQ(summary.value().oversized, c.ends == Ends::Oversized ? named : std::vector<std::string>{});
      EXPECT_EQ(summary.value().unwanted, c.ends == Ends::Unwanted ? named : std::vector<std::string>{});
      EXPECT_EQ(fs::exists(file), c.ends == Ends::Written);
      if (c.ends == Ends::Written) {
        EXPECT_EQ(fs::file_size(file), c.size);
      } else {
        EXPECT_LE(handed, kBlock) << "read past its first block";
      }
    }
  }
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
