// The column list: the request at the demo service, the parse of answers
// into the four columns and the senior column's tags, and the requests
// that the network's return starts.

#include <gtest/gtest.h>

#include "../CatalogueTestSupport.h"
#include "catalogue/store/ColumnManager.h"
#include "net/NetworkMonitor.h"

namespace {

// Drives the shared column manager in two ways: through requestColumn against the demo service,
// and by handing reply texts straight to parseColumnReply. Requests are asynchronous, so the tests
// that send one call waitForAnswers, which runs the fixture's clock until no request is running,
// before they read the columns, the success flag, the notices and the service's request log. The
// manager is one shared object that keeps its columns from answer to answer, so SetUp and TearDown
// reset it to stop one test's columns from reaching the next.
class ColumnManagerTest : public CatalogueServiceTest {
 protected:
  // The status is set before the reset, so the manager a test works with is made while the network
  // is already up and does not take this change for the network's return. Otherwise an extra
  // request could upset the exact counts below.
  void SetUp() override {
    CatalogueServiceTest::SetUp();
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    ColumnManager::resetSharedManager();
  }
  void TearDown() override {
    ColumnManager::resetSharedManager();
    CatalogueServiceTest::TearDown();
  }
  std::shared_ptr<ColumnManager> manager() { return ColumnManager::sharedManager(); }
  // Failed requests leave the count as well, so the wait also ends after an error, and one call
  // covers several running requests. ASSERT_TRUE needs a void function; on a timeout it leaves
  // this helper, not the test that called it.
  void waitForAnswers() {
    ASSERT_TRUE(clock.runUntil([&] { return manager()->runningRequestCount() == 0; }));
  }
  static std::vector<std::string> tagIds(const ColumnManager& columns) {
    std::vector<std::string> ids;
    for (const auto& tag : columns.thirdColumnArray()) ids.push_back(tag->cateId());
    return ids;
  }
};

// A senior column whose tags arrive with the given order numbers; each
// tag's cate_id is its order number.
std::string seniorReply(const std::vector<int>& orders) {
  // Starting from an explicit array keeps "cate" an empty list instead of null when no orders are
  // given.
  Json tags = Json::array();
  for (int order : orders) tags.push_back({{"cate_id", std::to_string(order)}, {"order_num", order}});
  return Json{{"data", Json::array({Json{{"cate_id", "10"}, {"order_num", 4}, {"cate", tags}}})}}.dump();
}

TEST_F(ColumnManagerTest, TheRequestAndTheSampleList) {
  NotificationCounter notices(ColumnRequestSuccessNotificationKey);
  const std::string mark = Utils::getIphoneUDID();
  manager()->requestColumn();
  waitForAnswers();

  const Json requests = receivedRequests();
  // Exactly one request also shows that making the manager sends nothing by itself.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"], "POST");
  EXPECT_EQ(requests[0]["path"], "/qz/get_title");
  EXPECT_EQ(allPairs(requests[0]["fields"]),
            (WirePairs{{"phone_mark", mark}, {"uid", "0"}, {"source", "appiphone"}}));
  // The names looked for include client-uid and client-token, so their absence here means that
  // they are not sent before a login.
  EXPECT_EQ(pairsNamed(requests[0]["headers"], conventionHeaderNames()),
            (WirePairs{{"app-version", NSBundle::mainBundle().bundleVersion()}, {"app-platform", "iPhone"},
                       {"app-identifier", mark}, {"skin", "1"}}));

  EXPECT_TRUE(manager()->isRequestSuccess());
  EXPECT_EQ(notices.count, 1);
  ASSERT_NE(manager()->fristColumn(), nullptr);
  EXPECT_EQ(manager()->fristColumn()->cateId(), "11");
  EXPECT_EQ(manager()->fristColumn()->cateNameC(), "推荐");
  EXPECT_EQ(manager()->fristColumn()->cateNameN(), "TUIJIAN");
  EXPECT_EQ(manager()->secondColumn()->cateId(), "12");
  EXPECT_EQ(manager()->add1Column()->cateId(), "13");
  EXPECT_EQ(manager()->thirdColumn()->cateNameC(), "资深");
  // Five tags arriving with orders 3, 1, 4, 2, 5.
  EXPECT_EQ(tagIds(*manager()), (std::vector<std::string>{"12", "14", "11", "13", "10"}));
  // The front tag is the one that arrived second, with order 1; its group and parent are read
  // along with its id.
  EXPECT_EQ(manager()->thirdColumnArray()[0]->groupId(), "2");
  EXPECT_EQ(manager()->thirdColumnArray()[0]->parentId(), "4");

  logIn("u5");
  manager()->requestColumn();
  waitForAnswers();
  // The log is not cleared in between, so index 1 is the request made after the login. The uid is
  // read anew for it, by the same manager.
  EXPECT_EQ(allPairs(receivedRequests()[1]["fields"]),
            (WirePairs{{"phone_mark", mark}, {"uid", "u5"}, {"source", "appiphone"}}));
}

TEST_F(ColumnManagerTest, TagsArePlacedByTheirOrderNumbers) {
  struct Case {
    std::vector<int> arriving;
    std::vector<std::string> listed;
  };
  // Tags are inserted one by one as they arrive, not sorted: order 1 goes to the front, order 2 to
  // second place, others to the end. For 3, 4, 2, 1 the list grows as [3], [3, 4], [3, 2, 4], [1,
  // 3, 2, 4], so 3 ends up before 2.
  const Case cases[] = {
      {{1, 2, 3}, {"1", "2", "3"}},
      {{3, 1, 2}, {"1", "2", "3"}},
      {{3, 4, 2, 1}, {"1", "3", "2", "4"}},
      {{2, 1}, {"1", "2"}},
      {{2}, {"2"}},                  // an order 2 on an empty list is appended
      {{2, 2, 2}, {"2", "2", "2"}},  // second place while one tag is there
      {{0, 1, 7}, {"1", "0", "7"}},  // missing or other orders go last
      {{}, {}},
  };
  // All cases run on the same manager, so each also checks that the tags of the case before are
  // gone. The last one shows that an empty "cate" clears the list.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arriving));
    ASSERT_TRUE(manager()->parseColumnReply(seniorReply(c.arriving)));
    EXPECT_EQ(tagIds(*manager()), c.listed);
  }
}

