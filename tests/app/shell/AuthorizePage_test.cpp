// The Dravo authorization page against the demo open API: whole logins
// through the page (a link, and the sign-in form typed as a user does), and
// the navigation watch by its edge cases.

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "common/NetworkFailedNotice.h"
#include "common/ThemeManager.h"
#include "foundation/NSBundle.h"
#include "ui/UILabel.h"
#include "ui/UINavigationItem.h"
#include "ui/UIBarButtonItem.h"
#include "net/NSURLRequest.h"
#include "shell/KoluDravoAuthorizeView.h"
#include "shell/KoluDravoAuthorizeViewController.h"

namespace {

// Writes each report of the page as one string, so a test can compare both the kind and the number
// of reports. A code with a state becomes "code:abc/s1", one without a state just "code:abc".
// Error details follow "error:" as JSON text, which a test can cut off and parse.
class RecordingAuthorizeDelegate : public KoluDravoAuthorizeViewDelegate {
 public:
  void authorizeViewDidRecieveAuthorizationCode(const std::shared_ptr<UIResponder>&, const std::string& c,
                                                const std::optional<std::string>& s) override {
    events.push_back("code:" + c + (s ? "/" + *s : ""));
  }
  void authorizeViewDidFailWithErrorInfo(const std::shared_ptr<UIResponder>&, const Json& info) override {
    events.push_back("error:" + info.dump());
  }
  void authorizeViewDidCancel(const std::shared_ptr<UIResponder>&) override { events.push_back("cancel"); }
  std::vector<std::string> events;
};

// Two kinds of test share this fixture. Whole logins go through launch and the shared context, and
// wait on the clock for the demo service's answers. The others open a page of their own with
// recorder as its delegate and call its web view callbacks directly, so they decide exactly which
// navigation or failure it sees.
class AuthorizePageTest : public ShellTest {
 protected:
  // The demo page shows a link to the redirect instead of redirecting at
  // once, so nothing reports before a test navigates.
  void SetUp() override {
    ShellTest::SetUp();
    setSwitch("dravo_authorize_mode", "link");
    freshSharedLogin();
  }
  void TearDown() override {
    // The shared context outlives the fixture, so a login left in it would be seen by whatever
    // test runs next.
    AppContext::sharedContext()->koludravo()->logOut();
    ShellTest::TearDown();
  }
  // The program's one context outlives each test, keeping the login an
  // earlier test ended in and that test's open platform and redirect
  // address: each test starts it logged out, as the login state, against
  // its own service.
  void freshSharedLogin() {
    auto context = AppContext::sharedContext();
    context->installAsLoginState();
    context->koludravo()->logOut();
    context->koludravo()->setApiBaseURL(apiBase());
    context->koludravo()->setAppRedirectURI(redirect());
  }
  std::string redirect() const { return NSBundle::mainBundle().buildSetting("KLDravoRedirectURI"); }
  std::string apiBase() const { return NSBundle::mainBundle().buildSetting("KLDravoApiBaseURL"); }
  // A page presented over a plain root screen, loaded.
  KoluDravoAuthorizeViewController::Ptr openPage() {
    // The window is made once per test and reused, since a test may open one page after another.
    // Pages are presented over its root screen.
    if (!window) {
      window = UIWindow::create(UIScreen::mainScreen().bounds());
      window->setRootViewController(std::make_shared<StatisticsViewController>());
      window->makeKeyAndVisible();
    }
    auto page = KoluDravoAuthorizeViewController::create(
        KoluDravoParams{{"client_id", "demo"}, {"response_type", "code"}, {"redirect_uri", redirect()}, {"display", "mobile"}},
        recorder);
    page->pushController();
    // Presentation is animated. isShown and a later dismissal rely on it having ended.
    UIDriver::finishAnimations();
    return page;
  }
  // Asks the page's own decision method and loads nothing. True means the web view may go on to
  // the address, false that the page has stopped it.
  bool navigate(const KoluDravoAuthorizeViewController::Ptr& page, const std::string& url) {
    return page->shouldStartLoadWithRequest(*page->webView(), NSURLRequest(url), UIWebViewNavigationTypeLinkClicked);
  }
  // A page that was dismissed has no presenting controller any more, and one without a navigation
  // controller counts as not shown.
  bool isShown(const KoluDravoAuthorizeViewController::Ptr& page) const {
    return page->navigationController() && page->navigationController()->presentingViewController();
  }

