// The start sequence and the work of activations, against the demo
// service: the start-up reports and their failures, the device token, the
// version migration, the feedback poll, the update alert and the archive
// scan.

#include <gtest/gtest.h>

#include <algorithm>

#include "../library/import/ImportTestSupport.h"
#include "QuoralSDK/QKConfig.h"
#include "ShellTestSupport.h"
#include "common/ThemeManager.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "library/shelf/LocalBookManager.h"
#include "services/MessagingShare.h"
#include "services/PushService.h"
#include "ui/UIWindow.h"

namespace {

// Adds a login, a version override and shortcut access to the shared context on top of ShellTest.
// Tests of what a start sends call launch(); the others drive the context directly, so that only
// the one piece of work they check takes place.
class StartSequenceTest : public ShellTest {
 protected:
  std::shared_ptr<AppContext> context() const { return AppContext::sharedContext(); }
  // Makes the context's login valid for `uid` and says so as a login does.
  void logInAs(const std::string& uid) {
    // The user, token and expiry date are set before the notification is posted, so an observer
    // that reads the login on hearing of it finds the new uid. The expiry lies an hour ahead to
    // keep the login valid.
    auto dravo = context()->koludravo();
    dravo->setUserID(uid);
    dravo->setAccessToken("token-" + uid);
    dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
    NSNotificationCenter::defaultCenter().postNotificationName(UserLoginNotificationKey);
  }
  void useBundleVersion(const std::string& version) {
    // Starts from the service's own settings because setSettingsOverrides replaces the whole set.
    // Passing CFBundleVersion alone would drop the entries that point the client at the demo
    // service.
    Json overrides = service->settings();
    overrides["CFBundleVersion"] = version;
    NSBundle::mainBundle().setSettingsOverrides(overrides);
  }
};

TEST_F(StartSequenceTest, StartReportsCarryTheirFieldsAndALaunchDoesNotWaitForThem) {
  // Every answer held: the root screen shows all the same.
  setSwitch("shell_hold", "1");
  // The hold has to be in place before this call, since the launch itself sends the reports. The
  // service records a request while its answer is still held, which is why the waits below can
  // succeed before the hold is lifted.
  launch();
  EXPECT_EQ(selectedChannel(), 2);
  EXPECT_TRUE(delegate->window()->isKeyWindow());
  ASSERT_TRUE(waitForRequests("/qz/registe_credit_add", 1));
  ASSERT_TRUE(waitForRequests("/index.php/phclient/setPhclientAmount", 1));
  setSwitch("shell_hold", "");

  const Json credit = requestsTo("/qz/registe_credit_add")[0];
  // Whole vectors are compared, so a field that is added, dropped or moved fails the test, not
  // only a wrong value.
  EXPECT_EQ(formNames(credit), (std::vector<std::string>{"uid", "phone_mark", "source", "uuid", "app_version"}));
  // A logged-out user is sent as "0" here, while the device token upload sends an empty
  // kolu_user_id for the same state.
  EXPECT_EQ(formField(credit, "uid"), "0");
  EXPECT_EQ(formField(credit, "uuid"), formField(credit, "phone_mark"));
  EXPECT_EQ(formField(credit, "source"), "appiphone");
  EXPECT_EQ(formField(credit, "app_version"), NSBundle::mainBundle().bundleVersion());
  const Json active = requestsTo("/index.php/phclient/setPhclientAmount")[0];
  EXPECT_EQ(formNames(active), (std::vector<std::string>{"uid", "phone_mark", "type", "tabs", "source"}));
  EXPECT_EQ(formField(active, "type"), "phclient");
  EXPECT_EQ(formField(active, "tabs"), "2");
  // Logged out: no points request.
  EXPECT_TRUE(requestsTo("/index.php/phclient/credit").empty());

  // The answers mark the credit and the first activation as done.
  ASSERT_TRUE(clock.runUntil([] {
    auto& d = NSUserDefaults::standardUserDefaults();
    // The two marks are read differently: the credit flag must be true, while for the first
    // activation the presence of its key is enough. Both are polled together because they belong
    // to separate requests whose answers may land in either order.
    return d.boolForKey(AppLoginToGetCreditsKey) && d.hasKey(SoftFirstActiveKey);
  }));
  EXPECT_EQ(BottomStatusBar::shared()->text(), "安装成功，获得10积分");
  // The first-run rating prompt comes 600 s after the start.
  UIDriver::wait(599);
  // The delay is pinned from both sides: nothing after 599 s, the prompt after one second more.
  // Type 0 is the first-run prompt; the prompt after an upgrade is type 1.
  EXPECT_TRUE(AwardStarViewController::displayedTypes().empty());
  UIDriver::wait(1);
  EXPECT_EQ(AwardStarViewController::displayedTypes(), std::vector<int>{0});
}

TEST_F(StartSequenceTest, InstallCreditRetriesEvery30SecondsWhileTheServiceFailsAndStopsAfterAnAnswer) {
  setSwitch("shell_status", "503");
  launch();
  ASSERT_TRUE(waitForRequests("/qz/registe_credit_add", 1));
  // A request that has reached the service is not yet a failure that the client has handled.
  // Moving the clock before the retry is pending would start the 30 s count late and make the 29.9
  // s check meaningless.
  ASSERT_TRUE(clock.runUntil([&] { return context()->isCreditRetryPending(); }));
  UIDriver::wait(29.9);
  EXPECT_EQ(requestsTo("/qz/registe_credit_add").size(), 1u);
  UIDriver::wait(0.1);
  // 29.9 s plus 0.1 s reaches the 30 s mark, and only then is the second request due.
  ASSERT_TRUE(waitForRequests("/qz/registe_credit_add", 2));
  ASSERT_TRUE(clock.runUntil([&] { return context()->isCreditRetryPending(); }));
  // An error page is no answer: the first activation is not marked as sent.
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().hasKey(SoftFirstActiveKey));

