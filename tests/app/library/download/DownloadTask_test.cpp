// The download task against the demo service: a whole chapter, the
// statistic, resuming after the client went away, and the failures.

#include <filesystem>
#include <set>

#include "DownloadTestSupport.h"
#include "QuoralSDK/QKConfig.h"
#include "common/LoginState.h"

namespace fs = std::filesystem;

namespace {

// Runs every test against a started demo service. The tests compare three views of the same
// download: the files in the folder, the stored record and the requests the service logged.
class DownloadTaskTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    startService();
  }
  // Asks the service's log again and again for up to 10 seconds. It stops at count or more, so a
  // test that needs an exact number must still check it afterwards.
  bool waitForStatistics(std::size_t count) {
    return clock.runUntil([&] { return downloadsLog()["statistics"].size() >= count; }, 10);
  }
};

TEST_F(DownloadTaskTest, ChapterDownloadsIntoItsFolderAndIsReportedOnce) {
  // Built before the push, because the first notice is posted while the chapter is being queued.
  DownloadNotificationLog log;
  push("100101");
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateComplete));

  const std::string folder = folderOf("100101");
  ASSERT_TRUE(fs::exists(folder + "/info.bin"));
  const Json description = Json::parse(std::ifstream(folder + "/info.bin"));
  ASSERT_EQ(description["page"].size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const std::string page = folder + "/" + ChapterDownloadItem::pageFileName(i);
    ASSERT_TRUE(fs::exists(page)) << page;
    // The sizes in the stored description are the measure for the page files; a page cut short
    // would exist but fail here.
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(page)), description["page"][i]["mobileFileSize"].get<std::int64_t>());
  }
  // Nothing but the description and the pages (no temporary files left).
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 11);

  auto record = DownloadRecords::queryChapterItemWithChapterId("100101");
  EXPECT_EQ(record.totalPageCount(), 10);
  EXPECT_EQ(record.downloadedPageCount(), 10);
  EXPECT_EQ(record.downloadedPageSize(), record.totalPageSize());
  EXPECT_TRUE(record.checkChapterIntegratedWithOutTotalPages(nullptr, nullptr, nullptr, nullptr));
  // Waiting, downloading, complete: one notice per state and no repeats.
  EXPECT_EQ(log.states("100101"), (std::vector<int>{3, 2, 4}));
  // Progress once with the description and once after every page.
  const auto progress = log.progress("100101");
  // One notice with the description plus ten for the pages makes 11. The first reports 0 bytes
  // received, the last the full size.
  ASSERT_EQ(progress.size(), 11u);
  EXPECT_EQ(progress.front()[DownloadUserInfoKeyReceivedSize], 0);
  EXPECT_EQ(progress.back()[DownloadUserInfoKeyReceivedSize], record.totalPageSize());
  EXPECT_EQ(BottomStatusBar::shared()->text(), "\u201c第100101话\u201d下载完成");
  EXPECT_TRUE(manager()->downloadingStack().empty());

  ASSERT_TRUE(waitForStatistics(1));
  clock.runUntil([] { return false; }, 0.3);  // a second report would show up by now
  const Json statistics = downloadsLog()["statistics"];
  ASSERT_EQ(statistics.size(), 1u);
  EXPECT_EQ(statistics[0]["fields"], (Json::array({{"source", "appiphone"}, {"chapterId", "100101"}})));

  // The last page's counts reached the store with the final state.
  BookshelfManager::resetSharedManager();
  // With the shelf manager reset, this lookup goes through a new manager, so it reads what was
  // saved and not what the old one held in memory.
  auto stored = DownloadRecords::queryChapterItemWithChapterId("100101");
  EXPECT_EQ(stored.downloadState(), ChapterDownloadStateComplete);
  EXPECT_EQ(stored.downloadedPageCount(), 10);
  EXPECT_EQ(stored.downloadedPageSize(), stored.totalPageSize());
}

