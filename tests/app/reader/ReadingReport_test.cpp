// The reading-progress report as the statistics host receives it: on
// leaving and on a chapter change, logged in and out; and the record kept
// in the shelf store when it cannot go (offline, failed, refused).

#include "ReaderScreenTest.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "library/shelf/ReadingRecord.h"
#include "net/HttpRequest.h"

namespace {

// Checks what a reading session sends to the statistics endpoint and what stays in the shelf
// store. Each test opens a reader, notes how many pages the page view counted as seen, then leaves
// or runs past the chapter's end and compares the received form with expectedFields. A listener
// set in SetUp collects the comic ids announced by NotifyViewRefresh, which shows whether a report
// was taken. Login provider, network status and service switch outlive a single reader, so the
// table test sets all three again before it opens the next one.
class ReadingReportTest : public ReaderScreenTest {
 protected:
  void SetUp() override {
    ReaderScreenTest::SetUp();
    refreshToken = NSNotificationCenter::defaultCenter().addObserver(NotifyViewRefresh, [this](const NSNotification& n) {
      // A notification without a bookId adds an empty string instead of being skipped, so an exact
      // comparison of the list would show it.
      refreshed.push_back(n.userInfo.value("bookId", ""));
    });
  }
  void logIn(const std::string& uid) { LoginState::setProvider(std::make_shared<FixedLoginState>(uid, "token-" + uid)); }
  std::vector<Json> reports() { return readerRequests("/index.php/phclient/index"); }
  bool waitForReports(std::size_t count) {
    // Returns once at least this many have arrived; a surplus report does not fail here, so exact
    // counts need their own check.
    return waitFor([&] { return reports().size() >= count; });
  }
  // Opens the sample chapter at `pageNo`, turns `turns` pages and leaves;
  // the number of pages the page view counted as seen.
  int readAndLeave(int pageNo, int turns) {
    // ASSERT macros can only return from a void function, so the work sits in readAndLeaveInto and
    // the count comes back by reference. If an assertion there stops early, -1 remains and the
    // caller's check for more than 0 fails.
    int seen = -1;
    readAndLeaveInto(pageNo, turns, seen);
    return seen;
  }
  void readAndLeaveInto(int pageNo, int turns, int& seen) {
    auto reader = openAndShow(props({{"pageNo", pageNo}}));
    ASSERT_TRUE(reader);
    for (int i = 0; i < turns; ++i) {
      reader->cartoonPlayView()->moveNext();
      // Both loading and decoding must end before the next turn, so that the page on display and
      // the count of seen pages are settled.
      ASSERT_TRUE(waitFor([&] {
        return !reader->cartoonPlayView()->isLoading() && !reader->cartoonPlayView()->isDecodingPage();
      }));
    }
    ASSERT_TRUE(waitForNoOverlay());
    // Read while the page view is still there and before leaving, because this is the number the
    // report must carry as read_num.
    seen = static_cast<int>(reader->cartoonPlayView()->readPageDic().size());
    ASSERT_TRUE(leave(reader));
  }
  static Json expectedFields(const std::string& uid, const std::string& chapter, int seen, int page) {
    // An empty uid stands for logged out and gives userid "0" with status "0"; "77" gives userid
    // "77" with status "1". Numbers are compared as text, as they are in the posted form.
    return fields({{"userid", uid.empty() ? "0" : uid},
                   {"chapterid", chapter},
                   {"comicid", "1001"},
                   {"read_num", std::to_string(seen)},
                   {"current_page", std::to_string(page)},
                   {"status", uid.empty() ? "0" : "1"},
                   {"type", "flash"},
                   {"phone_mark", Utils::getIphoneUDID()},
                   {"source", "appiphone"}});
  }
  // The detail reply's reading history of the sample comic for `uid`.
  Json historyOf(const std::string& uid) {
    auto request = HttpRequest::requestWithURL(service->url(DemoRole::Api, "/qz/comic"));
    request->setRequestMethod("POST");
    request->addPostValue("id", "1001");
    request->addPostValue("uid", uid);
    bool done = false;
    // Success and failure both end the wait; the body alone decides the result.
    request->setCompletionBlock([&](const std::shared_ptr<HttpRequest>&) { done = true; });
    request->setFailedBlock([&](const std::shared_ptr<HttpRequest>&) { done = true; });
    request->startAsynchronous();
    EXPECT_TRUE(waitFor([&] { return done; }));
    const Data& body = request->responseData();
    // The last argument turns parse exceptions off: a broken body gives a discarded value, which
    // is no object, so the caller gets an empty history and its own comparison fails.
    const Json reply = Json::parse(body.begin(), body.end(), nullptr, false);
    return reply.is_object() && reply.contains("history") ? reply["history"] : Json::object();
  }