  // The service answers (refusing the credit): no retry after an answer.
  setSwitch("shell_status", "");
  // Both switches change while the second retry is still pending, so the third request is the
  // first to get a proper answer.
  setSwitch("credit_code", "0");
  UIDriver::wait(30);
  ASSERT_TRUE(waitForRequests("/qz/registe_credit_add", 3));
  settle();
  EXPECT_FALSE(context()->isCreditRetryPending());
  // An answer and a granted credit are separate things: a refusal ends the retries but leaves the
  // credit flag unset.
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(AppLoginToGetCreditsKey));
  // 120 s would hold four more retry periods. The settle() after it gives any request sent in that
  // time a chance to arrive, so a count of 3 means that none was sent.
  UIDriver::wait(120);
  settle();
  EXPECT_EQ(requestsTo("/qz/registe_credit_add").size(), 3u);
}

TEST_F(StartSequenceTest, DeviceTokenGoesOnceAndAgainAfterALoginByAnotherUser) {
  launch();
  ASSERT_TRUE(waitForRequests("/apis/client/saveDeviceToken", 1));
  // Waits until the client has stored the token, not just until the upload arrived. The repeated
  // callback below would otherwise race with the answer to the first upload.
  ASSERT_TRUE(clock.runUntil([] { return NSUserDefaults::standardUserDefaults().hasKey(AppDelegate::kDeviceTokenKey); }));
  const Json first = requestsTo("/apis/client/saveDeviceToken")[0];
  EXPECT_EQ(formNames(first), (std::vector<std::string>{"phone_mark", "source", "kolu_user_id", "app_devicetonken"}));
  EXPECT_EQ(formField(first, "kolu_user_id"), "");
  const std::string token = formField(first, "app_devicetonken");
  EXPECT_EQ(token, AppDelegate::deviceTokenText(PushService::deviceToken()));
  // 71 characters are 32 bytes as 64 hex digits, in 8 groups of four bytes with 7 spaces between
  // them.
  EXPECT_EQ(token.size(), 71u);

  // A second token callback sends nothing.
  UIApplication::sharedApplication()->deliverDeviceToken(PushService::deviceToken());
  settle();
  EXPECT_EQ(requestsTo("/apis/client/saveDeviceToken").size(), 1u);

  // Each step gives the total number of uploads and not the increase. The launch made the first
  // one, so user 2001 brings it to 2, the same user again leaves it at 2, and user 2002 brings it
  // to 3.
  struct Step {
    std::string uid;
    std::size_t uploads;  // total after the login
  };
  for (const Step& step : {Step{"2001", 2}, Step{"2001", 2}, Step{"2002", 3}}) {
    logInAs(step.uid);
    settle();
    ASSERT_EQ(requestsTo("/apis/client/saveDeviceToken").size(), step.uploads) << step.uid;
    // Requests are listed oldest first, so back() is the newest. In the repeated 2001 step it is
    // still the upload of the step before, which carries the same user.
    EXPECT_EQ(formField(requestsTo("/apis/client/saveDeviceToken").back(), "kolu_user_id"),
              step.uid == "2001" ? "2001" : "2002");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey(AppDelegate::kUserIdKey).value_or(""), step.uid);
  }
  EXPECT_EQ(formField(requestsTo("/apis/client/saveDeviceToken").back(), "kolu_user_id"), "2002");
  EXPECT_EQ(formField(requestsTo("/apis/client/saveDeviceToken").back(), "app_devicetonken"), token);
}