  std::shared_ptr<RecordingAuthorizeDelegate> recorder = std::make_shared<RecordingAuthorizeDelegate>();
  UIWindow::Ptr window;
};

TEST_F(AuthorizePageTest, ALoginThroughThePageFollowsTheLinkAndEndsLoggedIn) {
  launch();
  auto context = AppContext::sharedContext();
  std::vector<bool> results;
  context->userLoginWithBlock([&](bool ok) { results.push_back(ok); });
  UIDriver::finishAnimations();
  // The page is presented on the root screen, in its own navigation controller.
  auto nav = std::dynamic_pointer_cast<UIBGNavigationController>(root()->presentedViewController()
                                                                     ? root()->presentedViewController()
                                                                     : delegate->navController()->presentedViewController());
  ASSERT_TRUE(nav);
  auto page = std::dynamic_pointer_cast<KoluDravoAuthorizeViewController>(nav->topViewController());
  ASSERT_TRUE(page);
  // The page loads only while the clock runs. The login cannot go on until the demo page's link is
  // there, so a timeout ends the test here.
  ASSERT_TRUE(clock.runUntil([&] { return !page->webView()->linkURLs().empty(); }));
  EXPECT_TRUE(page->indicatorView()->isHidden() || !page->indicatorView()->isAnimating());
  const std::string link = page->webView()->linkURLs().front();
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(link.rfind(redirect() + "?code=", 0), 0u);
  EXPECT_NE(link.find("&state="), std::string::npos);
  // The link carries a code and not a token, so the block is not answered at once; the wait below
  // gives the rest of the login time to finish.
  page->webView()->followLink(link);
  ASSERT_TRUE(clock.runUntil([&] { return !results.empty(); }));
  UIDriver::finishAnimations();
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_TRUE(context->isUserLogined());
  EXPECT_FALSE(isShown(page));
}

TEST_F(AuthorizePageTest, ALoginThroughTheSignInFormAsAUserTypesIt) {
  setSwitch("dravo_authorize_mode", "");  // the real sign-in form
  // Empties the service's record of authorize requests, so that the count of one further down
  // covers this login alone.
  ASSERT_TRUE(service->get(DemoRole::DravoOpenApi, "/test/dravo_authorize_requests?clear=1").ok());
  launch();
  auto context = AppContext::sharedContext();
  std::vector<bool> results;
  context->userLoginWithBlock([&](bool ok) { results.push_back(ok); });
  UIDriver::finishAnimations();
  auto nav = std::dynamic_pointer_cast<UIBGNavigationController>(root()->presentedViewController()
                                                                     ? root()->presentedViewController()
                                                                     : delegate->navController()->presentedViewController());
  ASSERT_TRUE(nav);
  auto page = std::dynamic_pointer_cast<KoluDravoAuthorizeViewController>(nav->topViewController());
  ASSERT_TRUE(page);
  auto web = page->webView();
  // The taps below need the positions of the form's elements, which exist only once the page has
  // loaded and been laid out.
  ASSERT_TRUE(clock.runUntil([&] { return !web->isLoading() && web->frameOfElement("#authorize"); }));
  // The frame is read anew for each tap, as focusing a field or typing may move the page. A
  // selector that finds nothing gives the point (0, 0).
  auto centre = [&](const std::string& selector) {
    const CGRect r = web->frameOfElement(selector).value_or(CGRectZero);
    return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r));
  };

  // Typed text goes to whatever has the focus, so each field has to be tapped before its text is
  // typed.
  UIDriver::tap(web, centre("#userId"));
  EXPECT_TRUE(UIDriver::typeText("reader@example.com"));
  UIDriver::tap(web, centre("#passwd"));
  // The space in the password checks the form encoding: it has to arrive at the service as a space
  // again.
  EXPECT_TRUE(UIDriver::typeText("secret 1"));
  UIDriver::tap(web, centre("#authorize"));
  ASSERT_TRUE(clock.runUntil([&] { return !results.empty(); }));
  UIDriver::finishAnimations();
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_TRUE(context->isUserLogined());
  EXPECT_FALSE(isShown(page));

  // The open platform received the form's fields in document order.
  auto sent = service->get(DemoRole::DravoOpenApi, "/test/dravo_authorize_requests");
  ASSERT_TRUE(sent.ok());
  const Json entries = Json::parse(sent->body);
  // Exactly one entry: a form sent twice by a single tap would show up here.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["method"], "POST");
  EXPECT_EQ(formNames(entries[0]),
            (std::vector<std::string>{"client_id", "response_type", "redirect_uri", "state", "display", "userId", "passwd"}));
  EXPECT_EQ(formField(entries[0], "userId"), "reader@example.com");
  EXPECT_EQ(formField(entries[0], "passwd"), "secret 1");
  EXPECT_EQ(formField(entries[0], "redirect_uri"), redirect());
}