TEST_F(ColumnManagerTest, EachAnswerReplacesOnlyTheColumnsItCarries) {
  NotificationCounter notices(ColumnRequestSuccessNotificationKey);
  // An order number works as a number or as text ("2"), and order 5 belongs to no column, so "x"
  // is dropped. Tag t3 has no order and goes behind t2.
  ASSERT_TRUE(manager()->parseColumnReply(R"({"data": [
      {"cate_id": "a", "order_num": 1}, {"cate_id": "b", "order_num": "2"}, {"cate_id": "x", "order_num": 5},
      {"cate_id": "s1", "order_num": 4, "cate": [{"cate_id": "t1", "order_num": 1}]},
      {"cate_id": "s2", "order_num": 4, "cate": [{"cate_id": "t2", "order_num": 1}, {"cate_id": "t3"}]}]})"));
  EXPECT_EQ(manager()->fristColumn()->cateId(), "a");
  EXPECT_EQ(manager()->secondColumn()->cateId(), "b");
  // A column stays null until an answer brings an item with its order, here 3.
  EXPECT_EQ(manager()->add1Column(), nullptr);
  EXPECT_EQ(manager()->thirdColumn()->cateId(), "s2");  // the second senior column wins, with its own tags
  EXPECT_EQ(tagIds(*manager()), (std::vector<std::string>{"t2", "t3"}));
  EXPECT_EQ(manager()->fristColumn()->cateNameC(), "");  // missing fields are ""

  // No order 1 or 4: the earlier items stay.
  ASSERT_TRUE(manager()->parseColumnReply(R"({"data": [{"cate_id": "c", "order_num": 3}]})"));
  EXPECT_EQ(manager()->fristColumn()->cateId(), "a");
  EXPECT_EQ(manager()->add1Column()->cateId(), "c");
  EXPECT_EQ(tagIds(*manager()), (std::vector<std::string>{"t2", "t3"}));

  // An object with an empty, missing or odd "data" is still an answer.
  for (const char* reply : {R"({"data": []})", "{}", R"({"data": "none"})", R"({"data": [3, null]})"}) {
    SCOPED_TRACE(reply);
    const int before = notices.count;
    ASSERT_TRUE(manager()->parseColumnReply(reply));
    EXPECT_TRUE(manager()->isRequestSuccess());
    EXPECT_EQ(notices.count, before + 1);
    EXPECT_EQ(manager()->fristColumn()->cateId(), "a");
  }
  // Two notices from the replies with columns and four from the loop: one per usable answer,
  // whether or not it changes a column.
  EXPECT_EQ(notices.count, 6);
}