TEST_F(StartSequenceTest, DeviceTokenTextIsLowercaseHexInGroupsOfFourBytes) {
  // The cases cover no bytes, less than one group, and two full groups with a remainder. Nine
  // bytes give "00010203 04050607 08": spaces stand between groups only, with none at the end.
  EXPECT_EQ(AppDelegate::deviceTokenText({}), "");
  EXPECT_EQ(AppDelegate::deviceTokenText({0xAB, 0x01, 0xFF}), "ab01ff");
  EXPECT_EQ(AppDelegate::deviceTokenText({0, 1, 2, 3, 4, 5, 6, 7, 8}), "00010203 04050607 08");
}

TEST_F(StartSequenceTest, VersionMigrationByCase) {
  // The fields down to analyticsRecord set up a case and the rest are what must hold afterwards.
  // An empty `stored` means that no version key exists, which is how a first run looks.
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::string version;
    bool analyticsRecord;
    // expected
    bool night;
    bool skinHint;
    bool counterReset;
  };
  // The counter is reset where the stored version is absent or differs from the bundle's, and kept
  // where they match. The night theme and the skin hint are expected for the step from 1.1.0 to
  // 1.2.0 alone, not for a fresh 1.2.0 or a second start of it.
  const Case cases[] = {
      {"first run", std::nullopt, "3.2.0", false, false, false, true},
      {"first run of 1.2.0 without a record", std::nullopt, "1.2.0", false, false, false, true},
      {"upgrade to 1.2.0", std::string("1.1.0"), "1.2.0", true, true, true, true},
      {"same version", std::string("3.2.0"), "3.2.0", true, false, false, false},
      {"same 1.2.0 again", std::string("1.2.0"), "1.2.0", true, false, false, false},
  };
  for (const auto& c : cases) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    // The cases share one set of defaults. Without this, the 3.2.0 that the first case stores
    // would still be there for the second, which would then no longer be a first run.
    for (const char* key : {AppInnerVersionKey, AppNewSkinCountKey, AwardStarControlKey, AnalyticsDeviceRecordKey})
      defaults.removeObjectForKey(key);
    // The upgrade case leaves the night theme on, so each case must start again from day.
    ThemeManager::sharedInstance().setThemeStyle(ThemeManager::Day);
    if (c.stored) defaults.setString(*c.stored, AppInnerVersionKey);
    if (c.analyticsRecord) defaults.setString("A-RECORD", AnalyticsDeviceRecordKey);
    // The credit flag and the counter below start at values that a reset would change, so "reset"
    // and "left alone" give different results.
    defaults.setBool(true, AppLoginToGetCreditsKey);
    QKConfig::setIntegerValue(kNeverPromptAgain, BaseCounterKey);
    useBundleVersion(c.version);

    context()->processVersionUpdate();
    EXPECT_EQ(!ThemeManager::sharedInstance().isDayTheme(), c.night) << c.name;
    EXPECT_EQ(defaults.integerForKey(AppNewSkinCountKey), c.skinHint ? 1 : 0) << c.name;
    EXPECT_EQ(defaults.hasKey(AwardStarControlKey), c.skinHint) << c.name;
    EXPECT_EQ(QKConfig::readIntegerWithKey(BaseCounterKey, -1), c.counterReset ? 0 : kNeverPromptAgain) << c.name;
    // The credit flag shares the counter's fate: false where the counter went to 0, still true
    // where the version was the same.
    EXPECT_EQ(defaults.boolForKey(AppLoginToGetCreditsKey), !c.counterReset) << c.name;
    EXPECT_EQ(defaults.stringForKey(AppInnerVersionKey).value_or(""), c.version) << c.name;
  }
}