TEST_F(AuthorizePageTest, NavigationWatchByCase) {
  // There are three outcomes: the navigation is allowed and the page stays; it is refused with a
  // report and the page closes; or it is refused with no report and the page stays.
  struct Case {
    std::string url;   // "R" stands for the redirect URI, "B" for the open API base
    bool allowed;
    std::string report;  // "" none
    bool closes;
  };
  // An address counts as the redirect when the URI is followed by "/", "?", "#" or nothing. In
  // "Rx" the text merely begins the same way, so it is allowed. The redirect appended to the API
  // base's oauth2/ path counts too. An error wins over a code in the same address, and the code is
  // left out of its details, whose values are percent-decoded: %2Fx is reported as /x.
  const Case cases[] = {
      {"R?code=abc&state=s1", false, "code:abc/s1", true},
      {"R?code=abc", false, "code:abc", true},
      {"R/done?code=d", false, "code:d", true},
      {"R#code=h", false, "code:h", true},
      {"BOAUTH2R?code=z", false, "code:z", true},
      {"R?error_code=21330&error=access_denied&code=abc",
       false,
       R"(error:{"error":"access_denied","error_code":"21330"})",
       true},
      {"R?error_uri=%2Fx&error_description=no&error_code=21330", false,
       R"(error:{"error_uri":"/x","error_code":"21330","error_description":"no"})", true},
      {"R?foo=1", false, "", false},
      {"R", false, "", false},
      {"Revil.example/steal?code=abc", true, "", false},
      {"Rx?code=abc", true, "", false},
      {"Boauth2/authorize?client_id=demo", true, "", false},
      {"http://example.com/?next=R%3Fcode%3D1", true, "", false},
  };
  for (const auto& c : cases) {
    std::string url = c.url;
    auto replace = [&](const std::string& from, const std::string& to) {
      // Replaces the first match only, and leaves the address alone when there is none.
      if (auto at = url.find(from); at != std::string::npos) url.replace(at, from.size(), to);
    };
    // The longer placeholder has to go first, because replacing "B" would take the first letter of
    // "BOAUTH2R" and leave the rest unmatched.
    replace("BOAUTH2R", apiBase() + "oauth2/" + redirect());
    replace("B", apiBase());
    if (url.rfind("http", 0) != 0) replace("R", redirect());
    recorder->events.clear();
    auto page = openPage();
    ASSERT_TRUE(isShown(page)) << url;
    EXPECT_EQ(navigate(page, url), c.allowed) << url;
    UIDriver::finishAnimations();
    EXPECT_EQ(recorder->events.size(), c.report.empty() ? 0u : 1u) << url;
    // The count check above does not stop the loop, so an empty list must be caught before front
    // is called.
    if (!c.report.empty() && !recorder->events.empty()) {
      // Error info keys in any order: compare as JSON where it is one.
      const std::string& got = recorder->events.front();
      // Both strings need the prefix before their tails are parsed, since a "code:" report is not
      // JSON. The 6 is the length of "error:".
      if (c.report.rfind("error:", 0) == 0 && got.rfind("error:", 0) == 0) {
        EXPECT_EQ(Json::parse(got.substr(6)), Json::parse(c.report.substr(6))) << url;
      } else {
        EXPECT_EQ(got, c.report) << url;
      }
    }
    // The flag is set by each refusal, including those that report nothing and leave the page
    // open.
    EXPECT_EQ(page->isInterruptLoad(), !c.allowed) << url;
    EXPECT_EQ(isShown(page), !c.closes) << url;
    // A page left open must go before the next case presents its own. The "cancel" this adds comes
    // after the checks and is cleared at the start of the next case.
    if (isShown(page)) {
      page->closeButtonAction();
      UIDriver::finishAnimations();
    }
  }
}

