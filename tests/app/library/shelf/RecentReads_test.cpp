// Reading reports kept while offline: storing, the one-batch upload when the
// network returns, readings done logged out that go up at login, and what
// survives a failed upload.

#include <gtest/gtest.h>

#include "DemoService.h"
#include "ShelfTestSupport.h"
#include "common/Utils.h"
#include "foundation/Clock.h"
#include "foundation/NSBundle.h"
#include "library/shelf/BookRecentRead.h"
#include "library/shelf/ReadingRecord.h"
#include "shell/AppContext.h"

namespace {

class RecentReadsTest : public ShelfServiceTest {
 protected:
  void SetUp() override {
    ShelfServiceTest::SetUp();
    setStatus("");
    NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
    baseline = batches().size();
  }

  void setStatus(const std::string& status) {
    ASSERT_TRUE(service_->get(DemoRole::Api, "/test/switch?name=offline_status&value=" + status).ok());
  }
  Json batches() {
    auto reply = service_->get(DemoRole::Statistics, "/test/offline_data");
    EXPECT_TRUE(reply.ok());
    return reply.ok() ? Json::parse(reply->body) : Json::array();
  }
  std::size_t storedCount() {
    auto count = shelf()->mainThreadMOC()->countForFetchRequest(NSFetchRequest(BookRecentReadEntityName));
    return count ? *count : 0;
  }
  void waitForUploadEnd() {
    ASSERT_TRUE(clock.runUntil([&] { return !shelf()->isUploadingRecentReads(); }));
  }
  void goOnline() {
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    waitForUploadEnd();
  }

  // A reader's record; userId "" is a reading done logged out.
  static Json report(const char* comicId, const char* chapterId, int readNum, int lastReadNum,
                     const std::string& userId = "5") {
    Json record{{"chapterId", chapterId},       {"comicId", comicId},
                {"phoneUDID", "x"},             {"readNum", readNum},
                {"lastReadNum", lastReadNum},   {"loginStatus", userId.empty() ? 0 : 1},
                {"type", "flash"}};
    if (!userId.empty()) record["userId"] = userId;
    return record;
  }