TEST_F(DownloadTaskTest, InterruptedChapterResumesWithOnlyTheMissingPages) {
  bool halfWay = false;
  // Type 1 marks a progress notice. The flag stays set once the record shows at least 5 of the 10
  // pages, so the wait below cannot miss the moment.
  auto token = manager()->addObserver([&](const NSNotification& note) {
    if (note.userInfo[DownloadUserInfoKeyNotificationType] == 1u) {
      halfWay = halfWay || DownloadRecords::queryChapterItemWithChapterId("100102").downloadedPageCount() >= 5;
    }
  });
  push("100102");
  ASSERT_TRUE(clock.runUntil([&] { return halfWay; }, 30));
  // Observation ends before the managers are reset; the callback looks up a record and must not do
  // so during the shutdown.
  token.reset();

  // The program goes away in the middle of the chapter.
  DownloadManager::resetSharedManager();
  BookshelfManager::resetSharedManager();
  clock.runUntil([] { return false; }, 0.3);  // a transfer that was finishing settles
  // Nothing marks the chapter as paused or failed on the way out. It stays in the downloading
  // state, and from that the next start has to pick it up.
  ASSERT_EQ(stateOf("100102"), ChapterDownloadStateDownloading);
  std::set<int> missing;
  for (int i = 0; i < 10; ++i) {
    // A page that cannot be read back whole from the folder counts as missing; the set is compared
    // later with what is requested after the restart.
    if (!DownloadRecords::dumpPageFile(i, "100102")) missing.insert(i);
  }
  ASSERT_FALSE(missing.empty());
  // The interruption came with 5 or more pages recorded, so at most 5 of the 10 can be missing.
  ASSERT_LE(missing.size(), 5u);
  // Nothing but whole pages and, at most, temporary files.
  const Json description = Json::parse(std::ifstream(folderOf("100102") + "/info.bin"));
  for (const auto& entry : fs::directory_iterator(folderOf("100102"))) {
    const std::string name = entry.path().filename().string();
    if (name == "info.bin" || name.ends_with(".download")) continue;
    // Takes the five digits after the leading letter: "p00007.bin" gives "00007", which is page 7.
    const auto index = static_cast<std::size_t>(std::stoi(name.substr(1, 5)));
    EXPECT_EQ(static_cast<std::int64_t>(entry.file_size()), description["page"][index]["mobileFileSize"].get<std::int64_t>())
        << name;
  }
  // Remembers how many page requests came before the restart, so that the tail of the list
  // afterwards belongs to the restart alone.
  const std::size_t pagesBefore = pagesRequested("100102", downloadsLog()).size();

  // The next start restores the queue and finishes the chapter.
  manager();
  ASSERT_TRUE(waitForState("100102", ChapterDownloadStateComplete));
  const Json log = downloadsLog();
  EXPECT_EQ(log["descriptions"].size(), 1u);  // the stored description was reused
  const auto pages = pagesRequested("100102", log);
  const std::set<int> fetchedAfter(pages.begin() + static_cast<long>(pagesBefore), pages.end());
  EXPECT_EQ(fetchedAfter, missing);
  // The set comparison would hide a page requested twice, so the number of requests is compared as
  // well.
  EXPECT_EQ(pages.size() - pagesBefore, missing.size());
}

TEST_F(DownloadTaskTest, APausedChapterKeepsTheCountsOfItsLastStepOnItsRecord) {
  // The download screen shows a paused chapter's progress from its record:
  // it holds what the last progress notice announced.
  DownloadNotificationLog log;
  std::size_t notices = 0;
  auto token = manager()->addObserver([&](const NSNotification& note) {
    if (note.userInfo[DownloadUserInfoKeyNotificationType] == 1u) ++notices;
  });
  push("100101");
  // The first notice goes with the description, so 8 notices mean that 7 of the 10 pages are done:
  // well inside the chapter, with pages left to fetch.
  ASSERT_TRUE(clock.runUntil([&] { return notices >= 8; }, 30));
  manager()->pauseDownloadChapterWithChapterId("100101");
  ASSERT_EQ(stateOf("100101"), ChapterDownloadStatePaused);

  const auto progress = log.progress("100101");
  ASSERT_GE(progress.size(), 8u);
  const std::int64_t announced = progress.back()[DownloadUserInfoKeyReceivedSize];
  BookshelfManager::resetSharedManager();  // read back from the store
  auto record = DownloadRecords::queryChapterItemWithChapterId("100101");
  EXPECT_EQ(record.downloadedPageSize(), announced);
  // One less than the number of notices, since the first one stands for no page: 8 notices give 7
  // pages.
  EXPECT_EQ(record.downloadedPageCount(), static_cast<std::int32_t>(progress.size() - 1));
}

TEST_F(DownloadTaskTest, ChapterWithPagesOnDiskStartsAtTheFirstMissingPage) {
  // A short copy of page 1 is fetched again before any later page.
  push("100101");
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateComplete));
  const std::string folder = folderOf("100101");
  // Page 1 is cut to 100 bytes and page 7 removed, which covers both ways a page can be incomplete
  // while the record still says complete.
  fs::resize_file(folder + "/p00001.bin", 100);
  fs::remove(folder + "/p00007.bin");
  const std::size_t before = pagesRequested("100101", downloadsLog()).size();

  manager()->resumeDownloadChapterWithChapterId("100101");
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateComplete));
  const auto pages = pagesRequested("100101", downloadsLog());
  // Only the requests made after the resume are looked at. Exactly 1 and then 7 means that intact
  // pages are left alone and gaps are filled in ascending order.
  EXPECT_EQ(std::vector<int>(pages.begin() + static_cast<long>(before), pages.end()), (std::vector<int>{1, 7}));
}

// One way for a chapter to fail, with the files expected afterwards. With page 3 broken,
// "p00002.bin" stays because earlier pages are kept, while "p00003.bin" must not appear, so an
// error answer is never stored as a page.
struct FailureCase {
  const char* name;
  std::string url;  // description URL, relative to the web role
  const char* keptFile;       // a file that stays, or nullptr
  const char* absentFile;     // a file that must not be stored
};

