// The in-app browser on the demo service's web host: titles, the login
// query, one load for a URL given before the view loads, the bar's buttons
// while a held page loads, stop and refresh notices, and closing.

#include <gtest/gtest.h>

#include <algorithm>

#include "../ScreenshotSupport.h"
#include "CommonScreenTest.h"
#include "DemoService.h"
#include "common/LoginState.h"
#include "common/NetworkFailedNotice.h"
#include "common/ThemeManager.h"
#include "common/UIAnimatedViewController.h"
#include "common/WebViewController.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "net/NetworkMonitor.h"
#include "shell/AppContext.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"

namespace {

// Counts the page loads the screen hears of.
class CountingBrowser : public WebViewController {
 public:
  using WebViewController::WebViewController;
  // The three overrides count first and then pass the call on, so the screen behaves as it would
  // without the counters.
  void webViewDidStartLoad(UIWebView& w) override {
    ++starts;
    WebViewController::webViewDidStartLoad(w);
  }
  void webViewDidFinishLoad(UIWebView& w) override {
    ++finishes;
    WebViewController::webViewDidFinishLoad(w);
  }
  // Keeps the code because a stopped load and a real failure both arrive here. Only the code tells
  // them apart: -999 for a stop.
  void didFailLoadWithError(UIWebView& w, const Error& e) override {
    ++failures;
    lastError = e.code;
    WebViewController::didFailLoadWithError(w, e);
  }
  int starts = 0, finishes = 0, failures = 0, lastError = 0;
};

class WebBrowserTest : public CommonScreenTest {
 protected:
  // One service serves the whole suite and is owned through a raw static pointer until
  // TearDownTestSuite deletes it. If the start fails the pointer stays null, and SetUp then fails
  // each test before using it.
  static void SetUpTestSuite() {
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service = std::move(*started).release();
  }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }
  void SetUp() override {
    CommonScreenTest::SetUp();
    ASSERT_NE(service, nullptr);
    // Comes before any browser is made, so that the service's pages count as pages of the web host
    // and get the login query.
    service->applySettings();
    root = std::make_shared<UIAnimatedViewController>();
    window->setRootViewController(root);
  }
  void TearDown() override {
    // The monitor is shared, and a test may leave it unreachable. Resetting it here works even
    // when a failed assertion ended that test early.
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    CommonScreenTest::TearDown();
  }

  // The browser presented modally in a navigation controller, as callers do.
  std::shared_ptr<CountingBrowser> present(const std::string& title, const std::optional<std::string>& url) {
    auto browser = std::make_shared<CountingBrowser>(title);
    // The address is handed over before the view exists; the load begins once the browser is
    // presented.
    if (url) browser->openURL(*url);
    nav = UINavigationController::create(browser);
    root->presentModalViewController(nav, true);
    // Gives the animated presentation time to end before a test taps or reads anything.
    clock.advance(1);
    return browser;
  }
  // A missing title view and one that is not a label both give the marker, as the cast of either
  // yields null.
  std::string titleShown(const std::shared_ptr<CountingBrowser>& browser) {
    auto label = std::dynamic_pointer_cast<UILabel>(browser->navigationItem()->titleView());
    return label ? label->text() : "<none>";
  }
  bool waitFor(const std::function<bool()>& done) { return clock.runUntil(done, 10); }
  std::string page(const std::string& query) { return service->url(DemoRole::Web, "/test/page?" + query); }
  // The demo service's count of requests waiting on `key`.
  int held(const std::string& key) {
    auto reply = service->get(DemoRole::Web, "/test/held?key=" + key);
    // A failed call gives -1, which cannot be mistaken for a count of waiting requests.
    return reply.ok() ? std::stoi(reply->body) : -1;
  }

  static DemoService* service;
  std::shared_ptr<UIAnimatedViewController> root;
  UINavigationController::Ptr nav;
};
DemoService* WebBrowserTest::service = nullptr;

TEST_F(WebBrowserTest, TitleComesFromThePageElseTheBundleName) {
  struct Case {
    const char* query;
    std::string shown;
  } cases[] = {
      {"title=Demo%20Page&text=hello", "Demo Page"},
      {"title=&text=untitled", NSBundle::mainBundle().buildSetting("CFBundleName")},
  };
  // Gives each round its own key, title1 and then title2, so that a request held in one round is
  // not counted in the other.
  int round = 0;
  for (const auto& c : cases) {
    // The page is held at the service, so the title before it comes is seen.
    const std::string key = "title" + std::to_string(++round);
    auto browser = present("Tips", page(std::string(c.query) + "&hold=" + key));
    // Once the service holds the request, the load is under way but unanswered, so the title read
    // next cannot come from the page yet.
    ASSERT_TRUE(waitFor([&] { return held(key) == 1; })) << c.query;
    EXPECT_EQ(titleShown(browser), NSLocalizedString("Tips"));  // the given title, localized, until the page comes
    ASSERT_TRUE(service->get(DemoRole::Web, "/test/release?key=" + key).ok());
    ASSERT_TRUE(waitFor([&] { return browser->finishes == 1; })) << c.query;
    EXPECT_EQ(titleShown(browser), c.shown) << c.query;
    // An empty bundle name would let the second case pass with no title shown at all.
    EXPECT_FALSE(c.shown.empty());
    root->dismissModalViewControllerAnimated(false);
  }
}

