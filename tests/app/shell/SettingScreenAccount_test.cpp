// The settings screen's account rows through the touch path against the demo
// service: a login from the first row through the authorization page, the
// personal-centre page as the web host receives it, the logout sheet, and
// the feedback row with its pending flag and reply poll.

#include <gtest/gtest.h>

#include "QuoralSDK/QKConfig.h"
#include "SettingTestSupport.h"
#include "common/WebViewController.h"
#include "shell/KoluDravoAuthorizeViewController.h"
#include "shell/UIBGNavigationController.h"
#include "services/FeedbackViewController.h"
#include "ui/UIActionSheet.h"

namespace {

// Walks the account rows of the settings screen by taps and checks each result in three places:
// the table's sections and titles, the shared AppContext, and the requests recorded at the web
// host. The static helpers take a recorded request apart, so a test can compare the escaped path
// and the decoded query separately. Each test opens the settings screen before it taps a row,
// because the row helpers and the section checks work on that open screen.
class SettingAccountTest : public SettingsFlowTest {
 protected:
  // The target as sent, without the query the in-app browser adds.
  static std::string targetPath(const Json& entry) {
    // Without a '?', find gives npos and substr keeps the whole target.
    const std::string target = entry.value("target", "");
    return target.substr(0, target.find('?'));
  }
  static std::string queryValue(const Json& entry, const std::string& name) {
    // The first pair with the name wins. The "<missing>" result keeps an absent parameter apart
    // from one sent with an empty value.
    for (const auto& pair : entry["query"])
      if (pair[0] == name) return pair[1].get<std::string>();
    return "<missing>";
  }
};

TEST_F(SettingAccountTest, ALoginFromTheFirstRowReloadsIntoFiveSectionsAndOpensThePersonalCentre) {
  setSwitch("dravo_authorize_mode", "link");  // the page shows the redirect as a link
  ASSERT_TRUE(openSettings());
  // Logged out there are four sections; the login below must add the fifth without the test
  // reloading the table itself.
  ASSERT_EQ(settings->tableView()->numberOfSections(), 4);

  tapSettingsRow(0, 0);
  auto nav = std::dynamic_pointer_cast<UIBGNavigationController>(delegate->navController()->presentedViewController());
  ASSERT_TRUE(nav);
  auto page = std::dynamic_pointer_cast<KoluDravoAuthorizeViewController>(nav->topViewController());
  ASSERT_TRUE(page);
  // The links exist only once the page has loaded, and front() on an empty list would be
  // undefined, so the wait has to come first.
  ASSERT_TRUE(clock.runUntil([&] { return !page->webView()->linkURLs().empty(); }));
  page->webView()->followLink(page->webView()->linkURLs().front());
  ASSERT_TRUE(clock.runUntil([] { return AppContext::sharedContext()->isUserLogined(); }));
  UIDriver::finishAnimations();

  EXPECT_EQ(settings->tableView()->numberOfSections(), 5);
  EXPECT_EQ(settingsRowTitle(0, 0), NSLocalizedString("PersonalCenter"));
  // Section 4 is the last one, so the table is scrolled to its end before that section's header is
  // asked for.
  scrollToEnd(settings->tableView());
  EXPECT_EQ(settings->tableView()->headerViewForSection(4), settings->logoutBtnVw());

  // The personal-centre page of the user who logged in, at the web host.
  tapSettingsRow(0, 0);
  auto web = presented<WebViewController>();
  ASSERT_TRUE(web);
  ASSERT_TRUE(waitForSettingsRequests("/u/", 1));
  const auto context = AppContext::sharedContext();
  const Json entry = settingsRequestsTo("/u/").back();
  EXPECT_EQ(entry["method"], "GET");
  // An unset id or token puts "?" into the expected path and shows up as a mismatch.
  EXPECT_EQ(entry["path"], "/u/" + context->userID().value_or("?") + "/" + context->userToken().value_or("?"));
  ASSERT_TRUE(clock.runUntil([&] { return !web->webVw()->isLoading(); }));
  EXPECT_EQ(web->webVw()->document().title, "个人中心");
}

TEST_F(SettingAccountTest, ThePersonalCentreAddressEscapesIdAndTokenAsPathSegments) {
  struct Case {
    // uid and token are the raw values, sent is the exact path expected on the wire, and shownUser
    // is the id the page must print after decoding.
    std::string uid, token, sent, shownUser;
  };
  // Each row holds characters that would change the address if sent raw: '/' would split a
  // segment, '?' would start the query, '#' would cut off the rest, and ".." would step up a
  // level. The last row is already escaped text, so its '%' must become "%25" for the page to show
  // "%2e%2e" again rather than "..".
  const std::vector<Case> cases = {
      {"2001", "abc123", "/u/2001/abc123", "2001"},
      {"20/01", "t?k/1", "/u/20%2F01/t%3Fk%2F1", "20/01"},
      {"20 01", "a b&c=d", "/u/20%2001/a%20b%26c%3Dd", "20 01"},
      {"7", "a#b", "/u/7/a%23b", "7"},
      {"..", ".", "/u/%2E%2E/%2E", ".."},
      {"%2e%2e", "x", "/u/%252e%252e/x", "%2e%2e"},
  };
  ASSERT_TRUE(openSettings());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    logInAs(c.uid, c.token);
    tapSettingsRow(0, 0);
    auto web = presented<WebViewController>();
    ASSERT_TRUE(web) << c.uid;
    // Requests pile up over the loop, so case i waits for i + 1 of them and then reads the newest.
    ASSERT_TRUE(waitForSettingsRequests("/u/", i + 1)) << c.uid;
    const Json entry = settingsRequestsTo("/u/").back();
    // The raw target is compared because decoding would hide the escapes. A token "t?k/1" sent
    // unescaped would be cut at its own '?', leaving "/u/20%2F01/t".
    EXPECT_EQ(targetPath(entry), c.sent) << c.uid;
    // The login query the in-app browser adds carries both values whole.
    EXPECT_EQ(queryValue(entry, "lumeta_uid"), c.uid);
    EXPECT_EQ(queryValue(entry, "lumeta_token"), c.token);
    ASSERT_TRUE(clock.runUntil([&] { return !web->webVw()->isLoading(); })) << c.uid;
    EXPECT_NE(web->webVw()->document().text.find("用户 " + c.shownUser), std::string::npos) << c.uid;
    UIDriver::tap(web->backBtn());
    UIDriver::finishAnimations();
    // The page must be gone before the next round, which taps the settings row beneath it.
    ASSERT_FALSE(delegate->navController()->presentedViewController()) << c.uid;
  }
}

