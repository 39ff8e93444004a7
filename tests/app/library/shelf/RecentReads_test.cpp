// Reading reports kept while offline: storing, the one-batch upload when the
// network returns, and what survives a failed upload.

#include <gtest/gtest.h>

#include "DemoService.h"
#include "ShelfTestSupport.h"
#include "common/Utils.h"
#include "foundation/Clock.h"
#include "foundation/NSBundle.h"
#include "library/shelf/BookRecentRead.h"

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

  static Json report(const char* comicId, const char* chapterId, int readNum, int lastReadNum) {
    return Json{{"chapterId", chapterId}, {"comicId", comicId},     {"phoneUDID", "x"}, {"readNum", readNum},
                {"lastReadNum", lastReadNum}, {"loginStatus", 0}, {"type", "flash"}};
  }

  std::size_t baseline = 0;
};


TEST_F(RecentReadsTest, ReportsSavedOfflineAreUploadedOnceWhenTheNetworkReturns) {
  Clock::setVirtualNow(2000000000.75);
  Json withUser = report("1001", "100102", 7, 9);
  withUser["userId"] = "345";
  shelf()->saveRecentReadInfo(report("1002", "100201", 3, 4));  // nobody logged in
  clock.advance(10);
  shelf()->saveRecentReadInfo(withUser);
  EXPECT_EQ(storedCount(), 2u);
  EXPECT_EQ(shelf()->chapterLastReadPage("100102", "1001"), 9);
  EXPECT_EQ(shelf()->chapterLastReadPage("1", "1"), BookshelfNoLastReadPage);

  shelf()->uploadRecentReadInfos();  // still offline: nothing goes
  EXPECT_FALSE(shelf()->isUploadingRecentReads());

  goOnline();
  const Json all = batches();
  ASSERT_EQ(all.size(), baseline + 1);
  const Json& batch = all.back();
  EXPECT_EQ(batch["phone_mark"], Utils::getIphoneUDID());
  EXPECT_EQ(batch["source"], "appiphone");
  const Json expected = Json::parse(R"([
    {"kolu_user_id":0,"chapter_id":100201,"comic_id":1002,"readpvcount":3,"current_page":4,"create_time":2000000000},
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

  // Nothing left: another change of status sends nothing.
  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
  goOnline();
  EXPECT_EQ(batches().size(), baseline + 1);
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