TEST_F(WebBrowserTest, UrlGivenBeforeTheViewLoadsIsLoadedOnceWithTheLoginQuery) {
  auto browser = std::make_shared<CountingBrowser>("Tips");
  const std::string url = service->url(DemoRole::Web, "/test/hold?key=once");
  browser->openURL(url);
  // Handing over a URL neither loads the view nor sends a request. It only stores the address,
  // already extended by the login query, and the count of 0 below confirms that nothing reached
  // the service.
  EXPECT_FALSE(browser->isViewLoadedFlag());
  ASSERT_TRUE(browser->url().has_value());
  EXPECT_EQ(*browser->url(), url + "&skin=1");  // a page of the web host
  EXPECT_EQ(held("once"), 0);

  nav = UINavigationController::create(browser);
  root->presentModalViewController(nav, false);
  EXPECT_TRUE(browser->isViewLoadedFlag());
  ASSERT_TRUE(waitFor([&] { return held("once") == 1; }));
  // Leaves time for a second, unwanted load to arrive; the held count would then be 2.
  clock.advance(0.5);
  EXPECT_EQ(held("once"), 1);
  EXPECT_EQ(browser->starts, 1);

  // A page on any other host goes unchanged.
  browser->openURL("http://localhost:9/other?x=1");
  EXPECT_EQ(*browser->url(), "http://localhost:9/other?x=1");
  (void)service->get(DemoRole::Web, "/test/release?key=once");
  browser->onStopBtnTap();
}

TEST_F(WebBrowserTest, TheLoginQueryGoesBeforeAFragmentAndReachesTheService) {
  LoginState::setProvider(std::make_shared<FixedLoginState>("42", "tok"));
  auto browser = present("Tips", service->url(DemoRole::Web, "/test/echo?a=1#part"));
  ASSERT_TRUE(waitFor([&] { return browser->finishes == 1; }));
  // The login query lands between a=1 and the fragment. The URL checked here is the one the screen
  // holds, and the echo below shows what was really sent.
  EXPECT_EQ(*browser->url(), service->url(DemoRole::Web, "/test/echo?a=1&lumeta_uid=42&lumeta_token=tok&skin=1#part"));
  // The service's echo of the query it received is the page's text.
  const std::string& seen = browser->webVw()->document().text;
  // The echo lists the query as quoted pairs, so the search is for a whole pair and not for the
  // bare number 42.
  EXPECT_NE(seen.find(R"(["lumeta_uid","42"])"), std::string::npos) << seen;
  EXPECT_NE(seen.find(R"(["skin","1"])"), std::string::npos) << seen;
  LoginState::setProvider(nullptr);
  root->dismissModalViewControllerAnimated(false);
}

TEST_F(WebBrowserTest, ButtonsWhileAHeldPageLoadsAndStopBringsNoNotice) {
  auto browser = present("Tips", page("title=First&text=one"));
  ASSERT_TRUE(waitFor([&] { return browser->finishes == 1; }));
  EXPECT_FALSE(browser->prevBtn()->isEnabled());  // nothing to go back to
  // Loads straight into the web view, which gives it a history of two pages: back becomes possible
  // and forward does not.
  browser->webVw()->loadRequest(NSURLRequest(page("title=Second&text=two")));
  ASSERT_TRUE(waitFor([&] { return browser->finishes == 2; }));
  EXPECT_TRUE(browser->prevBtn()->isEnabled());
  EXPECT_FALSE(browser->nextBtn()->isEnabled());

  browser->webVw()->loadRequest(NSURLRequest(service->url(DemoRole::Web, "/test/hold?key=bar")));
  // The third start, after the two finished pages. The service holds this page, so the bar stays
  // in its loading state while it is checked.
  ASSERT_TRUE(waitFor([&] { return browser->starts == 3; }));
  struct Shown {
    const char* name;
    UIView::Ptr view;
    bool visible;
  };
  auto check = [&](const std::vector<Shown>& table, const char* when) {
    for (const auto& s : table) EXPECT_EQ(!s.view->isHidden(), s.visible) << s.name << " " << when;
  };
  // During a load the spinner is shown while the back button is hidden, although there is a page
  // to go back to, and stop is shown in place of refresh. The table after the stop expects the
  // reverse.
  check({{"prev", browser->prevBtn(), false},
         {"next", browser->nextBtn(), true},
         {"stop", browser->stopBtn(), true},
         {"refresh", browser->refreshBtn(), false},
         {"loading", browser->loadingVw(), true}},
        "while loading");
  EXPECT_TRUE(browser->loadingVw()->isAnimating());

  UIDriver::tap(browser->stopBtn());
  // A stop is reported as a failed load with code -999, the usual code for a cancelled request.
  // The screen has to recognize it, or every tap on stop would bring up the network notice.
  ASSERT_TRUE(waitFor([&] { return browser->failures == 1; }));
  EXPECT_EQ(browser->lastError, -999);
  check({{"prev", browser->prevBtn(), true},
         {"stop", browser->stopBtn(), false},
         {"refresh", browser->refreshBtn(), true},
         {"loading", browser->loadingVw(), false},
         {"backLoading", browser->backLoadingVw(), false}},
        "after stop");
  // Waits first, so that a notice appearing with a delay would be caught too.
  clock.advance(1);
  EXPECT_FALSE(NetworkFailedNotice::shared().isShowing());
  (void)service->get(DemoRole::Web, "/test/release?key=bar");
}

