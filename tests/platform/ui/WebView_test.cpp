// The web view: navigations offered to the delegate (first load, redirects,
// links, history), load reports, stopping, document.title, what the page
// shown reads as, and the text helpers underneath. Pages come from the demo
// service over real HTTP.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DemoServiceTest.h"
#include "TestEnvironment.h"
#include "foundation/Dispatch.h"
#include "foundation/NSURL.h"
#include "net/NSURLConnection.h"
#include "ui/HTMLDocument.h"
#include "ui/UIScrollView.h"
#include "ui/UIWebView.h"

namespace {

// Redirect targets are URLs with queries of their own, so they are escaped again at each nesting.
// Each hop of the service then removes one layer.
std::string queryEscaped(const std::string& text) { return NSURL::percentEscape(text, NSURL::reservedForQueryValue()); }

// Records every delegate call; refuses the URLs a test names.
class WebViewRecordingDelegate : public UIWebViewDelegate {
 public:
  struct Ask {
    std::string url;
    UIWebViewNavigationType type;
  };
  std::vector<Ask> asked;
  std::vector<std::string> events;  // "start", "finish", "fail DOMAIN CODE"
  std::vector<Error> errors;
  // Called for every navigation without a check, so it must always hold a function; an empty one
  // would throw. Tests replace it with lambdas that copy what they need, since the delegate can
  // outlive a test's locals.
  std::function<bool(const std::string&)> refuse = [](const std::string&) { return false; };
  // May stay empty. It runs after the navigation is recorded and before it is answered, so a test
  // can act on the view in the middle of the decision.
  std::function<void(UIWebView&)> onShouldStart;

  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                  UIWebViewNavigationType type) override {
    asked.push_back({request.URL(), type});
    if (onShouldStart) onShouldStart(webView);
    return !refuse(request.URL());
  }
  void webViewDidStartLoad(UIWebView&) override { events.push_back("start"); }
  void webViewDidFinishLoad(UIWebView&) override { events.push_back("finish"); }
  void didFailLoadWithError(UIWebView&, const Error& error) override {
    events.push_back("fail " + error.domain + " " + std::to_string(error.code));
    errors.push_back(error);
  }
  bool ended() const {
    // rfind with position 0 matches only at the start, so any "fail DOMAIN CODE" event qualifies.
    return !events.empty() && (events.back() == "finish" || events.back().rfind("fail", 0) == 0);
  }
};

class WebViewTest : public DemoServiceTest<> {
 protected:
  void SetUp() override {
    DemoServiceTest::SetUp();
    webView = UIWebView::create(CGRectMake(0, 0, 320, 400));
    delegate = std::make_shared<WebViewRecordingDelegate>();
    webView->setDelegate(delegate);
  }
  // Also fine when a test has already released the view, as resetting an empty pointer does
  // nothing.
  void TearDown() override {
    webView.reset();
    DemoServiceTest::TearDown();
  }

  std::string url(const std::string& path) const { return service->url(DemoRole::Web, path); }
  // The title is escaped here, but extra is appended as it stands, so it must start with "&" and
  // have its own values escaped.
  std::string page(const std::string& title, const std::string& extra = "") const {
    return url("/test/page?title=" + queryEscaped(title) + "&text=" + queryEscaped("Body of " + title) + extra);
  }
  // Pumps the run loop until the running load has ended.
  void waitForLoad() {
    // Call this after the load has been started. The start event is then already recorded, so
    // before is 1 for a first load and the wait ends with the second event. A navigation refused
    // at once adds no event and would use up the full 10 seconds; such tests drain the clock
    // instead.
    const std::size_t before = delegate->events.size();
    // The result is not checked, so a load that never ends shows up in the expectations of the
    // test that called.
    clock.runUntil([&] { return !webView->isLoading() && delegate->events.size() > before; }, 10);
    clock.drain();
  }
  void load(const std::string& address) {
    webView->loadRequest(NSURLRequest(address));
    waitForLoad();
  }