TEST_F(ColumnManagerTest, UnusableRepliesAndNetworkErrorsFailAndKeepTheColumns) {
  manager()->requestColumn();
  waitForAnswers();
  ASSERT_TRUE(manager()->isRequestSuccess());
  // Counting starts after the first good answer, so the total below covers just the replies that
  // follow.
  NotificationCounter notices(ColumnRequestSuccessNotificationKey);

  for (const char* mode : {"garbage", "empty"}) {
    SCOPED_TRACE(mode);
    setSwitch("title_mode", mode);
    manager()->requestColumn();
    waitForAnswers();
    // The comparison goes through std::string because comparing two char pointers would compare
    // addresses, not text.
    if (std::string(mode) == "garbage") {
      EXPECT_FALSE(manager()->isRequestSuccess());  // not a JSON object: a failure
    } else {
      EXPECT_TRUE(manager()->isRequestSuccess());  // "{}": an answer without columns
    }
    ASSERT_NE(manager()->fristColumn(), nullptr);
    EXPECT_EQ(manager()->fristColumn()->cateId(), "11");
    EXPECT_EQ(manager()->thirdColumnArray().size(), 5u);
  }
  EXPECT_EQ(notices.count, 1);  // only "{}" was an answer

  // "[]" and a quoted string are valid JSON but still refused, since the top level must be an
  // object. None of these bodies posts a notice, as the unchanged count at the end shows.
  for (const char* body : {"", "[]", "\"data\"", "<html>", "{\"data\": ["}) {
    EXPECT_FALSE(manager()->parseColumnReply(body)) << body;
  }

  // From here the requests go to a local port where the connection is expected to fail, so no
  // reply reaches the parser at all.
  NSBundle::mainBundle().setSettingsOverrides(Json{{"KLApiHost", "127.0.0.1:1"}});
  manager()->requestColumn();
  waitForAnswers();
  EXPECT_FALSE(manager()->isRequestSuccess());
  EXPECT_EQ(manager()->fristColumn()->cateId(), "11");
  EXPECT_EQ(notices.count, 1);
}

// A request starts on a change to a reachable status, including one from Wi-Fi to mobile data, and
// none on a loss. The expected numbers are running totals: 1 after the first return, still 1 after
// the loss, then 2 and 3.
TEST_F(ColumnManagerTest, TheNetworksReturnAsksAgain) {
  (void)manager();
  struct Step {
    NetworkStatus status;
    std::size_t requests;
  };
  // The manager was fetched above because it has to exist before the status changes in order to
  // hear them.
  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
  const Step steps[] = {{NetworkStatus::ReachableViaWWAN, 1},
                        {NetworkStatus::NotReachable, 1},
                        {NetworkStatus::ReachableViaWiFi, 2},
                        {NetworkStatus::ReachableViaWWAN, 3}};
  for (const auto& step : steps) {
    NetworkMonitor::shared().setStatus(step.status);
    waitForAnswers();
    EXPECT_EQ(receivedRequests().size(), step.requests) << static_cast<int>(step.status);
  }
  EXPECT_TRUE(manager()->isRequestSuccess());
}

TEST_F(ColumnManagerTest, TwoRunningRequestsAreBothApplied) {
  NotificationCounter notices(ColumnRequestSuccessNotificationKey);
  manager()->requestColumn();
  manager()->requestColumn();
  // Both count as running as soon as the calls return: a second request neither joins nor cancels
  // the first, and no answer is handled before the clock runs.
  EXPECT_EQ(manager()->runningRequestCount(), 2);
  waitForAnswers();
  EXPECT_EQ(notices.count, 2);
  EXPECT_EQ(receivedRequests().size(), 2u);
}

}  // namespace