TEST_F(SettingAccountTest, TheLogoutSheetChangesNothingOnCancelAndLogsOutOnLogout) {
  ASSERT_TRUE(openSettings());
  logInAs("2001", "token-2001");
  ASSERT_EQ(settings->tableView()->numberOfSections(), 5);
  const auto context = AppContext::sharedContext();
  // Cancel goes first because it must leave the user logged in for the logout round.
  for (const bool confirm : {false, true}) {
    scrollToEnd(settings->tableView());
    ASSERT_TRUE(settings->logoutBtn()->window());
    UIDriver::tap(settings->logoutBtn());
    auto sheet = UIActionSheet::topVisibleSheet();
    ASSERT_TRUE(sheet) << confirm;
    EXPECT_EQ(sheet->title(), NSLocalizedString("ConfirmLogout"));
    ASSERT_TRUE(UIDriver::pressActionSheetButton(confirm ? sheet->destructiveButtonIndex() : sheet->cancelButtonIndex()));
    EXPECT_EQ(context->isUserLogined(), !confirm);
    EXPECT_EQ(settings->tableView()->numberOfSections(), confirm ? 4 : 5);
    EXPECT_EQ(settingsRowTitle(0, 0), NSLocalizedString(confirm ? "DravoLogin" : "PersonalCenter"));
  }
  scrollToEnd(settings->tableView());
  // After the logout the sections are 0 to 3, so section 4 has no header to return.
  EXPECT_EQ(settings->tableView()->headerViewForSection(4), nullptr);
  EXPECT_FALSE(settings->logoutBtn()->window());
}

TEST_F(SettingAccountTest, FeedbackClearsTheCountAndStopsThePollUntilItsScreenCloses) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setBool(false, AppNotificationOfBookUpdateKey);  // only the replies count on the bar
  // The flag and a count of two replies are stored before the screen opens, so its row shows a
  // badge from the start.
  defaults.setBool(true, FeedBackPendingKey);
  QKConfig::setIntegerValue(2, "FeedBackResp");
  ASSERT_TRUE(openSettings());
  const auto context = AppContext::sharedContext();
  context->loopCheckFeedBack(false);
  // A running poll is required here; otherwise the later check that it stopped would prove
  // nothing.
  ASSERT_TRUE(context->isFeedbackPolling());
  ASSERT_TRUE(SettingViewController::visibleBadge(settings->feedBackCell()));
  // A badge that is absent and one that is merely hidden both count as not shown.
  auto barBadgeShown = [&] {
    for (const auto& sub : root()->bottomNavBarVC()->buttonAtIndex(4)->subviews())
      if (sub->tag() == BottomNavigateBarViewController::kSettingBadgeTag && !sub->isHidden()) return true;
    return false;
  };
  ASSERT_TRUE(barBadgeShown());

  tapSettingsRow(0, 1);
  auto feedback = std::dynamic_pointer_cast<FeedbackViewController>(delegate->navController()->presentedViewController());
  ASSERT_TRUE(feedback);
  // The default of -1 tells a stored zero from a removed key.
  EXPECT_EQ(QKConfig::readIntegerWithKey("FeedBackResp", -1), 0);
  EXPECT_FALSE(SettingViewController::visibleBadge(settings->feedBackCell()));
  EXPECT_FALSE(barBadgeShown());
  EXPECT_FALSE(context->isFeedbackPolling());
  // boolForKey also gives false for a missing key, so hasKey shows that false was really written.
  EXPECT_TRUE(defaults.hasKey(FeedBackPendingKey));
  EXPECT_FALSE(defaults.boolForKey(FeedBackPendingKey));

  UIDriver::tap(feedback->view()->viewWithTag(FeedbackViewController::kCloseButtonTag));
  UIDriver::finishAnimations();
  EXPECT_FALSE(delegate->navController()->presentedViewController());
  // Closing the screen must undo both effects of opening it: the flag is set again and the poll
  // runs again.
  EXPECT_TRUE(defaults.boolForKey(FeedBackPendingKey));
  EXPECT_TRUE(context->isFeedbackPolling());
}

}  // namespace
