// Chapter folders, the integrity check of a complete chapter and the
// derived values of a chapter record.

#include <filesystem>

#include "DownloadTestSupport.h"
#include "QuoralSDK/Additions/NSString+Additions.h"

namespace fs = std::filesystem;

namespace {

// Each case makes a chapter record by way of DownloadRecords, puts files by hand into the folder
// derived from the chapter's id, and then asks the record or DownloadRecords what it makes of
// them. Nothing is downloaded, so a record can claim to be complete while its folder is absent,
// partial or wrong. The folder path is a pure function of the id, which is how the files and the
// record meet.
class ChapterFolderTest : public DownloadTest {
 protected:
  // A complete record of chapter "c1" under comic 1001.
  ChapterDownloadItem completeRecord(const std::string& chapterId = "c1") {
    // The chapter is generated from a book record, so the book comes first. No folder or page is
    // written here; a case adds the files it needs.
    auto book = DownloadRecords::queryAndGenerateBookItemWithBookshelfItem(shelfItem("1001"));
    auto chapter = DownloadRecords::queryAndGenerateChapterItemWithBookItem(book, 1, chapterId, "第1话", "http://x/d.json",
                                                                            ChapterDownloadStateComplete);
    return chapter;
  }
};

TEST_F(ChapterFolderTest, FolderIsTheMd5OfTheChapterUnderCachesDownload) {
  // The hash covers "chapter_" plus the id, not the bare id. Page indexes start at 0 and are
  // padded to five digits, so page 12 is p00012.bin.
  const std::string expected =
      NSStringAdditions::cachePath() + "/download/" + NSStringAdditions::md5Hash("chapter_1234");
  EXPECT_EQ(ChapterDownloadItem::downloadDirectoryPathWithChapterId("1234"), expected);
  EXPECT_EQ(expected.substr(expected.rfind('/') + 1).size(), 32u);
  EXPECT_EQ(ChapterDownloadItem::generatePageFileNameWithChapterId("1234", 0), expected + "/p00000.bin");
  EXPECT_EQ(ChapterDownloadItem::generatePageFileNameWithChapterId("1234", 12), expected + "/p00012.bin");
  // An id that looks like a path stays inside the download folder.
  const std::string tricky = ChapterDownloadItem::downloadDirectoryPathWithChapterId("../../etc");
  // The id is hashed like any other, so its slashes and dots never reach the path.
  EXPECT_EQ(fs::path(tricky).parent_path(), fs::path(ChapterDownloadItem::downloadRootPath()));
}

TEST_F(ChapterFolderTest, OnlyThePathForWritingCreatesTheFolder) {
  const std::string folder = ChapterDownloadItem::downloadDirectoryPathWithChapterId("77");
  // Checks and lookups leave no empty folder behind.
  EXPECT_FALSE(DownloadRecords::dumpPageFile(0, "77"));
  auto record = completeRecord("77");
  EXPECT_FALSE(record.checkChapterIntegratedWithOutTotalPages(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(fs::exists(folder));

  // This call creates the folder, so the check that none exists has to run before it.
  EXPECT_EQ(ChapterDownloadItem::actualDownloadDirectoryPathWithChapterId("77"), folder);
  EXPECT_TRUE(fs::is_directory(folder));
  writeFile(folder + "/p00003.bin", "abc");
  EXPECT_EQ(DownloadRecords::dumpPageFile(3, "77"), folder + "/p00003.bin");
  EXPECT_FALSE(DownloadRecords::dumpPageFile(2, "77"));
  EXPECT_TRUE(DownloadRecords::verifiedFileByPath(folder + "/p00003.bin", 3));
  EXPECT_FALSE(DownloadRecords::verifiedFileByPath(folder + "/p00003.bin", 4));
}

// `pageNum` and `entries` are set apart so that the two can disagree; a null `pageNum` leaves the
// key out of the header.
Json description(Json pageNum, int entries, std::int64_t size = 10) {
  Json pages = Json::array();
  for (int i = 0; i < entries; ++i) pages.push_back(Json{{"mobileImgUrl", "http://x/" + std::to_string(i)}, {"mobileFileSize", size}});
  Json header = Json::object();
  if (!pageNum.is_null()) header["pageNum"] = pageNum;
  return Json{{"header", header}, {"page", pages}};
}

struct IntegrityCase {
  const char* name;
  std::string info;           // "info.bin" text; empty: no file
  std::vector<int> pageSizes; // sizes of p00000.bin...; -1: no file
  bool intact;
  std::int32_t totalPages, intactPages;
  std::int64_t totalSize, intactSize;
};

TEST_F(ChapterFolderTest, IntegrityCheckOfACompleteChapter) {
  // A page counts when its file is at least the declared size, and the sizes reported are the
  // declared ones: files of 10, 10 and 12 bytes give 30. In "short page" the 9-byte file drops
  // out, leaving 2 pages and 20 bytes. The pages needed are the smaller of pageNum and the list's
  // length (10 against 8 needs 8), while the total reported stays pageNum, even at -1.
  const std::vector<IntegrityCase> cases = {
      {"all pages", description(3, 3).dump(), {10, 10, 12}, true, 3, 3, 30, 30},
      {"missing page", description(3, 3).dump(), {10, -1, 10}, false, 3, 2, 30, 20},
      {"short page", description(3, 3).dump(), {10, 9, 10}, false, 3, 2, 30, 20},
      {"pageNum above entries", description(10, 8).dump(), {10, 10, 10, 10, 10, 10, 10, 10}, true, 10, 8, 80, 80},
      {"pageNum below entries", description(2, 4).dump(), {10, 10}, true, 2, 2, 20, 20},
      {"negative pageNum takes the list", description(-1, 2).dump(), {10, 10}, true, -1, 2, 20, 20},
      {"no declared size still needs the file", description(2, 2, 0).dump(), {0, -1}, false, 2, 1, 0, 0},
      // Nothing to read offline: not intact.
      {"pageNum 0", description(0, 3).dump(), {10, 10, 10}, false, 0, 0, 0, 0},
      {"no page list", Json{{"header", {{"pageNum", 3}}}}.dump(), {}, false, 3, 0, 0, 0},
      {"not JSON", "<html>502</html>", {}, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = folderOf("c1");
    // The rows share one chapter id. Without this, p00001.bin of "all pages" would fill the hole
    // in "missing page".
    fs::remove_all(folder);
    auto record = completeRecord("c1");
    writeFile(folder + "/info.bin", c.info);
    for (std::size_t i = 0; i < c.pageSizes.size(); ++i) {
      // A size of 0 writes an empty file, which counts as present; -1 writes none.
      if (c.pageSizes[i] >= 0) writeFile(folder + "/" + ChapterDownloadItem::pageFileName(int(i)), std::string(c.pageSizes[i], 'x'));
    }
    // No row expects -7, so an out-parameter left unwritten fails the comparison.
    std::int32_t total = -7, intact = -7;
    std::int64_t totalSize = -7, intactSize = -7;
    EXPECT_EQ(record.checkChapterIntegratedWithOutTotalPages(&total, &intact, &totalSize, &intactSize), c.intact);
    EXPECT_EQ(total, c.totalPages);
    EXPECT_EQ(intact, c.intactPages);
    EXPECT_EQ(totalSize, c.totalSize);
    EXPECT_EQ(intactSize, c.intactSize);
  }
}

TEST_F(ChapterFolderTest, IntegrityCheckLeavesOutParametersAloneWithoutADescriptionOrCompletion) {
  auto record = completeRecord("c2");
  std::int32_t total = -7;
  EXPECT_FALSE(record.checkChapterIntegratedWithOutTotalPages(&total, nullptr, nullptr, nullptr));  // no info.bin
  writeFile(folderOf("c2") + "/info.bin", "");
  EXPECT_FALSE(record.checkChapterIntegratedWithOutTotalPages(&total, nullptr, nullptr, nullptr));  // empty
  writeFile(folderOf("c2") + "/info.bin", description(1, 1).dump());
  writeFile(folderOf("c2") + "/p00000.bin", std::string(10, 'x'));
  // The description and the page are both good by now, so the state alone makes the check fail.
  record.setDownloadState(ChapterDownloadStatePaused);
  EXPECT_FALSE(record.checkChapterIntegratedWithOutTotalPages(&total, nullptr, nullptr, nullptr));
  EXPECT_EQ(total, -7);
  record.setDownloadState(ChapterDownloadStateComplete);
  EXPECT_TRUE(record.checkChapterIntegratedWithOutTotalPages(&total, nullptr, nullptr, nullptr));
  EXPECT_EQ(total, 1);
}

TEST_F(ChapterFolderTest, DownloadPercent) {
  auto record = completeRecord("c3");
  EXPECT_FLOAT_EQ(record.downloadPercent(), 1.0f);  // complete, sizes unset
  record.setDownloadState(ChapterDownloadStateWaiting);
  EXPECT_FLOAT_EQ(record.downloadPercent(), 0.0f);  // never started
  record.setTotalPageSize(400);
  record.setDownloadedPageSize(100);
  EXPECT_FLOAT_EQ(record.downloadPercent(), 0.25f);
  // The sizes are still 400 and 100, so the 0 comes from the state.
  record.setDownloadState(ChapterDownloadStateNone);
  EXPECT_FLOAT_EQ(record.downloadPercent(), 0.0f);
}

}  // namespace