  UIWebView::Ptr webView;
  std::shared_ptr<WebViewRecordingDelegate> delegate;
};

TEST_F(WebViewTest, LoadsAPageAndReadsItsTitleFromTheTitleElement) {
  // The references travel escaped in the URL and reach the page as written, so the web view has to
  // decode them: 20013 and hexadecimal 6587 are the two characters of 中文.
  const std::string address = page("Tom &amp; Jerry &#20013;&#x6587;");
  load(address);

  ASSERT_EQ(delegate->asked.size(), 1u);
  EXPECT_EQ(delegate->asked[0].url, address);
  EXPECT_EQ(delegate->asked[0].type, UIWebViewNavigationTypeOther);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "finish"}));
  EXPECT_EQ(webView->request().URL(), address);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Tom & Jerry 中文");
  // Surrounding spaces and a closing semicolon are accepted; any other text around the name, such
  // as the assignment below, gives an empty answer.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("  document.title; "), "Tom & Jerry 中文");
  // Only the title is evaluated.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.body.innerHTML"), "");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title = 'x'"), "");
  EXPECT_EQ(webView->document().text, "Body of Tom & Jerry 中文");
  EXPECT_FALSE(webView->canGoBack());
  EXPECT_FALSE(webView->isLoading());
  // The page is shown in the scroll view.
  EXPECT_GT(webView->scrollView()->contentSize().height, 20);
}

TEST_F(WebViewTest, AsksTheDelegateBeforeEachRedirectAndFollowsAllowedOnes) {
  const std::string final = page("Landed");
  // Built from the end backwards: first leads to second, which leads to final. The address of the
  // last page is therefore escaped twice within first.
  const std::string second = url("/test/redirect?code=301&to=" + queryEscaped(final));
  const std::string first = url("/test/redirect?to=" + queryEscaped(second));
  load(first);

  // One question for the first request and one for each of the two redirects, asked before the
  // redirect is fetched.
  ASSERT_EQ(delegate->asked.size(), 3u);
  EXPECT_EQ(delegate->asked[0].url, first);
  EXPECT_EQ(delegate->asked[1].url, second);
  EXPECT_EQ(delegate->asked[2].url, final);
  EXPECT_EQ(delegate->asked[1].type, UIWebViewNavigationTypeOther);
  // One load: one start and one finish for the whole chain.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "finish"}));
  EXPECT_EQ(webView->request().URL(), final);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Landed");
  EXPECT_FALSE(webView->canGoBack());  // redirects are no history entries
}

TEST_F(WebViewTest, ARefusedRedirectIsNeverFetchedAndEndsTheLoadAsInterrupted) {
  // Puts a page on show first, so that there is something the refused load must leave in place.
  load(page("Before"));
  // Drops the events of that first page, so the two counted below belong to the redirected load
  // alone.
  delegate->events.clear();

  // The target would hold its request open at the service if it were fetched.
  const std::string target = url("/test/hold?key=webview-refused");
  delegate->refuse = [target](const std::string& u) { return u == target; };
  load(url("/test/redirect?to=" + queryEscaped(target)));

  ASSERT_EQ(delegate->asked.back().url, target);
  ASSERT_EQ(delegate->events.size(), 2u);
  EXPECT_EQ(delegate->events[0], "start");
  EXPECT_EQ(delegate->events[1], "fail WebKitErrorDomain 102");
  // The condition is never true, so this simply runs the loop for 0.3 seconds and gives an
  // unwanted fetch time to reach the service.
  clock.runUntil([] { return false; }, 0.3);
  auto held = service->get(DemoRole::Web, "/test/held?key=webview-refused");
  ASSERT_TRUE(held.ok());
  // The service counts the requests it is holding under this key; 0 means the target was not
  // fetched.
  EXPECT_EQ(held->body, "0");
  EXPECT_EQ(delegate->events.size(), 2u);
  // The page shown before stays.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Before");
  (void)service->get(DemoRole::Web, "/test/release?key=webview-refused");
}