  ObserverToken refreshToken;
  std::vector<std::string> refreshed;
};

TEST_F(ReadingReportTest, LeavingReportsTheChapterAndTheServiceKeepsItInTheHistory) {
  logIn("77");
  // Opened at page 3 and turned twice, the reader ends on 3 + 2 = 5, the page expected both in the
  // report and in the service's history.
  const int seen = readAndLeave(3, 2);
  EXPECT_GT(seen, 0);
  ASSERT_TRUE(waitForReports(1));
  const Json report = reports().front();
  EXPECT_EQ(report["method"], "POST");
  EXPECT_EQ(report["fields"], expectedFields("77", "100101", seen, 5)) << "page 5 on display when left";
  EXPECT_EQ(report["referer"], NSBundle::mainBundle().buildSetting("KLApiHost"));
  ASSERT_TRUE(waitFor([&] { return !refreshed.empty(); }));
  EXPECT_EQ(refreshed, std::vector<std::string>{"1001"});
  EXPECT_TRUE(storedReports().empty());

  // The opening asked once whether a tip shows at the chapter's end.
  const auto alerts = readerRequests("/qz/lastpagealert");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]["fields"].back(), Json::array({"comicId", "1001"}));
  EXPECT_EQ(alerts[0]["fields"][alerts[0]["fields"].size() - 2], Json::array({"chapterId", "100101"}));

  const Json history = historyOf("77");
  EXPECT_EQ(history.value("chapter_id", ""), "100101");
  EXPECT_EQ(history.value("currentpage", 0), 5);
}

TEST_F(ReadingReportTest, ReportsThatCannotGoAreKeptForTheBatch) {
  // A row sets account, network and service answer, then states the outcome. sent and taken are
  // separate because a report refused with 500 does reach the service, so it counts as sent but
  // not as taken.
  struct Case {
    const char* name;
    std::string uid;
    bool offline;
    const char* serviceStatus;  // "" answers normally
    std::size_t sent;
    bool taken;              // the service took the report
    const char* storedUser;  // nullptr: nothing stored
  };
  const Case cases[] = {
      // Taken, and kept as well: it goes up as the account's at login.
      {"logged out", "", false, "", 1, true, "0"},
      {"refused with 500", "77", false, "500", 1, false, "77"},
      {"offline", "", true, "", 0, false, "0"},
      {"logged in", "78", false, "", 1, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared first because a row without a uid does not log in by itself: "offline" follows a row
    // that ran as "77" and would otherwise keep that account.
    LoginState::setProvider(nullptr);
    if (!c.uid.empty()) logIn(c.uid);
    setSwitch("reading_report_status", c.serviceStatus);
    ASSERT_TRUE(service->get(DemoRole::Api, "/test/reader_requests/clear").ok());
    NetworkMonitor::shared().setStatus(c.offline ? NetworkStatus::NotReachable : NetworkStatus::ReachableViaWiFi);
    refreshed.clear();
    // The store is not emptied between rows, so each row is measured against its own starting
    // count, and the newest record is the last one.
    const std::size_t storedBefore = storedReports().size();

    auto reader = openAndShow();
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitForNoOverlay());
    // Taken while the reader is open, since the reader is released before the report and the
    // stored record are compared with it.
    const Json record = reader->recentReadInfo();
    const int seen = record.value("readNum", -1);
    EXPECT_EQ(record.contains("userId"), !c.uid.empty());
    EXPECT_EQ(record.value("loginStatus", -1), c.uid.empty() ? 0 : 1);
    EXPECT_EQ(record.value("type", ""), "flash");
    ASSERT_TRUE(leave(reader));
    reader.reset();

    if (c.sent) {
      ASSERT_TRUE(waitForReports(c.sent));
      // No page turned: the page is still held as the opening's index.
      EXPECT_EQ(reports().front()["fields"], expectedFields(c.uid, "100101", seen, 0));
    }
    const std::size_t storedAfter = storedBefore + (c.storedUser ? 1 : 0);
    // A taken report must also announce its refresh; for the other rows the store alone ends the
    // wait.
    ASSERT_TRUE(waitFor([&] { return storedReports().size() == storedAfter && (!c.taken || !refreshed.empty()); }));
    if (c.storedUser) {
      const Json stored = storedReports().back();
      EXPECT_EQ(stored["userId"], c.storedUser);
      EXPECT_EQ(stored["chapterId"], "100101");
      EXPECT_EQ(stored["comicId"], "1001");
      EXPECT_EQ(stored["readNum"], seen);
      EXPECT_EQ(stored["lastReadNum"], 0);
      if (!c.taken) {
        EXPECT_TRUE(refreshed.empty()) << "a report not taken refreshes nothing";
      }
    }
    if (!c.sent) {
      // Back online the library uploads its batch; the reader sends nothing.
      NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
      // Waiting for the library's upload to finish gives a wrongly repeated report time to show up
      // before the list is checked to be empty.
      ASSERT_TRUE(waitFor([] { return !BookshelfManager::sharedManager()->isUploadingRecentReads(); }));
      EXPECT_TRUE(reports().empty()) << "the reader does not send it again";
    }
    closeEverything();
    resetNavigation();
  }
  setSwitch("reading_report_status", "");
}