TEST_F(DownloadTaskTest, ErrorAnswersAndUnusableDescriptionsFailTheChapter) {
  const std::vector<FailureCase> cases = {
      {"description 500", "/test/status?code=500", nullptr, "info.bin"},
      {"description 404", "/comic/desc/1001/999999.json", nullptr, "info.bin"},
      {"description not JSON", "/test/page?title=t&text=x", nullptr, "info.bin"},
      {"description without pages", "/test/echo", nullptr, "info.bin"},
      {"page 404", "/comic/desc/1001/100103.json?brokenPage=3", "p00002.bin", "p00003.bin"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives every case its own chapter, so no case meets the files or the record of another. The
    // first case gets id "50000"; as n has already moved on, its index is 1.
    const std::string chapterId = "5000" + std::to_string(n++);
    DownloadNotificationLog log;
    // Calls the manager directly because push() builds a description URL from the chapter id,
    // while these URLs are chosen per case.
    manager()->pushDownloadChapterAndAddObserver(shelfItem("1001"), n, chapterId, "坏章" + chapterId,
                                                 service->url(DemoRole::Web, c.url));
    ASSERT_TRUE(waitForState(chapterId, ChapterDownloadStateFailed));
    EXPECT_EQ(log.states(chapterId).back(), ChapterDownloadStateFailed);
    EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarError);
    EXPECT_EQ(BottomStatusBar::shared()->text(), "\u201c坏章" + chapterId + "\u201d下载失败");
    if (c.keptFile) {
      EXPECT_TRUE(fs::exists(folderOf(chapterId) + "/" + c.keptFile));
    }
    EXPECT_FALSE(fs::exists(folderOf(chapterId) + "/" + c.absentFile));
    // A failed chapter must leave the stack, otherwise it would still occupy the queue when the
    // next case is pushed.
    EXPECT_TRUE(manager()->downloadingStack().empty());
  }
  // Checked once after the loop: none of the failures may have been reported as a finished
  // download.
  EXPECT_TRUE(downloadsLog()["statistics"].empty());
}

TEST_F(DownloadTaskTest, APageThatStaysShortIsRequestedABoundedNumberOfTimes) {
  push("100101", "?shortPage=2");
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateFailed));
  const auto pages = pagesRequested("100101", downloadsLog());
  // The short page is tried exactly up to the limit and then the chapter fails. Page 3 is never
  // requested, because pages are fetched in order and the task does not skip ahead.
  EXPECT_EQ(std::count(pages.begin(), pages.end(), 2), DownloadQueueItem::kMaxPageAttempts);
  EXPECT_EQ(std::count(pages.begin(), pages.end(), 3), 0);
}

TEST_F(DownloadTaskTest, AFailedChapterGivesItsSlotToTheNextOne) {
  // The very first page fails, so the second chapter can only complete if the failure hands the
  // queue on to it.
  push("100101", "?brokenPage=0");
  push("100102");
  ASSERT_TRUE(waitForState("100102", ChapterDownloadStateComplete));
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateFailed);
}

// Headers are logged as pairs of name and value. The comparison is exact, including case, so names
// must be given in the form the service logged.
bool hasHeader(const Json& headers, const std::string& name) {
  for (const auto& pair : headers) {
    if (pair[0] == name) return true;
  }
  return false;
}

TEST_F(DownloadTaskTest, AccountHeadersGoOnlyToTheComicServiceHosts) {
  LoginState::setProvider(std::make_shared<FixedLoginState>("u42", "secret-token"));
  // The description comes from a host that is not one of the service's
  // configured hosts; its pages and the statistic go to configured ones.
  const std::string otherHost = "http://localhost:" + std::to_string(service->port(DemoRole::Web));
  manager()->pushDownloadChapterAndAddObserver(shelfItem("1001"), 1, "100101", "第1话",
                                               otherHost + "/comic/desc/1001/100101.json");
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateComplete));
  ASSERT_TRUE(waitForStatistics(1));
  // Logs out again before the checks. If an assertion ends the test earlier, TearDown clears the
  // provider too.
  LoginState::setProvider(nullptr);

  const Json log = downloadsLog();
  ASSERT_EQ(log["descriptions"].size(), 1u);
  // The other host still gets the general header, so the two missing account headers are held back
  // on purpose and not lost with the rest.
  EXPECT_TRUE(hasHeader(log["descriptions"][0]["headers"], "app-platform"));
  EXPECT_FALSE(hasHeader(log["descriptions"][0]["headers"], "client-uid"));
  EXPECT_FALSE(hasHeader(log["descriptions"][0]["headers"], "client-token"));
  // Guards the access to the first page entry below.
  ASSERT_FALSE(log["pages"].empty());
  EXPECT_TRUE(hasHeader(log["pages"][0]["headers"], "client-uid"));
  EXPECT_TRUE(hasHeader(log["statistics"][0]["headers"], "client-token"));
}

}  // namespace
