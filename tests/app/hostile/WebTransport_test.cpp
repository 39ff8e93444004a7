// The in-app browser against a page that trickles a byte a second (the
// load fails within the page's deadline, the screen says so, and a normal
// page loads afterwards) and one served as a gzip bomb (the browser shows
// the page's start, cut at its limit, as it does any long page).

#include "../common/CommonScreenTest.h"
#include "DemoServiceTest.h"
#include "TransportBounds.h"
#include "common/UIAnimatedViewController.h"
#include "common/WebViewController.h"
#include "ui/UINavigationController.h"

namespace {

using TransportBounds::Strain;

// Counts the loads the screen hears end.
class EndCountingBrowser : public WebViewController {
 public:
  using WebViewController::WebViewController;
  void webViewDidFinishLoad(UIWebView& w) override {
    ++finishes;
    lastFinished = true;
    WebViewController::webViewDidFinishLoad(w);
  }
  void didFailLoadWithError(UIWebView& w, const Error& e) override {
    ++failures;
    lastFinished = false;
    WebViewController::didFailLoadWithError(w, e);
  }
  int ends() const { return finishes + failures; }
  int finishes = 0, failures = 0;
  bool lastFinished = false;
};

class WebTransportTest : public DemoServiceTest<CommonScreenTest, /*PointClientAtIt=*/true> {
 protected:
  void SetUp() override {
    DemoServiceTest::SetUp();
    if (HasFatalFailure()) return;
    root = std::make_shared<UIAnimatedViewController>();
    window->setRootViewController(root);
  }
  void TearDown() override {
    if (root) root->dismissModalViewControllerAnimated(false);
    browser.reset();
    DemoServiceTest::TearDown();
  }

  TransportBounds::Screen browsing() {
    TransportBounds::Screen screen{
        "the in-app browser", "", "web page",
        [this](double seconds) {
          if (!browser) {
            browser = std::make_shared<EndCountingBrowser>("Tips");
            root->presentModalViewController(UINavigationController::create(browser), false);
            UIDriver::finishAnimations();
          }
          const int ended = browser->ends();
          browser->openURL(address);
          EXPECT_TRUE(clock.runUntil([&] { return browser->ends() > ended; }, seconds));
          UIDriver::finishAnimations();
        },
        [this] {
          // The notice, and the bar offers a refresh instead of a stop.
          return TransportBounds::failureNoticeShown(clock) && browser->failures == 1 &&
                 browser->stopBtn()->isHidden() && !browser->refreshBtn()->isHidden();
        },
        [this] {
          return browser->lastFinished &&
                 browser->webVw()->stringByEvaluatingJavaScriptFromString("document.title") == "Demo";
        }};
    screen.kind = HttpRequestKind::WebPage;
    screen.strainAddress = [this](std::optional<Strain> strain) {
      if (!strain) {
        address = service->url(DemoRole::Web, "/test/page?title=Demo&text=hello");
      } else if (*strain == Strain::GzipBomb) {
        address = service->url(DemoRole::Web, "/test/bomb?type=text/html");
      } else {
        address = service->url(DemoRole::Web, "/test/trickle?bytes=100000&rate=1&type=text/html");
      }
    };
    return screen;
  }

  std::shared_ptr<UIAnimatedViewController> root;
  std::shared_ptr<EndCountingBrowser> browser;
  std::string address;
};

TEST_F(WebTransportTest, APageThatTricklesFailsWithinItsDeadlineAndANormalPageLoadsAfterwards) {
  TransportBounds::runStrained(*service, browsing(), Strain::Trickle);
}

TEST_F(WebTransportTest, APageThatDecodesToAGigabyteShowsItsStartCutAtTheLimit) {
  const auto screen = browsing();
  screen.strainAddress(Strain::GzipBomb);
  OutsideBounds::reset();
  screen.ask(HttpKindBounds::of(HttpRequestKind::WebPage).deadlineSeconds);
  EXPECT_TRUE(browser->lastFinished);
  EXPECT_TRUE(browser->webVw()->isPageCut());
  TransportBounds::expectWithinBounds("a web page as a gzip bomb");
  screen.strainAddress(std::nullopt);
  screen.ask(10);
  EXPECT_TRUE(screen.showsReply());
  EXPECT_FALSE(browser->webVw()->isPageCut());
}

}  // namespace
