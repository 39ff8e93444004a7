/*
 * Drives the analytics client by its log file alone, against a demo service over HTTP, and through
 * its feedback screen. Service-backed tests act through the client or through admin form posts,
 * then run the virtual clock until a callback, a notification or the service's admin listing shows
 * the result. The client is one process-wide instance, so these tests depend on the fixture
 * resetting it around each test, and its start has to come after that reset. Callbacks write into
 * locals by reference, which is why the helpers wait inside the same frame that owns those locals.
 */
#include <memory>

#include "DemoServiceTest.h"
#include "ServicesTestSupport.h"
#include "foundation/NSNotificationCenter.h"
#include "net/HttpRequest.h"
#include "UIDriver.h"
#include "services/FeedbackViewController.h"
#include "ui/UIWindow.h"

namespace {
class AnalyticsTest : public ServicesTest {};

TEST_F(AnalyticsTest, EventsTimedEventsAndPagesAreLoggedAsJsonLines) {
  setSettings({{"KLAnalyticsHost", ""}});  // logging only
  auto& analytics = Analytics::sharedInstance();
  analytics.startWithAppkey("0123456789abcdef01234567", 0, "Local");
  analytics.event("Click_Share");
  analytics.event("Click_Share", "进入分享");
  // Both spans open before the single 2.5 second advance and close after it, so the event and the
  // page overlap and each has to keep its own start time.
  analytics.beginEvent("Reading");
  analytics.beginLogPageView("SummaryViewController");
  clock.advance(2.5);
  analytics.endEvent("Reading");
  analytics.endLogPageView("SummaryViewController");
  analytics.endEvent("NeverBegun");        // ignored
  analytics.endLogPageView("NeverShown");  // ignored

  // Five lines are expected: the start, two clicks, the finished event and the finished page.
  // Beginning a span writes nothing by itself, and an end without a matching begin adds no line.
  const auto lines = readJsonLines(Analytics::logPath());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0]["type"], "start");
  EXPECT_EQ(lines[0]["channel"], "Local");
  EXPECT_EQ(lines[1]["id"], "Click_Share");
  // An event logged without a label leaves the key out entirely instead of storing an empty
  // string.
  EXPECT_FALSE(lines[1].contains("label"));
  EXPECT_EQ(lines[2]["label"], "进入分享");
  EXPECT_EQ(lines[3]["id"], "Reading");
  EXPECT_DOUBLE_EQ(lines[3]["duration"].get<double>(), 2.5);
  EXPECT_EQ(lines[4]["type"], "page");
  EXPECT_EQ(lines[4]["page"], "SummaryViewController");
  EXPECT_DOUBLE_EQ(lines[4]["duration"].get<double>(), 2.5);
}

// Talks to the demo service with the client's own HTTP stack.
class AnalyticsServiceTest : public DemoServiceTest<AnalyticsTest, true> {
 protected:
  // The base SetUp decides whether there is a service, so it has to run first. When it leaves the
  // pointer null, the client is not started either.
  void SetUp() override {
    DemoServiceTest::SetUp();
    if (!service) return;
    Analytics::sharedInstance().startWithAppkey("0123456789abcdef01234567", 0, "Local");
  }
  // A form POST to the analytics role, waited for.
  void adminPost(const std::string& path, const HttpHeaders& fields) {
    // The request goes to the admin side directly and bypasses the analytics client, so it can
    // change what the service will answer next without touching the client's state.
    auto request = HttpRequest::requestWithURL(service->url(DemoRole::Analytics, path));
    for (const auto& [name, value] : fields) request->addPostValue(name, value);
    bool finished = false;
    // Success and failure both end the wait. A failed post therefore does not stop here; it shows
    // up in the caller's later expectations.
    request->setCompletionBlock([&](const std::shared_ptr<HttpRequest>&) { finished = true; });
    request->setFailedBlock([&](const std::shared_ptr<HttpRequest>&) { finished = true; });
    request->startAsynchronous();
    // Waiting here keeps the captured flag alive while the request runs. A failed ASSERT leaves
    // only this helper, not the test that called it.
    ASSERT_TRUE(clock.runUntil([&] { return finished; }));
  }
  // A null value means that no answer has come yet, so the wait ends with the first non-null one.
  // EXPECT is used because ASSERT cannot appear in a function that returns a value; after a
  // timeout the caller gets null.
  Json checkUpdateNow() {
    Json answer;
    Analytics::sharedInstance().checkUpdate([&](const Json& a) { answer = a; });
    EXPECT_TRUE(clock.runUntil([&] { return !answer.is_null(); }));
    return answer;
  }
  // Runs one reply check; the new replies of its notification.
  Json checkRepliesNow() {
    // Starts as null, which differs from an empty array: a check that finds nothing new still
    // delivers an array and so ends the wait.
    Json replies;
    // The observer is added before the check begins, so the notification cannot be posted before
    // anyone listens.
    auto token = NSNotificationCenter::defaultCenter().addObserver(
        AnalyticsFeedbackCheckFinishedNotification,
        [&](const NSNotification& n) { replies = n.userInfo[AnalyticsNewRepliesKey]; });
    Analytics::sharedInstance().checkFeedbackReplies("");
    EXPECT_TRUE(clock.runUntil([&] { return !replies.is_null(); }));
    return replies;
  }
};

