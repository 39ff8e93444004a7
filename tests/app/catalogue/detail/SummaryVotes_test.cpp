// Votes and tickets on the detail page against the demo service: what goes
// over the wire, each kind of reply, the login gate, the VIP prompt's
// answers and the count badges.

#include "SummaryPageSupport.h"
#include "common/WebViewController.h"
#include "graphics/NSStringDrawing.h"

namespace {

// Taps the vote and ticket buttons of a comic's detail page and compares three things: the shared
// status bar, the number on the page and the requests the demo service recorded. The table-driven
// tests first choose the service's reply by a switch, or break the connection, then tap, wait for
// the status bar to leave its progress state and check. The status bar, the failure notice and the
// service's record outlast a single case, so the loops clear them between taps. The badge test
// works differently: it calls the layout function directly with texts of chosen widths.
class SummaryVotesTest : public SummaryPageTest {
 protected:
  BottomStatusBar::Ptr bar() { return BottomStatusBar::shared(); }
  // Points the client at a port nothing listens on.
  void breakNetwork() {
    // Starts from a copy of the running service's settings, so the API host is the one value that
    // changes. The tests call service_->applySettings() once the failure has been seen.
    Json overrides = service_->settings();
    overrides["KLApiHost"] = "127.0.0.1:" + std::to_string(closedLoopbackPort());
    NSBundle::mainBundle().setSettingsOverrides(overrides);
  }
  // The notice appears after a delay, so the clock is moved just past it before looking. The
  // notice is then reset, which keeps it out of the next case; ask once per case and keep the
  // result.
  bool noticeShown() {
    clock.advance(NetworkFailedNotice::kShowDelay + 0.1);
    const bool shown = NetworkFailedNotice::shared().isShowing();
    NetworkFailedNotice::shared().resetForTesting();
    return shown;
  }
  // Waits until the status bar leaves its progress.
  bool answered() { return until([&] { return bar()->state() != BottomStatusBarProgress; }); }
  std::string badgeText(const UIView::Ptr& badge) {
    return in<UILabel>(badge, SummaryViewController::kBadgeLabelTag)->text();
  }
  // The login comes before the page, so taps pass the login gate and the requests carry the uid
  // "v1" that the field checks expect.
  void openLoggedIn(const std::string& comicId = "2001") {
    logIn("v1");
    openPage(comicId);
  }
};

// Each case opens a new page and follows one vote from the tap to the title of its button. The
// failure case stands last and skips the request checks.
TEST_F(SummaryVotesTest, VotesByReply) {
  setSwitch("detail_delay_ms", "200");  // the progress is seen before the answer
  struct Case {
    const char* name;
    int tag;
    const char* mode;  // vote_mode switch; "down" for a request failure
    bool counted;
    BottomStatusBarState state;
    const char* text;
  };
  const Case cases[] = {
      {"red counted", SummaryViewController::kRedVoteTag, "", true, BottomStatusBarSuccess, "投红票成功"},
      {"black counted", SummaryViewController::kBlackVoteTag, "", true, BottomStatusBarSuccess, "投黑票成功"},
      {"refused", SummaryViewController::kRedVoteTag, "refuse", false, BottomStatusBarError, "今天已经投过票了"},
      {"failure", SummaryViewController::kBlackVoteTag, "down", false, BottomStatusBarHidden, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openLoggedIn();
    // Drops the requests of the earlier cases; exactly one is expected after this case's tap.
    serviceGet("/test/detail_requests/clear");
    bar()->resetForTesting();
    // Read before the tap, because the expected title is worked out from it. The title must be a
    // plain number for std::stoi.
    const std::string before = titleOf(basicButton(c.tag));
    if (std::string(c.mode) == "down") {
      // The connection is broken after the page has opened, so it is the vote that fails and not
      // the page.
      breakNetwork();
    } else {
      setSwitch("vote_mode", c.mode);
    }
    tap(basicButton(c.tag));
    // A refused connection may already have failed.
    if (std::string(c.mode) != "down") {
      EXPECT_EQ(bar()->state(), BottomStatusBarProgress);
      EXPECT_EQ(bar()->text(), NSLocalizedString("Sending"));
    }
    ASSERT_TRUE(answered());
    // Runs in each case, so the closed port set by breakNetwork() does not last into the page
    // openings that follow.
    service_->applySettings();
    EXPECT_EQ(bar()->state(), c.state);
    if (c.state != BottomStatusBarHidden) {
      EXPECT_EQ(bar()->text(), c.text);
    }
    // A counted vote raises the title by one, for example from "12" to "13"; a refused or failed
    // one must leave it as it was.
    const std::string expected = c.counted ? std::to_string(std::stoi(before) + 1) : before;
    EXPECT_EQ(titleOf(basicButton(c.tag)), expected);
    // A refusal is still an answer and puts its text in the status bar. A failed request leaves
    // the bar hidden and raises the network notice instead.
    EXPECT_EQ(noticeShown(), std::string(c.mode) == "down");
    if (std::string(c.mode) == "down") continue;
    const Json requests = detailRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/qz/setout");
    // The whole list is compared in order, so a missing, extra or moved field fails the case.
    EXPECT_EQ(allPairs(requests[0]["fields"]),
              (WirePairs{{"phone_mark", Utils::getIphoneUDID()}, {"source", "appiphone"}, {"uid", "v1"}, {"id", "2001"},
                         {"type", c.tag == SummaryViewController::kRedVoteTag ? "red" : "black"}}));
    if (c.counted) {
      // The service keeps the count: the next page shows it.
      openPage("2001");
      EXPECT_EQ(titleOf(basicButton(c.tag)), expected);
    }
  }
}

// Follows the votes test, with the count in a badge. Replies that don't count the ticket end in
// three ways: a text in the status bar ("vip"), an alert ("novip", with or without an address) or
// no message at all ("zero").
TEST_F(SummaryVotesTest, TicketsByReply) {
  setSwitch("detail_delay_ms", "200");
  struct Case {
    const char* name;
    int tag;
    const char* mode;  // ticket_mode switch; "down" for a request failure
    bool counted;
    BottomStatusBarState state;
    std::string text;
    bool alert;
  };
  const Case cases[] = {
      {"monthly counted", SummaryViewController::kMonthlyTicketTag, "", true, BottomStatusBarSuccess, "投月票成功", false},
      {"urge counted", SummaryViewController::kUrgeTag, "", true, BottomStatusBarSuccess, "催更新成功", false},
      {"vip monthly", SummaryViewController::kMonthlyTicketTag, "vip", false, BottomStatusBarError,
       NSLocalizedString("VipMonthVotePrompt"), false},
      {"vip urge", SummaryViewController::kUrgeTag, "vip", false, BottomStatusBarError,
       NSLocalizedString("VipUrgeUpdataPrompt"), false},
      {"not vip", SummaryViewController::kUrgeTag, "novip", false, BottomStatusBarHidden, "", true},
      {"not vip, no address", SummaryViewController::kMonthlyTicketTag, "novip_nourl", false, BottomStatusBarHidden, "",
       true},
      {"code 0", SummaryViewController::kMonthlyTicketTag, "zero", false, BottomStatusBarHidden, "", false},
      {"failure", SummaryViewController::kUrgeTag, "down", false, BottomStatusBarHidden, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openLoggedIn();
    serviceGet("/test/detail_requests/clear");
    bar()->resetForTesting();
    // One flag picks the badge, the button, the alert's message and the "types" value, so a case
    // cannot mix the two kinds of ticket.
    const bool monthly = c.tag == SummaryViewController::kMonthlyTicketTag;
    auto badge = monthly ? page->voteCountView() : page->urgeCountView();
    const std::string before = badgeText(badge);
    if (std::string(c.mode) == "down") {
      breakNetwork();
    } else {
      setSwitch("ticket_mode", c.mode);
    }
    tap(monthly ? page->voteButton() : page->urgeButton());
    if (std::string(c.mode) != "down") {
      EXPECT_EQ(bar()->state(), BottomStatusBarProgress);
      // Both buttons are locked whichever was tapped, so no second ticket of either kind can start
      // during the request. The service's 200 ms delay keeps this state long enough to be seen.
      EXPECT_FALSE(page->voteButton()->isUserInteractionEnabled());
      EXPECT_FALSE(page->urgeButton()->isUserInteractionEnabled());
    }
    ASSERT_TRUE(answered());
    service_->applySettings();
    EXPECT_EQ(bar()->state(), c.state);
    if (c.state != BottomStatusBarHidden) {
      EXPECT_EQ(bar()->text(), c.text);
    }
    EXPECT_EQ(badgeText(badge), c.counted ? std::to_string(std::stoi(before) + 1) : before);
    // The buttons must come back after each outcome, the failed request included, or the page
    // would take no more tickets.
    EXPECT_TRUE(page->voteButton()->isUserInteractionEnabled());
    EXPECT_TRUE(page->urgeButton()->isUserInteractionEnabled());
    auto alert = UIAlertView::topVisibleAlert();
    EXPECT_EQ(alert != nullptr, c.alert);
    if (alert) {
      EXPECT_EQ(alert->title(), NSLocalizedString("Tips"));
      // The message depends on the kind of ticket and not on whether the reply held an address.
      EXPECT_EQ(alert->message(), NSLocalizedString(monthly ? "NonVipMonthVotePrompt" : "NonVipUrgeUpdataPrompt"));
      // An alert left open would still be the top one in the next case, and "code 0" expects none.
      alert->dismissAnimated(false);
    }
    EXPECT_EQ(noticeShown(), std::string(c.mode) == "down");
    if (std::string(c.mode) == "down") continue;
    const Json requests = detailRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/qz/add_ticket");
    // A monthly ticket goes out as type 1 and an urge as type 2, one ticket per tap.
    EXPECT_EQ(allPairs(requests[0]["fields"]),
              (WirePairs{{"phone_mark", Utils::getIphoneUDID()}, {"source", "appiphone"}, {"uid", "v1"},
                         {"comic_id", "2001"}, {"types", monthly ? "1" : "2"}, {"ticket_count", "1"}}));
  }
}

// The three buttons stand for the basic vote, the monthly ticket and the urge, which all have to
// stop at the login gate.
TEST_F(SummaryVotesTest, ACancelledLoginSendsNothing) {
  openPage("2001");
  for (const auto& button : {basicButton(SummaryViewController::kRedVoteTag), page->voteButton(), page->urgeButton()}) {
    // The counter runs on through the loop, so each tap is measured against the value just before
    // it.
    const int shown = loginPagesShown;
    tap(button);
    EXPECT_EQ(loginPagesShown, shown + 1);  // the gate asked for a login
    cancelLogin();
    EXPECT_EQ(bar()->state(), BottomStatusBarHidden);
  }
  // A vote after logging in is the first request the service sees.
  logIn("v2");
  tap(basicButton(SummaryViewController::kBlackVoteTag));
  ASSERT_TRUE(answered());
  // The record is not cleared in this test, so a tap held back by the gate and sent after the
  // login would show up here as an extra request.
  const Json requests = detailRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(allPairs(requests[0]["fields"]).back(), (std::pair<std::string, std::string>{"type", "black"}));
}

TEST_F(SummaryVotesTest, TheVipPromptsYesOpensOnlyAWebPageAddress) {
  struct Case {
    const char* name;
    const char* mode;
    std::string url;         // ticket_url switch ("" keeps the service's page)
    std::string opened;      // what the browser gets; "" when an error shows instead
  };
  // The demo service's own page, expected when the ticket_url switch is left empty.
  const std::string vip = service_->url(DemoRole::Web, "/vip");
  const Case cases[] = {
      {"with an address", "novip", "", vip},
      {"without an address", "novip_nourl", "", ""},
      {"an address without a scheme", "novip", "vip.example.com/join", "http://vip.example.com/join"},
      {"a script address", "novip", "javascript:alert(1)", ""},
      {"a file address", "novip", "file:///etc/passwd", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openLoggedIn();
    bar()->resetForTesting();
    setSwitch("ticket_mode", c.mode);
    // Set in each case, even to the empty string, so the address of the case before is not used
    // again.
    setSwitch("ticket_url", c.url);
    tap(page->voteButton());
    // Waits for the alert itself, since this reply leaves the status bar hidden and gives no text
    // to wait for.
    ASSERT_TRUE(until([] { return UIAlertView::topVisibleAlert() != nullptr; }));
    // NO does nothing.
    ASSERT_TRUE(UIDriver::pressAlertButton(0));
    settle();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    // Still hidden even when the address is a bad one: the error comes with YES, not with the
    // prompt.
    EXPECT_EQ(bar()->state(), BottomStatusBarHidden);

    tap(page->voteButton());
    ASSERT_TRUE(until([] { return UIAlertView::topVisibleAlert() != nullptr; }));
    ASSERT_TRUE(UIDriver::pressAlertButton(1));
    settle();
    // The browser comes wrapped in a navigation controller. With nothing presented the cast gives
    // null, which is what the error cases check.
    auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    if (c.opened.empty()) {
      EXPECT_EQ(presented, nullptr);
      EXPECT_EQ(bar()->state(), BottomStatusBarError);
      EXPECT_EQ(bar()->text(), NSLocalizedString("MessageError"));
      continue;
    }
    ASSERT_NE(presented, nullptr);
    auto browser = std::dynamic_pointer_cast<WebViewController>(presented->topViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->navTitle(), NSLocalizedString("VipMember"));
    ASSERT_TRUE(browser->url().has_value());
    EXPECT_EQ(browser->url()->rfind(c.opened, 0), 0u) << *browser->url();
    // Both levels are closed because the next case expects nothing presented after its NO.
    presented->dismissViewControllerAnimated(false);
    nav->dismissViewControllerAnimated(false);
    settle();
  }
}

// A text of at most 13 points gets the fixed 18 point label and badge. A wider one is inset by 2
// on each side, so 30 points give a badge of 34, and from 80 points on the label stays at 80 and
// the badge at 84.
TEST_F(SummaryVotesTest, BadgesGrowWithTheirTextUpToALimitAndKeepTheirCentre) {
  openPage("2001");
  auto badge = page->voteCountView();
  auto label = in<UILabel>(badge, SummaryViewController::kBadgeLabelTag);
  auto width = [&](const std::string& text) { return NSStringDrawing::sizeWithFont(text, label->font()).width; };
  struct Case {
    std::string text;
    double labelX, labelWidth, badgeWidth;
  };
  // A narrow text (at most 13 points), a middle one and one past 80 points.
  std::string narrow = "1", middle = "12345", wide = std::string(40, '8');
  // These checks hold each sample in its own range. With a font of other widths a text could slip
  // into a neighbouring range and test the wrong rule, so the test stops here.
  ASSERT_LE(width(narrow), 13);
  ASSERT_GT(width(middle), 13);
  ASSERT_LT(width(middle), 80);
  ASSERT_GT(width(wide), 80);
  // The empty text comes right after the widest, so the badge also has to shrink, from 84 back to
  // 18.
  const Case cases[] = {{narrow, 0, 18, 18}, {middle, 2, width(middle), width(middle) + 4}, {wide, 2, 80, 84},
                        {"", 0, 18, 18}};
  // Taken before the first resize. Growing from 18 to 84 adds 66 points, so the left edge must
  // move 33 to the left for the centre to stay.
  const CGPoint center = badge->center();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SummaryViewController::resetCountView(c.text, badge);
    // An empty count is shown as "0", never as an empty badge.
    EXPECT_EQ(label->text(), c.text.empty() ? "0" : c.text);
    EXPECT_DOUBLE_EQ(label->frame().origin.x, c.labelX);
    EXPECT_DOUBLE_EQ(label->frame().origin.y, 1);
    EXPECT_DOUBLE_EQ(label->frame().size.width, c.labelWidth);
    EXPECT_DOUBLE_EQ(badge->frame().size.width, c.badgeWidth);
    EXPECT_DOUBLE_EQ(badge->center().x, center.x);
  }
}

}  // namespace