TEST_F(WebViewTest, RedirectsToOtherSchemesAreOfferedToTheDelegateButNeverFetched) {
  // A login page's redirect to the application's own scheme: the delegate
  // reads it and refuses it; when allowed, the web view cannot load it.
  struct Case {
    bool refuse;
    std::string expectedEnd;
  };
  // Refusing ends the load as interrupted (102 in the WebKit domain). Allowing it gets as far as
  // the loader, which reports an unsupported URL (-1002).
  for (const Case& c : {Case{true, "fail WebKitErrorDomain 102"}, Case{false, "fail NSURLErrorDomain -1002"}}) {
    delegate->asked.clear();
    delegate->events.clear();
    const std::string appURL = "kolu-lumeta://oauth?code=abc123&state=s1";
    // A test for the start of the string, since rfind from position 0 cannot match further on. The
    // service URL that contains this address as a parameter is therefore not refused.
    delegate->refuse = [c](const std::string& u) { return c.refuse && u.rfind("kolu-lumeta:", 0) == 0; };
    load(url("/test/redirect?to=" + queryEscaped(appURL)));
    ASSERT_EQ(delegate->asked.size(), 2u) << c.refuse;
    EXPECT_EQ(delegate->asked[1].url, appURL);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", c.expectedEnd})) << c.refuse;
  }
}

TEST_F(WebViewTest, StopLoadingReportsTheCancelledError) {
  webView->loadRequest(NSURLRequest(url("/test/hold?key=webview-stop")));
  ASSERT_TRUE(webView->isLoading());
  // Waits until the service really holds the request, so that stopLoading meets one in flight and
  // not one still to be sent.
  clock.runUntil(
      [&] {
        auto held = service->get(DemoRole::Web, "/test/held?key=webview-stop");
        return held.ok() && held->body == "1";
      },
      10);

  webView->stopLoading();
  EXPECT_FALSE(webView->isLoading());
  // Read without running the loop in between: the error is reported from within stopLoading.
  ASSERT_EQ(delegate->events, (std::vector<std::string>{"start", "fail NSURLErrorDomain -999"}));
  EXPECT_EQ(delegate->errors.back().code, NSURLErrorCancelled);

  // The answer that comes later is dropped; stopping when idle says nothing.
  (void)service->get(DemoRole::Web, "/test/release?key=webview-stop");
  clock.runUntil([] { return false; }, 0.3);
  webView->stopLoading();
  EXPECT_EQ(delegate->events.size(), 2u);
  // No page was ever shown, so there is no current request; the one that was stopped does not
  // count.
  EXPECT_EQ(webView->request().URL(), "");
}

TEST_F(WebViewTest, ANewNavigationCancelsTheRunningOne) {
  webView->loadRequest(NSURLRequest(url("/test/hold?key=webview-replace")));
  webView->loadRequest(NSURLRequest(page("Second")));
  // By now start, fail and start are recorded, so the wait is for a fourth event, the finish of
  // the second page.
  waitForLoad();
  (void)service->get(DemoRole::Web, "/test/release?key=webview-replace");
  EXPECT_EQ(delegate->events,
            (std::vector<std::string>{"start", "fail NSURLErrorDomain -999", "start", "finish"}));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Second");
}

TEST_F(WebViewTest, ARefusedFirstLoadReportsNothing) {
  delegate->refuse = [](const std::string&) { return true; };
  webView->loadRequest(NSURLRequest(page("Never")));
  // Draining is enough, and waitForLoad would not do, because a refused first load yields no event
  // to wait for.
  clock.drain();
  EXPECT_EQ(delegate->asked.size(), 1u);
  EXPECT_TRUE(delegate->events.empty());
  EXPECT_FALSE(webView->isLoading());
}