  std::size_t baseline = 0;
};


TEST_F(RecentReadsTest, ReportsSavedOfflineAreUploadedOnceWhenTheNetworkReturns) {
  Clock::setVirtualNow(2000000000.75);
  shelf()->saveRecentReadInfo(report("1002", "100201", 3, 4, "346"));
  clock.advance(10);
  shelf()->saveRecentReadInfo(report("1001", "100102", 7, 9, "345"));
  EXPECT_EQ(storedCount(), 2u);
  EXPECT_EQ(shelf()->chapterLastReadPage("100102", "1001"), 9);
  EXPECT_EQ(shelf()->chapterLastReadPage("1", "1"), BookshelfNoLastReadPage);

  shelf()->uploadRecentReadInfos();  // still offline: nothing goes
  EXPECT_FALSE(shelf()->isUploadingRecentReads());

  NotificationLog refreshes({NotifyViewRefresh});
  goOnline();
  const Json all = batches();
  ASSERT_EQ(all.size(), baseline + 1);
  const Json& batch = all.back();
  EXPECT_EQ(batch["phone_mark"], Utils::getIphoneUDID());
  EXPECT_EQ(batch["source"], "appiphone");
  const Json expected = Json::parse(R"([
    {"kolu_user_id":346,"chapter_id":100201,"comic_id":1002,"readpvcount":3,"current_page":4,"create_time":2000000000},
    {"kolu_user_id":345,"chapter_id":100102,"comic_id":1001,"readpvcount":7,"current_page":9,"create_time":2000000010}
  ])");
  ASSERT_EQ(batch["read_datas"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    Json sent = batch["read_datas"][i];
    EXPECT_EQ(sent["phone_mark"], Utils::getIphoneUDID());
    sent.erase("phone_mark");
    EXPECT_EQ(sent, expected[i]) << i;
  }
  EXPECT_EQ(storedCount(), 0u);
  // The history now holds them: each comic's screens fetch again.
  ASSERT_EQ(refreshes.received.size(), 2u);
  EXPECT_EQ(refreshes.received[0].userInfo, (Json{{"bookId", "1002"}}));
  EXPECT_EQ(refreshes.received[1].userInfo, (Json{{"bookId", "1001"}}));

  // Nothing left: another change of status sends nothing.
  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
  goOnline();
  EXPECT_EQ(batches().size(), baseline + 1);
}

TEST_F(RecentReadsTest, ReadingDoneLoggedOutGoesUpAsTheAccountsAtLoginAndTheLatestReadingWins) {
  // The demo account's history starts with readings of 2013.
  const std::string account = "2001000001";
  Clock::setVirtualNow(2000000000);
  shelf()->saveRecentReadInfo(report("1003", "100301", 1, 1, "345"));
  // Logged out: chapter 3 of comic 1001, then back to chapter 2, which is
  // the latest reading.
  for (const char* chapter : {"100101", "100103", "100102"}) {
    clock.advance(60);
    shelf()->saveRecentReadInfo(report("1001", chapter, 10, 6, ""));
  }

  // Online while logged out: only the logged-in reading goes; the others
  // wait for an account rather than go up as nobody's.
  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
  ASSERT_TRUE(shelf()->isUploadingRecentReads());
  // The login comes while that batch is on its way: its own batch follows.
  LoginState::setProvider(std::make_shared<FixedLoginState>(account, "token"));
  NotificationLog refreshes({NotifyViewRefresh});
  NSNotificationCenter::defaultCenter().postNotificationName(UserLoginNotificationKey);
  ASSERT_TRUE(clock.runUntil([&] { return batches().size() == baseline + 2 && !shelf()->isUploadingRecentReads(); }));
  EXPECT_EQ(storedCount(), 0u);

  const Json all = batches();
  ASSERT_EQ(all[baseline]["read_datas"].size(), 1u);
  EXPECT_EQ(all[baseline]["read_datas"][0]["kolu_user_id"], 345);
  const Json& atLogin = all[baseline + 1]["read_datas"];
  ASSERT_EQ(atLogin.size(), 3u);
  for (const auto& sent : atLogin) EXPECT_EQ(sent["kolu_user_id"], 2001000001LL);
  EXPECT_EQ(atLogin[2]["chapter_id"], 100102) << "oldest first, so the latest is applied last";
  ASSERT_NE(refreshes.last(NotifyViewRefresh), nullptr);
  EXPECT_EQ(refreshes.last(NotifyViewRefresh)->userInfo, (Json{{"bookId", "1001"}}));

  // At the service the account's history shows the latest reading.
  auto reply = service_->get(DemoRole::Api, "/data_api/my/history/" + account + "/20/0/M/appiphone");
  ASSERT_TRUE(reply.ok());
  const Json lists = Json::parse(reply->body)["lists"];
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(lists[0]["comic_id"], "1001");
  EXPECT_EQ(lists[0]["history_id"], "100102");
  EXPECT_EQ(lists[0]["last_page"], 6);
  EXPECT_EQ(lists[0]["history_time"], 2000000180);
}

TEST_F(RecentReadsTest, ReportsSurviveARefusedOrFailedUpload) {
  shelf()->saveRecentReadInfo(report("1", "2", 1, 1));
  setStatus("500");
  goOnline();
  EXPECT_EQ(storedCount(), 1u);  // the answer was not 2xx: kept

  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
  setStatus("");
  const Json overrides = NSBundle::mainBundle().settingsOverrides();
  Json unreachable = overrides;
  unreachable["KLStatisticsHost"] = "127.0.0.1:" + std::to_string(closedLoopbackPort());
  NSBundle::mainBundle().setSettingsOverrides(unreachable);
  goOnline();
  EXPECT_EQ(storedCount(), 1u);  // no answer at all: kept

  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
  NSBundle::mainBundle().setSettingsOverrides(overrides);
  goOnline();
  EXPECT_EQ(storedCount(), 0u);
  EXPECT_EQ(batches().size(), baseline + 1);
}

TEST_F(RecentReadsTest, AReportStoredDuringAnUploadWaitsForTheNextOne) {
  shelf()->saveRecentReadInfo(report("1", "2", 1, 1));
  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
  ASSERT_TRUE(shelf()->isUploadingRecentReads());
  shelf()->saveRecentReadInfo(report("3", "4", 1, 1));
  waitForUploadEnd();
  EXPECT_EQ(storedCount(), 1u);
  EXPECT_EQ(batches().back()["read_datas"].size(), 1u);
  shelf()->uploadRecentReadInfos();
  waitForUploadEnd();
  EXPECT_EQ(storedCount(), 0u);
}

TEST_F(RecentReadsTest, StoredReportsGoUpWhenTheManagerStarts) {
  shelf()->saveRecentReadInfo(report("1", "2", 1, 1));
  BookshelfManager::resetSharedManager();
  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);  // nobody listens yet
  shelf();                                                             // a new start uploads
  waitForUploadEnd();
  EXPECT_EQ(storedCount(), 0u);
  EXPECT_EQ(batches().size(), baseline + 1);
}

}  // namespace