TEST_F(StartSequenceTest, AfterAnUpgradeFiveVisitedScreensOnceTheHintWasSeenShowTheUpdatePrompt) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // Without a window the prompt cannot show: the five visits are kept for it.
  defaults.setJson(Json::object(), AwardStarControlKey);
  // A count of 0 means that the hint has been seen. The migration sets it to 1, and visits do not
  // count until it has gone back to 0.
  defaults.setInteger(0, AppNewSkinCountKey);
  for (const char* key : {AwardStarBookStoreKey, AwardStarDravoBoutiqueKey, AwardStarBookShelfKey,
                          AwardStarSummaryViewKey, AwardStarReadComicKey}) {
    context()->processawardStarByKey(key);
  }
  EXPECT_TRUE(AwardStarViewController::displayedTypes().empty());
  // All five screens stay recorded although nothing was shown. The record is dropped when the
  // prompt appears, not when the fifth visit is made.
  EXPECT_EQ(defaults.jsonForKey(AwardStarControlKey).size(), 5u);

  auto window = UIWindow::create(UIScreen::mainScreen().bounds());
  window->makeKeyAndVisible();
  // Empties the record that the first half left with five entries, so that the visits below are
  // counted from none.
  defaults.setJson(Json::object(), AwardStarControlKey);
  defaults.setInteger(1, AppNewSkinCountKey);
  context()->processawardStarByKey(AwardStarBookStoreKey);  // hint not seen: not counted
  EXPECT_TRUE(defaults.jsonForKey(AwardStarControlKey).empty());
  defaults.setInteger(0, AppNewSkinCountKey);
  // Five calls but four different screens: the book store comes twice and is recorded once. The
  // count therefore stops at 4, and the reading screen below is the fifth.
  for (const char* key : {AwardStarBookStoreKey, AwardStarBookStoreKey, AwardStarDravoBoutiqueKey,
                          AwardStarBookShelfKey, AwardStarSummaryViewKey}) {
    context()->processawardStarByKey(key);
  }
  EXPECT_EQ(defaults.jsonForKey(AwardStarControlKey).size(), 4u);
  EXPECT_TRUE(AwardStarViewController::displayedTypes().empty());
  context()->processawardStarByKey(AwardStarReadComicKey);
  EXPECT_EQ(AwardStarViewController::displayedTypes(), std::vector<int>{1});
  EXPECT_EQ(AwardStarViewController::current()->view()->superview(), window);
  EXPECT_FALSE(defaults.hasKey(AwardStarControlKey));
}

TEST_F(StartSequenceTest, AnUpdatePromptDueAtLaunchShowsOnceTheWindowExists) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // With the stored version equal to the bundle's, the launch takes the "same version" path of the
  // migration, which leaves the visit record prepared here as it is.
  defaults.setString(NSBundle::mainBundle().bundleVersion(), AppInnerVersionKey);  // no migration
  Json visited = Json::object();
  for (const char* key : {AwardStarBookStoreKey, AwardStarDravoBoutiqueKey, AwardStarBookShelfKey,
                          AwardStarSummaryViewKey, AwardStarReadComicKey})
    visited[key] = true;
  defaults.setJson(visited, AwardStarControlKey);
  launch();
  // Runs the work that the launch left queued before the prompt is looked for.
  clock.drain();
  EXPECT_EQ(AwardStarViewController::displayedTypes(), std::vector<int>{1});
  auto overlay = AwardStarViewController::current();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->view()->superview(), delegate->window());
  EXPECT_FALSE(defaults.hasKey(AwardStarControlKey));
  // The visits stood in for the first-run prompt: none comes 600 s later.
  UIDriver::wait(AppContext::kGradePromptDelay + 1);
  // The list grows with each prompt shown, so a first-run prompt would appear here as a 0 after
  // the 1.
  EXPECT_EQ(AwardStarViewController::displayedTypes(), std::vector<int>{1});
}