TEST_F(WebViewTest, LinksBackForwardAndReloadAreNavigationsOfTheirType) {
  const std::string second = page("Second");
  // A relative link on the first page leads to the second.
  const std::string relative = second.substr(second.find("/test/page"));
  const std::string first = page("First", "&link=" + queryEscaped(relative));
  load(first);
  ASSERT_EQ(webView->linkURLs(), (std::vector<std::string>{second}));

  // Takes the href as written in the page, here the relative one; the web view resolves it before
  // it asks the delegate.
  webView->followLink(webView->document().links.at(0).href);
  waitForLoad();
  EXPECT_EQ(delegate->asked.back().url, second);
  EXPECT_EQ(delegate->asked.back().type, UIWebViewNavigationTypeLinkClicked);
  EXPECT_TRUE(webView->canGoBack());
  EXPECT_FALSE(webView->canGoForward());

  webView->goBack();
  waitForLoad();
  EXPECT_EQ(delegate->asked.back().type, UIWebViewNavigationTypeBackForward);
  EXPECT_EQ(webView->request().URL(), first);
  EXPECT_FALSE(webView->canGoBack());
  EXPECT_TRUE(webView->canGoForward());

  webView->goForward();
  waitForLoad();
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Second");

  // Reloading happens at the current history entry. It adds none, so going back stays possible and
  // nothing lies ahead.
  webView->reload();
  waitForLoad();
  EXPECT_EQ(delegate->asked.back().type, UIWebViewNavigationTypeReload);
  EXPECT_EQ(delegate->asked.back().url, second);
  EXPECT_TRUE(webView->canGoBack());
  EXPECT_FALSE(webView->canGoForward());

  // A refused back navigation leaves the history as it was.
  delegate->refuse = [](const std::string&) { return true; };
  // The place in the history may move only once the navigation is allowed; moving it beforehand
  // would leave request() and canGoBack() out of step with the page shown.
  webView->goBack();
  clock.drain();
  EXPECT_EQ(webView->request().URL(), second);
  EXPECT_TRUE(webView->canGoBack());
}

TEST_F(WebViewTest, ReloadAfterAFailedOrStoppedFirstLoadTriesItAgain) {
  // The first load fails (its redirect is refused, or it is stopped), so no
  // page is shown; reload asks for the same navigation again and, allowed
  // this time, it becomes the first page.
  const std::string landed = page("Landed");
  const std::string first = url("/test/redirect?to=" + queryEscaped(landed));
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "failed");
    // Each pass needs a view that has never shown a page, since reload would otherwise apply to
    // that page.
    webView = UIWebView::create(CGRectMake(0, 0, 320, 400));
    delegate = std::make_shared<WebViewRecordingDelegate>();
    webView->setDelegate(delegate);
    if (stopped) {
      webView->loadRequest(NSURLRequest(first));
      // Stopped before the loop runs at all, so no answer can arrive first and the outcome does
      // not depend on timing.
      webView->stopLoading();
    } else {
      delegate->refuse = [landed](const std::string& u) { return u == landed; };
      load(first);
      // Remembers the URL that was asked for and not the redirect target that was refused, so a
      // reload walks the whole chain again.
      EXPECT_EQ(webView->failedRequest().URL(), first);
    }
    ASSERT_EQ(delegate->events.size(), 2u);
    EXPECT_EQ(delegate->events[0], "start");
    EXPECT_EQ(delegate->events[1].rfind("fail", 0), 0u);
    EXPECT_EQ(webView->request().URL(), "");

    delegate->refuse = [](const std::string&) { return false; };
    webView->reload();
    waitForLoad();
    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_EQ(delegate->asked.back().url, landed);
    // The last two questions are the reload of the first URL and then its redirect. Only the first
    // of them carries the reload type.
    EXPECT_EQ(delegate->asked[delegate->asked.size() - 2].url, first);
    EXPECT_EQ(delegate->asked[delegate->asked.size() - 2].type, UIWebViewNavigationTypeReload);
    EXPECT_EQ(webView->request().URL(), landed);
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Landed");
    // The failed attempt left no history entry, so the page that finally loads is the first one.
    EXPECT_FALSE(webView->canGoBack());
  }
}