TEST_F(AnalyticsServiceTest, VersionCheckAnswersUpdateOnlyForANewerVersion) {
  // Nothing has been published at the service yet, so this first check covers the answer without
  // an update.
  Json answer = checkUpdateNow();
  EXPECT_EQ(answer["update"], false);

  // In plain text order 3.10.0 sorts below 3.9, while by numeric parts it is newer.
  adminPost("/admin/version", {{"version", "3.10.0"}, {"update_log", "新功能"}, {"path", "http://example.test/get"}});
  answer = checkUpdateNow();
  EXPECT_EQ(answer["update"], true);
  EXPECT_EQ(answer["version"], "3.10.0");
  EXPECT_EQ(answer["update_log"], "新功能");
  EXPECT_EQ(answer["path"], "http://example.test/get");
}

TEST_F(AnalyticsServiceTest, EventsArePostedToTheAnalyticsHost) {
  Analytics::sharedInstance().event("Click_Share", "分享到微信");
  Analytics::sharedInstance().event("PlazaSearch");
  bool seen = false;
  // Each poll fetches the service's event list anew. A failed fetch returns false and is simply
  // tried again, so only running out of time fails the test.
  ASSERT_TRUE(clock.runUntil([&] {
    auto reply = service->get(DemoRole::Analytics, "/admin/events");
    if (!reply.ok()) return false;
    const Json events = Json::parse(reply->body)["events"];
    seen = events.size() >= 3;  // start, and the two events
    return seen;
  }));
  // The list parsed inside the predicate is gone by now, so it is fetched once more. Index 0 holds
  // the start event, which puts the two events sent here at 1 and 2 in sending order.
  const Json events = Json::parse(service->get(DemoRole::Analytics, "/admin/events")->body)["events"];
  EXPECT_EQ(events[1]["id"], "Click_Share");
  EXPECT_EQ(events[1]["label"], "分享到微信");
  EXPECT_EQ(events[1]["appkey"], "0123456789abcdef01234567");
  EXPECT_EQ(events[2]["id"], "PlazaSearch");
}

TEST_F(AnalyticsServiceTest, FeedbackRepliesArriveOnceEachThroughTheNotification) {
  auto& analytics = Analytics::sharedInstance();
  EXPECT_TRUE(checkRepliesNow().empty());

  // An empty optional means the callback has not run, which a plain bool could not tell apart from
  // a reported failure.
  std::optional<bool> posted;
  analytics.postFeedback("阅读器翻页卡顿", [&](bool ok) { posted = ok; });
  ASSERT_TRUE(clock.runUntil([&] { return posted.has_value(); }));
  EXPECT_TRUE(*posted);

  Json replies = checkRepliesNow();
  ASSERT_EQ(replies.size(), 1u);  // the service's thank-you
  EXPECT_FALSE(replies[0]["content"].get<std::string>().empty());
  EXPECT_TRUE(checkRepliesNow().empty()) << "a reply is announced only once";

  // The device id selects the thread that the reply joins, so it must be the client's own id for
  // the next check to find it.
  adminPost("/admin/feedback/reply", {{"device_id", analytics.deviceId()}, {"content", "已修复"}});
  replies = checkRepliesNow();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["content"], "已修复");
  // Each check reports just the new replies, while this list accumulates: the thank-you and the
  // admin's reply make two.
  EXPECT_EQ(analytics.knownReplies().size(), 2u);
}