TEST_F(AuthorizePageTest, TheRefusedRedirectsFailureIsSilentARealFailureIsNotAndCloseCancelsOnce) {
  auto page = openPage();
  // Lets the page's own first load finish, so that it does not mix with the failures handed in
  // below.
  clock.runUntil([&] { return !page->webView()->isLoading(); });
  const Error cancelled = Error::make("NSURLErrorDomain", KoluDravoAuthorizeViewController::kCancelledLoad, "cancelled");
  const Error offline = Error::make("NSURLErrorDomain", -1009, "offline");

  // Refusing a navigation makes the web view report a failed load, so the page remembers the
  // refusal and ignores the next failure.
  EXPECT_FALSE(navigate(page, redirect() + "?nothing=1"));
  page->didFailLoadWithError(*page->webView(), offline);  // the refused redirect's failure
  UIDriver::wait(1);
  EXPECT_FALSE(NetworkFailedNotice::shared().isShowing());
  // The refusal excuses one failure only. Were the flag still set, the real failure further down
  // would be swallowed too.
  EXPECT_FALSE(page->isInterruptLoad());
  // With the flag cleared, it is the error's code alone that keeps this one silent.
  page->didFailLoadWithError(*page->webView(), cancelled);
  UIDriver::wait(1);
  EXPECT_FALSE(NetworkFailedNotice::shared().isShowing());
  page->didFailLoadWithError(*page->webView(), offline);  // a real one
  // A real failure shows its notice within 0.6 seconds. The silent cases above waited a full
  // second, long enough for a notice to have appeared.
  UIDriver::wait(0.6);
  EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
  EXPECT_TRUE(isShown(page));
  // A failed load does not end the login: the delegate hears nothing, and the page stays open.
  EXPECT_TRUE(recorder->events.empty());

  UIDriver::tap(page->closeButton());
  page->closeButtonAction();  // a second close reports nothing more
  UIDriver::finishAnimations();
  EXPECT_EQ(recorder->events, std::vector<std::string>{"cancel"});
  EXPECT_FALSE(isShown(page));
}

TEST_F(AuthorizePageTest, ThePageIsPortraitOnlyAndThemed) {
  auto page = openPage();
  EXPECT_FALSE(page->shouldAutorotate());
  EXPECT_EQ(page->supportedInterfaceOrientations(), static_cast<unsigned>(UIInterfaceOrientationMaskPortrait));
  EXPECT_EQ(page->navigationItem()->leftBarButtonItem()->customView(), page->closeButton());
  EXPECT_EQ(page->indicatorView()->activityIndicatorViewStyle(), UIActivityIndicatorViewStyleGray);
  // The theme changes while the page is open, so the page has to follow the change and not just
  // read the theme when it is built.
  ThemeManager::sharedInstance().setTheme(ThemeManager::Night);
  EXPECT_EQ(page->indicatorView()->activityIndicatorViewStyle(), UIActivityIndicatorViewStyleWhite);
  auto title = std::dynamic_pointer_cast<UILabel>(page->navigationItem()->titleView());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), NSLocalizedString("DravoLoginTitle"));
}

TEST_F(AuthorizePageTest, ThePopUpFormWatchesTheSameWayAndReportsOnceAfterHiding) {
  // The pop-up's show takes no parent, so a key window has to exist before it is called.
  auto window = UIWindow::create(UIScreen::mainScreen().bounds());
  window->makeKeyAndVisible();
  struct Case {
    std::string suffix;
    bool allowed;
    std::string report;
  };
  // The error case expects only the word "error", because the check below compares just as many
  // characters as the expected text has.
  for (const Case& c : {Case{"?code=k&state=s", false, "code:k/s"}, Case{"?error_code=21330&code=k", false, "error"},
                        Case{"?x=1", false, ""}, Case{"evil.example/?code=k", true, ""}}) {
    recorder->events.clear();
    auto popUp = KoluDravoAuthorizeView::create(
        KoluDravoParams{{"client_id", "demo"}, {"response_type", "code"}, {"redirect_uri", redirect()}}, recorder);
    popUp->show();
    UIDriver::finishAnimations();
    ASSERT_TRUE(popUp->window()) << c.suffix;
    EXPECT_EQ(popUp->shouldStartLoadWithRequest(*popUp->webView(), NSURLRequest(redirect() + c.suffix),
                                                UIWebViewNavigationTypeLinkClicked),
              c.allowed)
        << c.suffix;
    // With no report the pop-up stays up, whether the navigation was allowed or refused. It is
    // then closed by its button, so both branches end with exactly one event and a hidden pop-up.
    if (c.report.empty()) {
      EXPECT_TRUE(recorder->events.empty()) << c.suffix;
      EXPECT_TRUE(popUp->window()) << c.suffix;
      UIDriver::tap(popUp->closeButton());
      EXPECT_EQ(recorder->events, std::vector<std::string>{"cancel"}) << c.suffix;
    } else {
      // No animation is finished between the navigation and these checks, so the report and the
      // removal from the window both happen inside the call.
      ASSERT_EQ(recorder->events.size(), 1u) << c.suffix;
      EXPECT_EQ(recorder->events[0].substr(0, c.report.size()), c.report) << c.suffix;
    }
    EXPECT_FALSE(popUp->window()) << c.suffix;
    popUp->cancel();  // after a report, nothing more
    EXPECT_EQ(recorder->events.size(), 1u) << c.suffix;
  }
}

}  // namespace