TEST_F(WebViewTest, FailuresAndErrorPages) {
  // An error status is still a page; a chain of redirects without end and an
  // unreachable host fail in NSURLErrorDomain.
  load(url("/test/status?code=404"));
  EXPECT_EQ(delegate->events.back(), "finish");

  load(url("/test/redirect-loop"));
  EXPECT_EQ(delegate->events.back(), "fail NSURLErrorDomain -1007");
  // One question for the 404 page, one for the first request of the loop and one for each redirect
  // followed. The redirect beyond the limit ends the load without another question.
  EXPECT_EQ(delegate->asked.size(), 2u + UIWebView::kMaxRedirects);

  // Nothing listens on this local port, so the connection is refused at once and the test needs
  // neither a name lookup nor a timeout.
  load("http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/nothing");
  EXPECT_EQ(delegate->events.back(), "fail NSURLErrorDomain -1004");
}

TEST_F(WebViewTest, HTMLStringsLoadOnTheNextTurnWithTheirBaseURL) {
  webView->loadHTMLString("<html><title>Local &lt;page&gt;</title><body><a href=\"b.html\">b</a></body></html>",
                          "http://example.test/dir/a.html");
  // The start is reported within the call, the finish only when the loop turns. The caller can
  // therefore still stop or replace the load in between.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start"}));
  clock.drain();
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "finish"}));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Local <page>");
  // The last part of the base path, a.html, is replaced by the link's own name.
  EXPECT_EQ(webView->linkURLs(), (std::vector<std::string>{"http://example.test/dir/b.html"}));
}

// Adds numbered paragraphs until the page reaches 200 * 1024 = 204800 bytes. The size is in bytes,
// so a Chinese character counts as three. The tests below depend on the page being long enough to
// be laid out by a worker.
std::string longPage(const std::string& title) {
  std::string html = "<html><head><title>" + title + "</title></head><body>";
  for (int n = 0; html.size() < 200 * 1024; ++n)
    html += "<p>第" + std::to_string(n) + "话：书架会在所有设备之间同步。The shelf syncs.</p>";
  return html + "</body></html>";
}

TEST_F(WebViewTest, ALongPageIsLaidOutOffTheMainRunLoopAndReplacesThePageShownWhenReady) {
  webView->loadHTMLString("<title>Short</title><p>short</p>", "http://a.test/short");
  clock.drain();
  webView->loadHTMLString(longPage("Long"), "http://a.test/long");
  std::string titleMeanwhile;
  bool loadingMeanwhile = false;
  // Queued behind the load's own first turn, so it runs while the long page is with the worker.
  // The results are captured by reference and read only after waitForLoad has let the block run.
  Dispatch::asyncMain([&] {
    titleMeanwhile = webView->stringByEvaluatingJavaScriptFromString("document.title");
    loadingMeanwhile = webView->isLoading();
  });
  waitForLoad();
  // The old page has to stay readable until the new one is complete, although the view already
  // reports that it is loading.
  EXPECT_EQ(titleMeanwhile, "Short");
  EXPECT_TRUE(loadingMeanwhile);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Long");
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "finish", "start", "finish"}));
  EXPECT_GT(webView->scrollView()->contentSize().height, 5000);
}

