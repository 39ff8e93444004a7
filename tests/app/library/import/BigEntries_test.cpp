// Archives of huge entries that are no page picture: fifteen entries of
// 250 MiB that deflate to almost nothing. The import refuses each entry by
// its name, its first bytes or its size (one that starts as a real picture
// and runs on far past any real page) before writing it or holding it
// whole, so its peak memory and the bytes it writes stay small, and an
// automatic scan that imports nothing says so once.

#include <gtest/gtest.h>

#include <minizip/zip.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ImportTestSupport.h"
#include "OutsideBounds.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "TestEnvironment.h"
#include "common/StatusBarNotificationManager.h"
#include "foundation/NSBundle.h"
#include "library/import/FileScaner.h"
#include "library/shelf/BookshelfManager.h"

namespace fs = std::filesystem;
using namespace ImportTestSupport;

namespace {

constexpr std::uint64_t kEntryBytes = 250ull << 20;
constexpr int kEntries = 15;

// One entry of kEntryBytes bytes, `start` followed by zeros, as raw deflate
// data and its CRC, made once for each start: every big entry reuses it.
struct DeflatedEntry {
  Data deflated;
  uLong crc = 0;
};

DeflatedEntry deflateEntry(const Data& start) {
  DeflatedEntry made;
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return made;
  std::vector<Bytef> in(1 << 20, 0);
  std::copy(start.begin(), start.end(), in.begin());
  std::vector<Bytef> out(1 << 16);
  made.crc = crc32(0L, Z_NULL, 0);
  for (std::uint64_t fed = 0; fed <= kEntryBytes;) {
    const bool last = fed == kEntryBytes;
    stream.next_in = in.data();
    stream.avail_in = last ? 0 : static_cast<uInt>(in.size());
    if (!last) made.crc = crc32(made.crc, in.data(), static_cast<uInt>(in.size()));
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      made.deflated.insert(made.deflated.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
    if (last) break;
    fed += in.size();
    std::fill(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(start.size()), 0);
  }
  deflateEnd(&stream);
  return made;
}

const DeflatedEntry& deflatedEntry(const Data& start) {
  static std::map<Data, DeflatedEntry> made;
  auto found = made.find(start);
  if (found == made.end()) found = made.emplace(start, deflateEntry(start)).first;
  return found->second;
}

// A ZIP holding `pages` (small, stored as given) and kEntries big entries
// named by `bigName(i)`, each `start` followed by zeros.
bool writeBigZip(const fs::path& path, const std::vector<std::pair<std::string, Data>>& pages,
                 const std::function<std::string(int)>& bigName, const Data& start) {
  if (!writeZip(path.string(), pages)) return false;
  zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_ADDINZIP);
  if (!zip) return false;
  const DeflatedEntry& entry = deflatedEntry(start);
  bool ok = !entry.deflated.empty();
  for (int i = 0; ok && i < kEntries; ++i) {
    zip_fileinfo info{};
    ok = zipOpenNewFileInZip2(zip, bigName(i).c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_BEST_COMPRESSION, 1) == ZIP_OK &&
         zipWriteInFileInZip(zip, entry.deflated.data(), static_cast<unsigned>(entry.deflated.size())) == ZIP_OK &&
         zipCloseFileInZipRaw64(zip, kEntryBytes, entry.crc) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Bytes this process has handed to write calls so far.
std::uint64_t bytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

class BigEntriesTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    BookshelfManager::resetSharedManager();
    scaner().setScanNotices(notices);
    StatusBarNotificationManager::writeValue(true, StatusBarNotificationScanFileKey);
  }
  void TearDown() override {
    scaner().setScanNotices(nullptr);
    BookshelfManager::resetSharedManager();
    KLTest::TearDown();
  }
  static FileScaner& scaner() { return FileScaner::sharedScaner(); }
  static fs::path documents() { return NSStringAdditions::documentsPath(); }
  void scan() {
    scaner().scanFileInDocumentByUser(false);
    clock.drain();
  }
  std::shared_ptr<RecordingScanNotices> notices = std::make_shared<RecordingScanNotices>();
};

TEST_F(BigEntriesTest, HugeEntriesThatAreNoPagePictureAreNeverWrittenNorHeld) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Data>> pages;
    std::function<std::string(int)> bigName;
    Data start;  // what each big entry starts with before its zeros
    int imported;
  };
  auto pageName = [](int i) { return std::to_string(10 + i) + ".jpg"; };
  const Case cases[] = {
      {"named as no page, beside a real page", {{"01.jpg", makeJPEGPage(300, 400)}},
       [](int i) { return "extras/data" + std::to_string(i) + ".bin"; }, {}, 1},
      {"named as pages but no picture", {}, pageName, {}, 0},
      // Each passes as a page picture by its name and first bytes, then runs
      // on far past any real page: the archive is refused as one with a page
      // above the size limit, the real page beside them with it.
      {"pictures that run on with junk, beside a real page", {{"01.jpg", makeJPEGPage(300, 400)}}, pageName,
       makeJPEGPage(300, 400, 1), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(documents());
    fs::create_directories(documents());
    ASSERT_TRUE(writeBigZip(documents() / "big.zip", c.pages, c.bigName, c.start));
    notices->notices.clear();

    OutsideBounds::reset();
    const std::uint64_t writtenBefore = bytesWritten();
    scan();
    const std::uint64_t written = bytesWritten() - writtenBefore;
    EXPECT_LT(written, 16u << 20) << "bytes written by the import";
    EXPECT_LT(OutsideBounds::peakResidentBytes(), OutsideBounds::kMaxResidentBytes);
    EXPECT_EQ(scaner().addCount(), c.imported);
    if (c.imported == 0) {
      EXPECT_EQ(notices->notices,
                (std::vector<RecordedNotice>{{"error", "有1个本地漫画无法导入，请检查文件是否完好"}}));
    }
  }
}

// An automatic scan that imports nothing because an archive fails says so
// for that version of the archive once; a user's scan says so each time.
TEST_F(BigEntriesTest, AFailedArchiveIsToldOnceByAutomaticScans) {
  ASSERT_TRUE(writeZip((documents() / "hollow.zip").string(), {{"01.jpg", Data{'n', 'o', 't'}}}));
  const std::string failed = "有1个本地漫画无法导入，请检查文件是否完好";
  EXPECT_EQ(NSLocalizedString("ScanFileFailed"), "有%d个本地漫画无法导入，请检查文件是否完好");
  scan();
  EXPECT_EQ(notices->notices, (std::vector<RecordedNotice>{{"error", failed}}));
  scan();
  EXPECT_EQ(notices->notices.size(), 1u) << "told once";
  scaner().scanFileInDocumentByUser(true);
  clock.drain();
  EXPECT_EQ(notices->notices.back(), (RecordedNotice{"error", failed}));
  // Nothing failing and nothing new: the automatic scan stays silent.
  fs::remove(documents() / "hollow.zip");
  notices->notices.clear();
  scan();
  EXPECT_TRUE(notices->notices.empty());
}

}  // namespace