TEST_F(StartSequenceTest, UsageTimeRatingAlertComesAfterBaseCounterMinutesAndDoublesItsWait) {
  auto window = UIWindow::create(UIScreen::mainScreen().bounds());
  window->makeKeyAndVisible();
  // A context of its own, not the shared one, so its timer and its count of seconds start fresh.
  auto subject = AppContext::create();
  // Both parts are needed: rateAlert() is null once an alert has been answered, as the check after
  // the loop shows.
  auto alertShown = [&] {
    auto alert = subject->rateAlert();
    return alert && alert->isVisible();
  };
  // A failed ASSERT inside the lambda leaves only the lambda, not the test. The alert is dismissed
  // without animation through the context's own pointer, so the answer goes to the rating alert
  // and no other.
  auto pressRateButton = [&](int index) {
    ASSERT_TRUE(alertShown());
    subject->rateAlert()->dismissWithClickedButtonIndex(index, false);
    UIDriver::finishAnimations();
  };
  QKConfig::setIntegerValue(1, BaseCounterKey);  // raised to the least wait, 3 minutes
  subject->scheduledTimeCounter();
  // A second timer would count the time twice, and the counter check in the loop below would then
  // see too many seconds.
  subject->scheduledTimeCounter();  // starts once only
  clock.drain();                    // the first tick comes at once
  EXPECT_EQ(subject->timeCounter(), 0);
  EXPECT_EQ(QKConfig::readIntegerWithKey(BaseCounterKey, -1), 3);

  // 3, then 6, then 12 minutes of use; "next time" answers keep it going.
  for (const int minutes : {3, 6, 12}) {
    SCOPED_TRACE(minutes);
    UIDriver::wait(minutes * 60 - 1);
    EXPECT_FALSE(alertShown());
    // The timer ticks every 180 s, and one second before the alert the last tick is still missing.
    // For 3 minutes that gives 0 at 179 s, for 6 minutes 180 at 359 s, and for 12 minutes 540 at
    // 719 s.
    EXPECT_EQ(subject->timeCounter(), minutes * 60 - 180);  // seconds counted by whole ticks
    UIDriver::wait(1);
    ASSERT_TRUE(alertShown());
    EXPECT_EQ(subject->timeCounter(), 0);
    EXPECT_FALSE(subject->isRateButtonTapped());
    // The next wait is stored when the alert appears, before it is answered: 3 becomes 6, 6
    // becomes 12 and 12 becomes 24.
    EXPECT_EQ(QKConfig::readIntegerWithKey(BaseCounterKey, -1), minutes * 2);
    pressRateButton(AppContext::kRateNextTimeIndex);
    EXPECT_TRUE(subject->isRateButtonTapped());
  }
  auto alert = subject->rateAlert();
  EXPECT_FALSE(alert);

  // 24 minutes is the longest wait; while an alert waits for its answer no second one comes.
  UIDriver::wait(24 * 60);
  ASSERT_TRUE(alertShown());
  alert = subject->rateAlert();
  EXPECT_EQ(alert->title(), NSLocalizedString("RateMETips"));
  EXPECT_EQ(alert->message(), NSLocalizedString("RateMEText"));
  EXPECT_EQ(alert->buttonTitleAtIndex(0), NSLocalizedString("RateMENoLonger"));
  EXPECT_EQ(alert->buttonTitleAtIndex(1), NSLocalizedString("RateME5Star"));
  EXPECT_EQ(alert->buttonTitleAtIndex(2), NSLocalizedString("RateMENextTime"));
  // Doubling would give 48 here; the stored wait stays at 24.
  EXPECT_EQ(QKConfig::readIntegerWithKey(BaseCounterKey, -1), 24);
  // A full further wait passes with the alert unanswered. The same alert object must still be the
  // only one visible.
  UIDriver::wait(24 * 60);
  EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  EXPECT_EQ(subject->rateAlert(), alert);

  // "Five stars": never again, the timer stops, and the store page that cannot open says so.
  pressRateButton(AppContext::kRate5StarIndex);
  EXPECT_EQ(QKConfig::readIntegerWithKey(BaseCounterKey, -1), kNeverPromptAgain);
  EXPECT_FALSE(subject->isTimeCounterRunning());
  ASSERT_TRUE(UIAlertView::topVisibleAlert());
  EXPECT_EQ(UIAlertView::topVisibleAlert()->message(), NSLocalizedString("RateMeError"));
  UIDriver::pressAlertButton(0);
  // The address counts as opened even though the store page fails. rfind with position 0 tests for
  // a prefix, so "itms-apps:" must stand at the very start.
  EXPECT_NE(std::find_if(UIApplication::sharedApplication()->openedURLs().begin(),
                         UIApplication::sharedApplication()->openedURLs().end(),
                         [](const std::string& url) { return url.rfind("itms-apps:", 0) == 0; }),
            UIApplication::sharedApplication()->openedURLs().end());
  subject->scheduledTimeCounter();
  EXPECT_FALSE(subject->isTimeCounterRunning()) << "stopped for good";
}