TEST_F(WebViewTest, ALongPageStillBeingLaidOutIsDroppedWhenStoppedReplacedOrItsViewGoes) {
  struct Case {
    const char* name;
    // Gets the fixture's own pointer by reference, because one case empties it to let the view go.
    std::function<void(UIWebView::Ptr&)> meanwhile;
    std::vector<std::string> events;
    // An empty string means that no titled page is shown; null means there is no view left to ask.
    const char* title;
  } cases[] = {
      {"stopped", [](UIWebView::Ptr& view) { view->stopLoading(); },
       {"start", "fail NSURLErrorDomain -999"}, ""},
      {"replaced", [](UIWebView::Ptr& view) { view->loadHTMLString("<title>Other</title>", ""); },
       {"start", "fail NSURLErrorDomain -999", "start", "finish"}, "Other"},
      {"view gone", [](UIWebView::Ptr& view) { view.reset(); }, {"start"}, nullptr},
  };
  for (const auto& c : cases) {
    webView = UIWebView::create(CGRectMake(0, 0, 320, 400));
    delegate = std::make_shared<WebViewRecordingDelegate>();
    webView->setDelegate(delegate);
    webView->loadHTMLString(longPage("Long"), "http://a.test/long");
    // The page's text is handed to a worker on the first turn; the next
    // block comes before the page can be back.
    Dispatch::asyncMain([&] { c.meanwhile(webView); });
    // The first drain hands the text to the worker and runs the interruption. Waiting for the
    // workers then lets the layout finish, and the second drain delivers its result, which must be
    // dropped. Without the last two steps a late finish would go unnoticed.
    clock.drain();
    Dispatch::waitGlobalIdle();
    clock.drain();
    // A view that goes away reports nothing more, so that case ends with the start alone.
    EXPECT_EQ(delegate->events, c.events) << c.name;
    if (c.title) {
      EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), c.title) << c.name;
    }
  }
}

TEST_F(WebViewTest, TheDelegateMayStopTheLoadFromItsNavigationWatch) {
  // A login page's watch stops the web view while refusing the redirect: the
  // load ends once, as cancelled.
  const std::string target = page("Target");
  delegate->refuse = [target](const std::string& u) { return u == target; };
  delegate->onShouldStart = [target, this](UIWebView& view) {
    // The question is recorded before this hook runs, so the last entry is the one being decided.
    // stopLoading reports the cancellation here, and the refusal that follows must not add a
    // second failure.
    if (delegate->asked.back().url == target) view.stopLoading();
  };
  load(url("/test/redirect?to=" + queryEscaped(target)));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "fail NSURLErrorDomain -999"}));
}

TEST_F(WebViewTest, TheDelegateMayReleaseTheWebViewWhenTheLoadEnds) {
  struct Releaser : UIWebViewDelegate {
    // Points at the fixture's pointer. Resetting it inside the callback drops that reference while
    // the web view is still in the middle of reporting, so the view must not rely on it
    // afterwards.
    UIWebView::Ptr* holder = nullptr;
    bool finished = false;
    void webViewDidFinishLoad(UIWebView&) override {
      finished = true;
      holder->reset();
    }
  };
  auto releaser = std::make_shared<Releaser>();
  releaser->holder = &webView;
  webView->setDelegate(releaser);
  webView->loadRequest(NSURLRequest(page("Bye")));
  // Watches the delegate and not the view: waitForLoad would call isLoading through a pointer that
  // is null by then.
  clock.runUntil([&] { return releaser->finished; }, 10);
  EXPECT_TRUE(releaser->finished);
  EXPECT_EQ(webView, nullptr);
}

// ---- Text helpers ------------------------------------------------------------------

TEST(HTMLDocumentTest, DecodesCharacterReferences) {
  // Zero, a surrogate (D800) and 1114112, one past the last code point 10FFFF, become the
  // replacement character U+FFFD. Unknown names, missing semicolons and references without valid
  // digits stay as written.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a &amp; b", "a & b"},
      {"&lt;p&gt; &quot;q&quot; &apos;", "<p> \"q\" '"},
      {"&#20013;&#x6587;&#X41;", "中文A"},
      {"&#0; &#xD800; &#1114112;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
      {"&bogus; &amp no semicolon; &#; &#xZZ;", "&bogus; &amp no semicolon; &#; &#xZZ;"},
      {"&nbsp;&hellip;&mdash;", "\xC2\xA0…—"},
      {"&amp;amp;", "&amp;"},  // decoded once only
  };
  for (const auto& c : cases) EXPECT_EQ(HTMLDocument::decodeEntities(c.in), c.out) << c.in;
}