TEST_F(AnalyticsServiceTest, FeedbackScreenShowsTheWholeThreadInOrderAgainWhenReopenedInANewRun) {
  auto& analytics = Analytics::sharedInstance();
  auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  // The presentation is finished before the controller is read. The cast gives null for a
  // different kind of screen as well as for none, so callers assert on the result before using it.
  auto open = [&] {
    analytics.showFeedback(root, "");
    UIDriver::finishAnimations();
    return std::dynamic_pointer_cast<FeedbackViewController>(root->presentedViewController());
  };
  // Closes through the button as a user would, then requires that the root presents nothing, so
  // that the next open starts from a clean state.
  auto close = [&](const std::shared_ptr<FeedbackViewController>& screen) {
    UIDriver::tap(screen->closeButton());
    UIDriver::finishAnimations();
    ASSERT_EQ(root->presentedViewController(), nullptr);
  };
  // How many of this device's messages the service holds.
  auto atService = [&] {
    auto reply = service->get(DemoRole::Analytics, "/admin/feedback");
    // A failed fetch and a device without a thread both count as zero messages.
    if (!reply.ok()) return std::size_t{0};
    const Json threads = Json::parse(reply->body)["threads"];
    return threads.contains(analytics.deviceId()) ? threads[analytics.deviceId()].size() : std::size_t{0};
  };
  // Types into the field through the keyboard and taps send.
  auto say = [&](const std::shared_ptr<FeedbackViewController>& screen, const std::string& text) {
    // Taken before sending, because the wait below is for growth by two, whatever the thread
    // already held.
    const std::size_t before = atService();
    UIDriver::tap(screen->textField());
    ASSERT_TRUE(UIDriver::typeText(text));
    UIDriver::tap(screen->sendButton());
    ASSERT_TRUE(clock.runUntil([&] { return atService() >= before + 2; }));  // the message and its thank-you
  };

  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->threadTexts().empty());
  // Ready to type: the field is first responder and shows above the keyboard.
  UIDriver::finishAnimations();
  ASSERT_TRUE(screen->textField()->isFirstResponder());
  // Converting to a null view gives window coordinates. The window starts at the origin and is 480
  // high, so 480 minus the keyboard height is the keyboard's top edge. The field must end at or
  // above that edge and start below the bar.
  const CGRect field = screen->textField()->convertRectToView(screen->textField()->bounds(), nullptr);
  EXPECT_LE(CGRectGetMaxY(field), 480 - UIKeyboard::kPortraitHeight);
  EXPECT_GT(CGRectGetMinY(field), FeedbackViewController::kBarHeight);

  say(screen, "阅读器翻页卡顿");
  // The service already holds its thank-you at this point, because the send helper waited for it.
  // The screen still shows one line, since replies reach it only with a reply check.
  EXPECT_EQ(screen->threadTexts(), std::vector<std::string>{"我：阅读器翻页卡顿"}) << "shown as soon as it is sent";
  const Json thanks = checkRepliesNow();
  ASSERT_EQ(thanks.size(), 1u);
  // The text is taken from the delivered reply, so the test does not depend on the service's
  // wording.
  const std::string thankYou = "回复：" + thanks[0]["content"].get<std::string>();
  adminPost("/admin/feedback/reply", {{"device_id", analytics.deviceId()}, {"content", "已修复"}});
  ASSERT_EQ(checkRepliesNow().size(), 1u);
  const std::vector<std::string> first = {"我：阅读器翻页卡顿", thankYou, "回复：已修复"};
  EXPECT_EQ(screen->threadTexts(), first);
  close(screen);

  // Reopened in the same run, then in a new run (the client's memory gone).
  screen = open();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->threadTexts(), first);
  close(screen);
  // Resetting drops what the client holds in memory, so the thread shown afterwards must come from
  // somewhere that outlives it. The client has to be started again before it is used.
  analytics.resetForTesting();
  analytics.startWithAppkey("0123456789abcdef01234567", 0, "Local");
  screen = open();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->threadTexts(), first);
  say(screen, "谢谢");
  // One new reply, not three: the two announced before the reset must still count as known.
  ASSERT_EQ(checkRepliesNow().size(), 1u);
  auto all = first;
  all.push_back("我：谢谢");
  all.push_back(thankYou);
  EXPECT_EQ(screen->threadTexts(), all);
  close(screen);
}

TEST_F(AnalyticsTest, FeedbackScreenPostsTheClosedNotificationWhenItCloses) {
  auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  // A counter instead of a flag, so that a notification posted twice would show as 2.
  int closed = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver(AnalyticsFeedbackViewClosedNotification,
                                                                 [&](const NSNotification&) { ++closed; });
  Analytics::sharedInstance().showFeedback(root, "0123456789abcdef01234567");
  clock.advance(1);
  auto feedback = std::dynamic_pointer_cast<FeedbackViewController>(root->presentedViewController());
  ASSERT_NE(feedback, nullptr);
  // Opening the screen must not post the notification; only the close that follows may raise the
  // count.
  EXPECT_EQ(closed, 0);
  feedback->close();
  clock.advance(1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}
}  // namespace