TEST_F(StartSequenceTest, UsageTimeRatingStopsAtNeverAgainAndOnNoLonger) {
  auto window = UIWindow::create(UIScreen::mainScreen().bounds());
  window->makeKeyAndVisible();
  // "Never again" stored before: the first tick stops the count.
  QKConfig::setIntegerValue(kNeverPromptAgain, BaseCounterKey);
  auto stopped = AppContext::create();
  stopped->scheduledTimeCounter();
  // Runs the immediate first tick, which is where the stored "never again" is read.
  clock.drain();
  EXPECT_FALSE(stopped->isTimeCounterRunning());

  // "No longer" stores never again and stops the count.
  QKConfig::setIntegerValue(3, BaseCounterKey);
  auto subject = AppContext::create();
  subject->scheduledTimeCounter();
  // 180 s is the 3 minutes stored above and exactly one tick after the first, so the alert is due
  // on this tick.
  UIDriver::wait(180);
  ASSERT_TRUE(subject->rateAlert());
  subject->rateAlert()->dismissWithClickedButtonIndex(AppContext::kRateNoLongerIndex, false);
  EXPECT_EQ(QKConfig::readIntegerWithKey(BaseCounterKey, -1), kNeverPromptAgain);
  EXPECT_FALSE(subject->isTimeCounterRunning());
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

TEST_F(StartSequenceTest, FiveActivationsWithAPendingFeedbackKeepOnePollTimer) {
  NSUserDefaults::standardUserDefaults().setBool(true, FeedBackPendingKey);
  // Other timers may already be scheduled, so the checks below compare with this count instead of
  // a fixed number.
  const std::size_t before = NSRunLoop::main().scheduledTimerCount();
  for (int i = 0; i < 5; ++i) context()->applicationDidBecomeActive();
  // An activation also hands work to the global queue. Waiting for it to finish keeps that work
  // from running on while the timers are counted.
  Dispatch::waitGlobalIdle();
  EXPECT_TRUE(context()->isFeedbackPolling());
  EXPECT_EQ(NSRunLoop::main().scheduledTimerCount(), before + 1);
  // Passing true ends the poll and must take its timer off the run loop as well, so the count
  // returns to `before`.
  context()->loopCheckFeedBack(true);
  EXPECT_FALSE(context()->isFeedbackPolling());
  EXPECT_EQ(NSRunLoop::main().scheduledTimerCount(), before);
  // Without a pending feedback an activation starts no poll.
  NSUserDefaults::standardUserDefaults().setBool(false, FeedBackPendingKey);
  context()->applicationDidBecomeActive();
  Dispatch::waitGlobalIdle();
  EXPECT_FALSE(context()->isFeedbackPolling());
}

TEST_F(StartSequenceTest, UpdateAlertButtonsAndNoCheckWhileItIsOpen) {
  auto window = UIWindow::create(UIScreen::mainScreen().bounds());
  window->makeKeyAndVisible();
  const std::string path = service->url(DemoRole::Web, "/notice/update");
  const Json offer = {{"update", true}, {"version", "3.3.0"}, {"update_log", "新功能"}, {"path", path}};
  // Button 0 refuses further checks, button 1 opens the offered address, and button 2 puts the
  // matter off and is the only one after which the check runs again.
  struct Case {
    int button;
    bool neverAgain;
    bool opened;
    bool checking;
  };
  for (const Case& c : {Case{0, true, false, false}, Case{1, false, true, false}, Case{2, false, false, true}}) {
    // Case 0 leaves this flag true; carried over, it would fail the `neverAgain` expectation of
    // the two cases that follow.
    QKConfig::setBoolValue(false, CheckUpdateNoLongerKey);
    // The list of opened addresses keeps growing over the cases, so each case compares with its
    // size at the start.
    const std::size_t openedBefore = UIApplication::sharedApplication()->openedURLs().size();
    context()->loopCheckAppUpdate();
    ASSERT_TRUE(context()->isUpdateCheckRunning());
    // The offer is handed over directly instead of waiting for the check to fetch one, so each
    // case starts from exactly this answer.
    context()->appUpdate(offer);
    auto alert = context()->updateAlert();
    ASSERT_TRUE(alert && alert->isVisible());
    EXPECT_EQ(alert->title(), NSLocalizedString("HasNewVersion") + "3.3.0");
    EXPECT_EQ(alert->numberOfButtons(), 3);
    EXPECT_EQ(context()->updateOpenUrl(), path);
    EXPECT_FALSE(context()->isUpdateCheckRunning()) << "no check while the alert is open";
    context()->appUpdate(offer);  // a second offer while open adds no alert
    EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    ASSERT_TRUE(UIDriver::pressAlertButton(c.button));
    UIDriver::finishAnimations();
    EXPECT_EQ(QKConfig::readBoolWithKey(CheckUpdateNoLongerKey, false), c.neverAgain) << c.button;
    EXPECT_EQ(UIApplication::sharedApplication()->openedURLs().size() > openedBefore, c.opened) << c.button;
    EXPECT_EQ(context()->isUpdateCheckRunning(), c.checking) << c.button;
    EXPECT_TRUE(context()->isRateButtonTapped());
  }
  // An answer without "update" true is ignored; a path that is no web
  // address is not opened.
  context()->appUpdate({{"update", false}, {"path", path}});
  EXPECT_FALSE(context()->updateAlert());
  const std::size_t openedBefore = UIApplication::sharedApplication()->openedURLs().size();
  context()->appUpdate({{"update", true}, {"version", "9"}, {"path", "file:///etc/passwd"}});
  // The alert still appears for such an offer and its open button can be pressed; the unchanged
  // size below shows that the press opened nothing.
  ASSERT_TRUE(UIDriver::pressAlertButton(1));
  EXPECT_EQ(UIApplication::sharedApplication()->openedURLs().size(), openedBefore);
}

TEST_F(StartSequenceTest, AZipInDocumentsIsImportedAfterAnActivation) {
  const std::string documents = Sandbox::documentsPath();
  ASSERT_TRUE(NSFileManager::defaultManager().createDirectoryAtPath(documents).ok());
  using namespace ImportTestSupport;
  ASSERT_TRUE(writeZip(documents + "/Tale.zip", {{"01.jpg", makeJPEGPage(60, 80, 1)}, {"02.jpg", makeJPEGPage(60, 80, 2)}}));
  context()->applicationDidBecomeActive();
  // The order matters: the scan runs on the global queue and has to finish first, then drain()
  // runs what it passed to the main run loop. Drained the other way round, the book could still be
  // missing.
  Dispatch::waitGlobalIdle();
  clock.drain();
  auto scanned = LocalBookManager::sharedManager().queryAllScanedBooks();
  ASSERT_TRUE(scanned.has_value());
  // Two page images in one archive make one book, not two.
  EXPECT_EQ(scanned->size(), 1u);
}

TEST_F(StartSequenceTest, ShareReportsAndPointsAfterLoginShowTheServicesMessage) {
  launch();
  ASSERT_TRUE(waitForRequests("/qz/registe_credit_add", 1));
  // Lets the answers of the start reports land first. They write to the same status bar whose text
  // is checked further down.
  settle();
  const std::string appId = NSBundle::mainBundle().buildSetting("KLMessagingAppId");
  // Builds the address by which the messaging app returns to the program, with the app id as its
  // scheme. The true result says only that the address was handled; whether a share is credited
  // shows in the requests.
  auto messagingReturn = [&](int code) {
    auto url = NSURL::URLWithString(appId + "://response?errCode=" + std::to_string(code) + "&type=send");
    EXPECT_TRUE(UIApplication::sharedApplication()->handleIncomingURL(*url, "com.example.other"));
  };
  auto share = [&](int scene, int answerCode) {
    // The simulated app takes its answer code from the settings, so the code is set before the
    // share is sent. As in useBundleVersion(), the service's settings are kept underneath.
    Json overrides = service->settings();
    overrides["KLMessagingAnswerCode"] = std::to_string(answerCode);
    NSBundle::mainBundle().setSettingsOverrides(overrides);
    MessagingSendMessageRequest request;
    request.scene = scene;
    request.message = {"星河旅人", "第1话", {}, "http://example.com/comic/1001"};
    EXPECT_TRUE(delegate->sendMessagingShare(request));
    EXPECT_TRUE(delegate->isMessagingSharePending());
    UIDriver::wait(MessagingShare::kAnswerDelay);  // the messaging app answers
    EXPECT_FALSE(delegate->isMessagingSharePending());
  };
  // A return that no share of the program started earns nothing, whatever it says.
  messagingReturn(0);
  settle();
  EXPECT_TRUE(requestsTo("/apis/client/shareTodo").empty());
  // A failed share sends nothing; a share to the timeline reports type 2, to a chat 1.
  share(MessagingSceneSession, -2);
  // The failed chat share before this one leaves no request, so the timeline share is the first
  // that the service records and becomes shares[0].
  share(MessagingSceneTimeline, 0);
  ASSERT_TRUE(waitForRequests("/apis/client/shareTodo", 1));
  EXPECT_TRUE(delegate->shareWithPYQ());
  messagingReturn(0);  // the same answer again is not a second share
  share(MessagingSceneSession, 0);
  ASSERT_TRUE(waitForRequests("/apis/client/shareTodo", 2));
  settle();
  const Json shares = requestsTo("/apis/client/shareTodo");
  // Two successful shares make two requests. The two unrequested returns and the failed share add
  // none, and settle() has given a stray one time to arrive.
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(formNames(shares[0]), (std::vector<std::string>{"phone_mark", "uid", "source", "share_type"}));
  EXPECT_EQ(formField(shares[0], "share_type"), "2");
  EXPECT_EQ(formField(shares[1], "share_type"), "1");
  ASSERT_TRUE(clock.runUntil([] { return BottomStatusBar::shared()->text().find("分享") != std::string::npos; }));

  // Points after a login: shown only while the points notices are on.
  auto dravo = context()->koludravo();
  // The login is set by hand and no notification is posted, so the points request below comes from
  // the direct call to getIntegralAfterLogin().
  dravo->setUserID("2001");
  dravo->setAccessToken("token-2001");
  dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
  context()->getIntegralAfterLogin();
  ASSERT_TRUE(waitForRequests("/index.php/phclient/credit", 1));
  EXPECT_EQ(formField(requestsTo("/index.php/phclient/credit")[0], "uid"), "2001");
  ASSERT_TRUE(clock.runUntil([] { return BottomStatusBar::shared()->text() == "登录成功，获得5积分"; }));
}

}  // namespace