TEST_F(WebBrowserTest, RefreshOfflineShowsTheNoticeAndLoadsNothing) {
  auto browser = present("Tips", page("title=Shown&text=x"));
  ASSERT_TRUE(waitFor([&] { return browser->finishes == 1; }));
  AppContext::sharedContext()->startNetworkMonitor();
  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
  UIDriver::tap(browser->refreshBtn());
  clock.advance(0.6);
  EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
  // Still the single load from opening the page: the tap while offline started none.
  EXPECT_EQ(browser->starts, 1);

  // Online again, refresh reloads the page shown.
  NetworkFailedNotice::shared().resetForTesting();
  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
  UIDriver::tap(browser->refreshBtn());
  ASSERT_TRUE(waitFor([&] { return browser->finishes == 2; }));
  EXPECT_EQ(titleShown(browser), "Shown");
}

TEST_F(WebBrowserTest, FailedLoadShowsTheNoticeAndCloseDismisses) {
  std::vector<std::string> lines;
  // Set before the browser is presented, so that the log of the first load is caught from its
  // beginning.
  Log::setSink([&lines](LogLevel, std::string_view line) { lines.emplace_back(line); });
  auto browser = present("Tips", "http://127.0.0.1:9/nothing-listens?token=s3cret");
  ASSERT_TRUE(waitFor([&] { return browser->failures == 1; }));
  // A connection that fails by itself must not look like a stop, as the notice depends on the
  // difference.
  EXPECT_NE(browser->lastError, -999);
  clock.advance(0.6);
  EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
  EXPECT_TRUE(browser->refreshBtn()->isHidden() == false);
  // The failed page has its one failure line, without its query.
  const auto failureLines = [&lines] {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      // Finding the text at position 0 means the line starts with it. The address is followed
      // directly by the word failed, so a line that still had the query would not be counted.
      return line.rfind("web page: GET http://127.0.0.1:9/nothing-listens failed (", 0) == 0;
    });
  };
  EXPECT_EQ(failureLines(), 1);
  // Searches all collected lines, as the token could also slip out in a line other than the
  // failure line.
  for (const auto& line : lines) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;

  // Refresh tries the page again: a second load, a second line.
  NetworkFailedNotice::shared().resetForTesting();
  UIDriver::tap(browser->refreshBtn());
  ASSERT_TRUE(waitFor([&] { return browser->failures == 2; }));
  EXPECT_EQ(browser->starts, 2);
  EXPECT_EQ(failureLines(), 2);
  Log::setSink({});
  // Brings running animations to their end, so that the pictures show the settled screen.
  UIDriver::finishAnimations();
  shootDayAndNight(screenshotFolder(home()), "web-page-after-reload");

  ASSERT_EQ(nav->navigationItem() != nullptr, true);
  EXPECT_EQ(browser->navigationItem()->leftBarButtonItem()->customView(), browser->backBtn());
  browser->onBackBtnTap();
  // Closing is animated, so the presented controller is gone only after some time has passed.
  clock.advance(1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(WebBrowserTest, ThemeChangePutsBackTheGivenTitleAndNightImages) {
  auto browser = present("Tips", page("title=Page&text=x"));
  ASSERT_TRUE(waitFor([&] { return browser->finishes == 1; }));
  EXPECT_EQ(titleShown(browser), "Page");
  auto& theme = ThemeManager::sharedInstance();
  theme.setTheme(ThemeManager::Night);
  // The page is still loaded, but its own title is replaced by the given one in its localized
  // form.
  EXPECT_EQ(titleShown(browser), NSLocalizedString("Tips"));
  // Compares image objects, so the view must show the very picture that the theme now returns for
  // this name.
  EXPECT_EQ(browser->bottomNavBg()->image(), theme.imageNamed("bottom_nav_bg"));
  EXPECT_EQ(browser->prevBtn()->imageForState(UIControlStateDisabled), theme.imageNamed("web_vc_prev_disabled"));
  EXPECT_EQ(browser->loadingVw()->activityIndicatorViewStyle(), UIActivityIndicatorViewStyleWhite);
  EXPECT_TRUE(UIColor::isEqual(browser->backLoadingVw()->color(), UIColor::blueColor()));
}

}  // namespace