TEST_F(ReadingReportTest, AChapterChangeReportsTheFinishedChapterAndLeavingTheNewOne) {
  Json chapters = Json::array();
  for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
           {"100101", "第1话 出发"}, {"100102", "第2话 废弃港口"}, {"100103", "第3话 风暴"}}) {
    // The chapter list goes in with the opening properties and gives each chapter its description
    // URL, from which the reader can go on to 100102.
    chapters.push_back({{"chapter_id", id}, {"chapter_name_q", name}, {"JsonUrl", descriptionUrl("1001", id)}});
  }
  auto reader = openAndShow(props({{"pageNo", 9}, {"chapterArray", chapters}}));
  ASSERT_TRUE(reader);
  reader->cartoonPlayView()->moveNext();  // page 10
  ASSERT_TRUE(waitFor([&] {
    return !reader->cartoonPlayView()->isLoading() && !reader->cartoonPlayView()->isDecodingPage();
  }));
  // Must be read between the two turns: page 10 is settled by now, and the next moveNext leaves
  // this chapter.
  const int seen = static_cast<int>(reader->cartoonPlayView()->readPageDic().size());
  reader->cartoonPlayView()->moveNext();  // past the end: the next chapter
  ASSERT_TRUE(waitForReports(1));
  EXPECT_EQ(reports().front()["fields"], expectedFields("", "100101", seen, 10));
  EXPECT_EQ(reader->chapterId(), "100102");
  EXPECT_EQ(reader->myTitleName()->text(), "第2话 废弃港口");
  // Waits for the new chapter's first image, so that the count and page read next belong to
  // 100102.
  ASSERT_TRUE(waitFor([&] { return reader->cartoonPlayView()->currtImage() && !reader->cartoonPlayView()->isLoading(); }));
  const int seenInNew = static_cast<int>(reader->cartoonPlayView()->readPageDic().size());
  const int pageInNew = reader->currtPage();

  ASSERT_TRUE(leave(reader));
  ASSERT_TRUE(waitForReports(2));
  // Index 0 is still the finished chapter's report; leaving adds the second one behind it.
  EXPECT_EQ(reports()[1]["fields"], expectedFields("", "100102", seenInNew, pageInNew));
  EXPECT_EQ(pageInNew, 1) << "the new chapter starts at its first page";
}

}  // namespace
