// The search store: the history rules, the hot words fetched from the demo
// service with their 600 s cycle under the virtual clock, and a store that
// cannot be opened.

#include <gtest/gtest.h>

#include <filesystem>

#include "../CatalogueTestSupport.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "catalogue/search/SearchManager.h"
#include "foundation/Dispatch.h"
#include "net/HttpRequest.h"

namespace {

// Works the search store through its shared manager: a history with rising order numbers, hot
// words replaced by each usable reply, and a request that repeats itself. Time is virtual, so
// waitForHotWords() runs the clock until no request is left and clock.advance() brings the next
// one due. The recording delegate notes only which callback came and in what order; the stored
// words and the requests received are read separately. The shared manager is dropped around each
// test, and in one test midway, to make a new one read the store file.
class RecordingSearchDelegate : public SearchManagerDelegate {
 public:
  void onSearchHotKeyBeforeRequest() override { events.push_back("before"); }
  void onSearchHotFaild() override { events.push_back("failed"); }
  void onSearchHotKeyResponse() override { events.push_back("response"); }
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class SearchManagerTest : public CatalogueServiceTest {
 protected:
  void SetUp() override {
    CatalogueServiceTest::SetUp();
    // A manager kept from an earlier test would bring its delegate, its pending request and its
    // open store along.
    SearchManager::resetSharedManager();
  }
  void TearDown() override {
    // The manager goes first, while the service and the clock it works with are still there.
    SearchManager::resetSharedManager();
    CatalogueServiceTest::TearDown();
  }
  // Asks for the shared manager at each call and keeps no pointer, so it gives the new one after a
  // reset in the middle of a test.
  std::shared_ptr<SearchManager> search() { return SearchManager::sharedManager(); }
  // req() is null once the request was answered, failed or was cancelled, so this says nothing
  // about the outcome. The ASSERT leaves this helper only; the calling test goes on.
  void waitForHotWords() {
    ASSERT_TRUE(clock.runUntil([&] { return search()->req() == nullptr; }));
  }
  // Gives each entry as "text#order". A failed query looks like an empty list here, so a test that
  // must tell the two apart asks the manager itself.
  std::vector<std::string> historyTexts() {
    std::vector<std::string> texts;
    for (const auto& item : search()->queryAllSearchHistoryKeys().value_or(std::vector<SearchHistoryKeyItem>{})) {
      texts.push_back(item.text().value_or("?") + "#" + std::to_string(item.orderIndex()));
    }
    return texts;
  }
  std::vector<std::string> hotWords() {
    std::vector<std::string> words;
    for (const auto& item : search()->queryAllSearchHotKeys().value_or(std::vector<SearchHotKeyItem>{})) {
      words.push_back(item.key().value_or("?") + "=" + item.text().value_or("?") + "#" +
                      std::to_string(item.orderIndex()));
    }
    return words;
  }
  // Counts everything in the service's record, whatever the path, since the start or the last
  // clearing.
  std::size_t hotRequestsReceived() { return receivedRequests().size(); }
};

// "h10" follows "h9" here, so the list is in the order of the numbers; sorting by key would put it
// after "h1".
const std::vector<std::string> kSampleWords = {
    "h1=热血#1",   "h2=剑与远方#2", "h3=少女#3",     "h4=龙骑士传说#4", "h5=悬疑#5",     "h6=猫&狗#6",
    "h7=天空之城#7", "h8=搞笑#8",   "h9=完结#9",     "h10=星河旅人#10", "h11=夏日恋曲#11", "h12=光之子#12"};

// ---------------------------------------------------------------- history

TEST_F(SearchManagerTest, TheLatestSearchOfATextComesFirst) {
  struct Case {
    std::vector<std::string> searches;
    std::vector<std::string> listed;
  };
  // Searching A, B, A numbers them 1, 2 and 3. The second A moves the entry it finds from 1 to 3
  // and adds none, and the gap at 1 is not closed. Quotes, "%" and "_" are plain text and match
  // only themselves.
  const Case cases[] = {
      {{"A", "B", "A"}, {"A#3", "B#2"}},
      {{"A", "A", "A"}, {"A#3"}},
      {{"a", "A", "a "}, {"a #3", "A#2", "a#1"}},  // stored unchanged: case and blanks count
      {{"x' OR '1'='1", "%", "_"}, {"_#3", "%#2", "x' OR '1'='1#1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.searches));
    // Also starts the numbers at 1 again, which the expected lists of the later cases need.
    search()->removeAllHistoryKeys();
    for (const auto& text : c.searches) search()->pushHistoryKey(text);
    EXPECT_EQ(historyTexts(), c.listed);
  }
}

TEST_F(SearchManagerTest, ASearchAgainKeepsItsFirstTimeAndClearingStartsAtOne) {
  search()->pushHistoryKey("A");
  const auto created = search()->querySearchHistoryKey("A").createTime();
  ASSERT_TRUE(created.has_value());
  // Without this step a new time written by the second search for A could equal the first and go
  // unseen.
  clock.advance(60);
  search()->pushHistoryKey("B");
  search()->pushHistoryKey("A");
  EXPECT_EQ(search()->querySearchHistoryKey("A").createTime(), created);
  EXPECT_GT(search()->querySearchHistoryKey("B").createTime()->timeIntervalSince1970(),
            created->timeIntervalSince1970());
  // An entry that is not found tests as false. The lookup is exact, so "a" does not find "A".
  EXPECT_FALSE(search()->querySearchHistoryKey("C"));
  EXPECT_FALSE(search()->querySearchHistoryKey("a"));

  search()->removeAllHistoryKeys();
  EXPECT_TRUE(historyTexts().empty());
  search()->pushHistoryKey("C");
  EXPECT_EQ(historyTexts(), (std::vector<std::string>{"C#1"}));

  // The history is in the store file: a new manager reads it back.
  search()->pushHistoryKey("D");
  // The order numbers come back with the texts: D keeps 2 and C keeps 1.
  SearchManager::resetSharedManager();
  EXPECT_EQ(historyTexts(), (std::vector<std::string>{"D#2", "C#1"}));
}

TEST_F(SearchManagerTest, WorkOffTheMainThreadStaysInItsOwnContext) {
  search()->pushHistoryKey("A");
  search()->pushHistoryKey("B");
  // The lambdas below hold their own copy of this pointer, so the manager stays alive until the
  // work in the background is done.
  auto manager = search();
  Dispatch::asyncGlobal([manager] { manager->pushHistoryKey("A"); });
  // The list is read after the background work has ended. A found on that thread moves to 3, and
  // the main thread's query has to see it.
  Dispatch::waitGlobalIdle();
  EXPECT_EQ(historyTexts(), (std::vector<std::string>{"A#3", "B#2"}));
  Dispatch::asyncGlobal([manager] { manager->removeAllHistoryKeys(); });
  Dispatch::waitGlobalIdle();
  EXPECT_TRUE(historyTexts().empty());
}

TEST_F(SearchManagerTest, HotWordsPushedByHandFollowTheLast) {
  // The text comes first and the key second, so this is listed as "k1=one".
  search()->pushHotKey("one", "k1");
  search()->pushHotKey("two", "k2");
  EXPECT_EQ(hotWords(), (std::vector<std::string>{"k1=one#1", "k2=two#2"}));
  // The reply replaces both earlier words and counts from 1 again. The number 3 is kept as the
  // text "3"; the null and the object are passed over without using up a number, so "c" gets 3.
  search()->replaceHotKeysWithReply(Json::parse(R"({"b": "B", "a": 3, "n": null, "o": {}, "c": "C"})"));
  EXPECT_EQ(hotWords(), (std::vector<std::string>{"b=B#1", "a=3#2", "c=C#3"}));
  // An empty object is a valid reply with no words, so it clears the list.
  search()->replaceHotKeysWithReply(Json::object());
  EXPECT_TRUE(hotWords().empty());
}

// ---------------------------------------------------------------- hot words

TEST_F(SearchManagerTest, TheHotWordRequestAndItsAnswer) {
  auto delegate = std::make_shared<RecordingSearchDelegate>();
  search()->setDelegate(delegate);
  // Comes before the request, which carries the user's id among its fields and the id and token
  // among its headers.
  logIn("u3");
  search()->preRequestHotKeys();
  // The delegate is told within the call itself, before any answer. While the request runs, no
  // later one is pending.
  EXPECT_EQ(delegate->events, (Events{"before"}));
  EXPECT_FALSE(search()->isHotKeyRefreshPending());
  waitForHotWords();
  EXPECT_EQ(delegate->events, (Events{"before", "response"}));
  EXPECT_EQ(hotWords(), kSampleWords);  // in the reply's member order
  EXPECT_TRUE(search()->isHotKeyRefreshPending());

  const Json requests = receivedRequests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string mark = Utils::getIphoneUDID();
  EXPECT_EQ(requests[0]["method"], "POST");
  EXPECT_EQ(requests[0]["path"], "/qz/getSearchHot");
  EXPECT_EQ(allPairs(requests[0]["fields"]),
            (WirePairs{{"phone_mark", mark}, {"uid", "u3"}, {"source", "appiphone"}}));
  // Only the named headers are picked out, so others added on the way do not matter.
  EXPECT_EQ(pairsNamed(requests[0]["headers"], conventionHeaderNames()),
            (WirePairs{{"app-version", NSBundle::mainBundle().bundleVersion()}, {"app-platform", "iPhone"},
                       {"app-identifier", mark}, {"skin", "1"}, {"client-uid", "u3"}, {"client-token", "token-u3"}}));
}

TEST_F(SearchManagerTest, EveryAnswerOrFailureArmsOneRequestSixHundredSecondsLater) {
  auto delegate = std::make_shared<RecordingSearchDelegate>();
  search()->setDelegate(delegate);
  search()->preRequestHotKeys();
  waitForHotWords();
  ASSERT_EQ(hotRequestsReceived(), 1u);

  struct Round {
    const char* mode;
    const char* event;
    std::vector<std::string> words;
  };
  // The rounds build on each other. The garbage comes while words are stored, to show that they
  // stay, and a good reply after the empty one shows that the list fills again.
  const Round rounds[] = {
      {"garbage", "failed", kSampleWords},  // not a JSON object: a failure, the words stay
      {"", "response", kSampleWords},
      {"empty", "response", {}},  // an empty object: no words
      {"", "response", kSampleWords},
  };
  std::size_t expected = 1;
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.mode);
    setSwitch("hot_mode", round.mode);
    delegate->events.clear();
    // The two steps stand on either side of the limit: nothing runs at 599 s, and one second more
    // starts the request.
    clock.advance(599);
    EXPECT_EQ(search()->req(), nullptr);
    clock.advance(1);
    // Started at 600 s (its answer may already have been handled while the
    // clock ran the due work).
    ASSERT_FALSE(delegate->events.empty());
    EXPECT_EQ(delegate->events.front(), "before");
    waitForHotWords();
    // The record is not cleared between rounds, so the count grows by one each time, from 1 to 5.
    EXPECT_EQ(hotRequestsReceived(), ++expected);
    EXPECT_EQ(delegate->events, (Events{"before", round.event}));
    EXPECT_EQ(hotWords(), round.words);
    EXPECT_TRUE(search()->isHotKeyRefreshPending());
  }

  // A network failure: the words stay, and the cycle goes on.
  NSBundle::mainBundle().setSettingsOverrides(Json{{"KLApiHost", "127.0.0.1:1"}});
  delegate->events.clear();
  clock.advance(600);
  waitForHotWords();
  EXPECT_EQ(delegate->events, (Events{"before", "failed"}));
  EXPECT_EQ(hotWords(), kSampleWords);
  // A failed connection arms the next request just as an answer does, so one outage does not end
  // the cycle.
  EXPECT_TRUE(search()->isHotKeyRefreshPending());
}

TEST_F(SearchManagerTest, ARequestOnDemandReplacesTheRunningAndThePendingOne) {
  auto delegate = std::make_shared<RecordingSearchDelegate>();
  search()->setDelegate(delegate);
  search()->preRequestHotKeys();
  // Kept so that the first request can still be asked for its state after the manager has moved on
  // to the second.
  auto first = search()->req();
  search()->preRequestHotKeys();
  EXPECT_TRUE(first->isCancelled());
  EXPECT_NE(search()->req(), first);
  waitForHotWords();
  // Gives a late answer of the cancelled request the chance to arrive. If it were handled, a
  // second "response" would show below.
  clock.drain();
  EXPECT_EQ(delegate->events, (Events{"before", "before", "response"}));  // only the second is handled

  // On demand while a re-request is pending: after the answer exactly one is
  // pending, so 600 s bring one request, not two.
  serviceGet("/test/catalogue_requests/clear");
  // The pending request is due at 600 s. The one on demand at 300 s moves the next to 900 s, so
  // the check at 600 s must find nothing running and the one at 900 s a second request.
  clock.advance(300);
  search()->preRequestHotKeys();
  waitForHotWords();
  EXPECT_EQ(hotRequestsReceived(), 1u);
  clock.advance(300);
  EXPECT_EQ(search()->req(), nullptr);  // the earlier re-request is gone
  clock.advance(300);
  waitForHotWords();
  EXPECT_EQ(hotRequestsReceived(), 2u);
}

TEST_F(SearchManagerTest, CancellingEndsTheRequestWithoutARerequest) {
  auto delegate = std::make_shared<RecordingSearchDelegate>();
  search()->setDelegate(delegate);
  search()->preRequestHotKeys();
  auto running = search()->req();
  // Cancelling tells the delegate "response", not "failed", clears req() and arms nothing. Words
  // from the cancelled request must not turn up later either.
  search()->cancelRequestHotKeys();
  EXPECT_TRUE(running->isCancelled());
  EXPECT_EQ(search()->req(), nullptr);
  clock.drain();
  EXPECT_EQ(delegate->events, (Events{"before", "response"}));
  EXPECT_FALSE(search()->isHotKeyRefreshPending());
  EXPECT_TRUE(hotWords().empty());

  // With nothing running, a pending re-request stays pending; the delegate
  // hears the cancel all the same.
  search()->preRequestHotKeys();
  waitForHotWords();
  ASSERT_TRUE(search()->isHotKeyRefreshPending());
  delegate->events.clear();
  // So cancelling does not stop the cycle once an answer has armed the next request.
  search()->cancelRequestHotKeys();
  EXPECT_TRUE(search()->isHotKeyRefreshPending());
  EXPECT_EQ(delegate->events, (Events{"response"}));
}

TEST_F(SearchManagerTest, WithoutADelegateTheCycleRunsUntold) {
  search()->preRequestHotKeys();
  waitForHotWords();
  EXPECT_EQ(hotWords(), kSampleWords);
  {
    // The only owner goes out of scope at the brace. The manager then has no delegate, so whoever
    // sets one must keep it alive for as long as it should be told.
    auto gone = std::make_shared<RecordingSearchDelegate>();
    search()->setDelegate(gone);
  }  // the manager does not keep its delegate
  EXPECT_EQ(search()->delegate(), nullptr);
  // A failure is the harder case for a lost delegate: nobody is told, the words stay and the next
  // request is still armed.
  setSwitch("hot_mode", "garbage");
  clock.advance(600);
  waitForHotWords();
  EXPECT_EQ(hotWords(), kSampleWords);
  EXPECT_TRUE(search()->isHotKeyRefreshPending());
}

TEST_F(SearchManagerTest, AStoreThatCannotBeOpenedAnswersEmptyListsAndRecordsNothing) {
  // A folder where the store file belongs.
  std::filesystem::create_directories(std::filesystem::path(NSStringAdditions::cachePath()) / SearchStoreFileName /
                                      "x");
  auto delegate = std::make_shared<RecordingSearchDelegate>();
  // This is the test's first use of the manager, after the folder was made, so the store meets the
  // folder when it is opened.
  search()->setDelegate(delegate);
  // With no store both pushes come to nothing, and the lists read next are empty.
  search()->pushHistoryKey("A");
  search()->pushHotKey("w", "k");
  auto history = search()->queryAllSearchHistoryKeys();
  auto hot = search()->queryAllSearchHotKeys();
  ASSERT_TRUE(history.has_value());  // empty lists, not failures
  ASSERT_TRUE(hot.has_value());
  EXPECT_TRUE(history->empty());
  EXPECT_TRUE(hot->empty());
  EXPECT_FALSE(search()->querySearchHistoryKey("A"));
  search()->removeAllHistoryKeys();
  // With no store there is no main thread context, so code that takes it directly must expect
  // null.
  EXPECT_EQ(search()->mainThreadMOC(), nullptr);

  // The request does not depend on the store: its answer is reported as a response and the next
  // one is armed.
  search()->preRequestHotKeys();
  waitForHotWords();
  EXPECT_EQ(delegate->events, (Events{"before", "response"}));
  EXPECT_TRUE(search()->isHotKeyRefreshPending());
}

}  // namespace