TEST_F(WebViewTest, ThePageShownGivesItsTitleTextAndLinks) {
  // The script and the comment each hold a false title element, and the last paragraph has "<"
  // signs that open no tag. None of them may disturb the title or the text.
  webView->loadHTMLString(
      "<!DOCTYPE html><html><head>\n<TITLE>\n  Chapter   1 &middot; Start\n</TITLE>"
      "<style>body { color: red }</style><script>var t = '<title>no</title>';</script></head>"
      "<body><!-- <title>hidden</title> --><h1>Heading</h1><p>First   line<br>second <b>bold</b></p>"
      "<a href='/x?a=1&amp;b=2'>Go <i>there</i></a><a name=anchor>not a link</a>"
      "<p>1 < 2 and a stray <</p></body></html>",
      "http://a.test/page");
  clock.drain();
  const HTMLDocument& doc = webView->document();
  EXPECT_EQ(doc.title, "Chapter 1 · Start");
  // Runs of white space shrink to one space, and blocks and line breaks start a new line. The two
  // anchors are inline with nothing between them, so "there" and "not" run together.
  EXPECT_EQ(doc.text, "Heading\nFirst line\nsecond bold\nGo therenot a link\n1 < 2 and a stray <");
  // An anchor that has only a name is not a link.
  ASSERT_EQ(doc.links.size(), 1u);
  // The href is decoded but not resolved; linkURLs() resolves it against the base.
  EXPECT_EQ(doc.links[0].href, "/x?a=1&b=2");
  EXPECT_EQ(doc.links[0].text, "Go there");
  EXPECT_EQ(webView->linkURLs(), std::vector<std::string>{"http://a.test/x?a=1&b=2"});

  webView->loadHTMLString("<p>no title</p>", "");
  clock.drain();
  EXPECT_EQ(webView->document().title, "");
  EXPECT_EQ(webView->document().text, "no title");
  webView->loadHTMLString("", "");
  clock.drain();
  // An empty page still replaces the one before, so the text "no title" must be gone.
  EXPECT_EQ(webView->document().text, "");
}

TEST(HTMLDocumentTest, ResolvesReferencesAgainstABase) {
  // Has a last segment with a parameter and a query, so the cases show what is kept. "g" replaces
  // "d;p?q", "?y" replaces only the query, and an empty reference gives the base back.
  const std::string base = "http://a.test/b/c/d;p?q";
  struct Case {
    const char* reference;
    const char* resolved;
  } cases[] = {
      {"g", "http://a.test/b/c/g"},          {"./g", "http://a.test/b/c/g"},
      {"g/", "http://a.test/b/c/g/"},        {"/g", "http://a.test/g"},
      {"//g.test/x", "http://g.test/x"},     {"?y", "http://a.test/b/c/d;p?y"},
      {"#s", "http://a.test/b/c/d;p?q#s"},   {"../g", "http://a.test/b/g"},
      {"../../../g", "http://a.test/g"},     {"", "http://a.test/b/c/d;p?q"},
      {"https://o.test/p", "https://o.test/p"}, {"kolu-lumeta://x?code=1", "kolu-lumeta://x?code=1"},
      {".", "http://a.test/b/c/"},           {"g?y/./x", "http://a.test/b/c/g?y/./x"},
  };
  // "../../../g" asks for three levels up where the base has two, and the surplus step is ignored.
  // Dots are taken as steps only in the path, so "g?y/./x" keeps its query as it is.
  for (const auto& c : cases) EXPECT_EQ(HTMLDocument::resolveURL(base, c.reference), c.resolved) << c.reference;
  // A base without any path still needs the slash between the host and the reference.
  EXPECT_EQ(HTMLDocument::resolveURL("http://h.test", "p"), "http://h.test/p");
}

}  // namespace
