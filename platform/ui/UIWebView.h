#pragma once
// UIWebView: a browser view. It fetches pages with the stand-in's HTTP
// client, taking every redirect hop itself, and draws each page laid out by
// litehtml (WebPage) in a view inside its scroll view, whose content size is
// the page's size. Linked style sheets and pictures load afterwards
// (WebResourceLoader) and the page is laid out again as they arrive. A page
// body longer than the build setting "KLWebPageMaxBytes" (default
// kDefaultMaxPageBytes) is cut there, never held whole.
//
// Pages longer than kMainThreadPageBytes are parsed and laid out on a worker
// thread, never on the main run loop: the page shown stays until the new one
// is laid out, and the load finishes when it appears. Shorter pages (a few
// milliseconds of work) are laid out on the main run loop, so that an HTML
// string finishes on the next turn. A page parsed again (a style sheet or picture
// arrived) is likewise made on a worker and takes the place of the one
// shown, keeping what was typed into its fields. A load stopped or replaced,
// or a web view gone, before its page is ready drops the page.
//
// A tap on a link, or a submitted form (GET or POST, fields URL-encoded in
// document order), is a navigation of its own: the delegate is asked with
// "link clicked" or "form submitted" first.
//
// Every navigation (the first load, each redirect, each link, back, forward,
// reload, an HTML string) is first offered to the delegate's
// shouldStartLoadWithRequest; a refused one does not happen. An allowed load
// reports webViewDidStartLoad once, then webViewDidFinishLoad or
// didFailLoadWithError once:
// - stopLoading, or a new navigation over a running load, fails it with
//   NSURLErrorDomain -999 (cancelled);
// - a redirect the delegate refuses fails it with WebKitErrorDomain 102
//   (frame load interrupted), and the redirect target is never fetched;
// - network failures come in NSURLErrorDomain (-1001 timed out, -1002
//   unsupported URL, -1004 cannot connect, -1007 too many redirects).
// HTTP error pages (404, 500...) are pages: they finish like any other.
//
// Scripts never run: the page's own scripts are ignored, and of the scripts
// the application evaluates only "document.title" answers (the committed
// page's title element); every other script answers "".
//
// Delegate callbacks run on the main run loop; the delegate is held weakly
// and may stop, reload or release the web view from inside any callback.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Result.h"
#include "net/NSURLRequest.h"
#include "ui/HTMLDocument.h"
#include "ui/UIView.h"

class HttpRequest;
class UIWebView;
class UIScrollView;
class WebPage;
class WebPageView;
class WebResourceLoader;
class WebResourceSnapshot;
struct WebFormControl;

enum UIWebViewNavigationType : int {
  UIWebViewNavigationTypeLinkClicked = 0,
  UIWebViewNavigationTypeFormSubmitted = 1,
  UIWebViewNavigationTypeBackForward = 2,
  UIWebViewNavigationTypeReload = 3,
  UIWebViewNavigationTypeFormResubmitted = 4,
  UIWebViewNavigationTypeOther = 5,
};

// The error a refused redirect ends its load with.
inline constexpr char WebKitErrorDomain[] = "WebKitErrorDomain";
inline constexpr int WebKitErrorFrameLoadInterruptedByPolicyChange = 102;
// NSURLErrorDomain code of a chain of redirects longer than UIWebView::kMaxRedirects.
inline constexpr int NSURLErrorHTTPTooManyRedirects = -1007;

// Every method is optional.
class UIWebViewDelegate {
 public:
  virtual ~UIWebViewDelegate() = default;
  virtual bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                          UIWebViewNavigationType navigationType) {
    (void)webView;
    (void)request;
    (void)navigationType;
    return true;
  }
  virtual void webViewDidStartLoad(UIWebView& webView) { (void)webView; }
  virtual void webViewDidFinishLoad(UIWebView& webView) { (void)webView; }
  virtual void didFailLoadWithError(UIWebView& webView, const Error& error) {
    (void)webView;
    (void)error;
  }
};

class UIWebView : public UIView {
 public:
  using Ptr = std::shared_ptr<UIWebView>;
  static constexpr int kMaxRedirects = 10;
  static constexpr std::int64_t kDefaultMaxPageBytes = 2 << 20;
  static constexpr std::size_t kMainThreadPageBytes = 8 * 1024;

  static Ptr create(CGRect frame = CGRectZero) { return makeView<UIWebView>(frame); }
  explicit UIWebView(CGRect frame = CGRectZero);
  ~UIWebView() override;

  std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // ---- Loading ----
  void loadRequest(const NSURLRequest& request);
  // Shows `html` as a page whose URL is `baseURL` ("about:blank" when empty);
  // relative links resolve against it. Finishes on the next run-loop turn
  // (a long page: once laid out, on a later turn).
  void loadHTMLString(const std::string& html, const std::string& baseURL);
  // Loads the page shown again; before any page is shown (the first load
  // failed or was stopped), the last navigation asked for.
  void reload();
  // Fails the running load with -999; nothing happens when none runs.
  void stopLoading();
  bool isLoading() const { return loading_ != nullptr; }
  // The request of the page shown (its final URL after redirects); an empty
  // URL before the first page.
  const NSURLRequest& request() const;
  // The request (the redirect hop) of the last load that failed other than
  // by being stopped or replaced, for the caller's failure line; empty
  // before any.
  const NSURLRequest& failedRequest() const { return failedRequest_; }

  // ---- History ----
  bool canGoBack() const { return current_ > 0; }
  bool canGoForward() const { return current_ + 1 < static_cast<long>(history_.size()); }
  void goBack();
  void goForward();

  // ---- Scripts and settings ----
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script) const;
  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool on) { scalesPageToFit_ = on; }
  // The view the page is shown in, filling the web view (made on first use).
  const std::shared_ptr<UIScrollView>& scrollView();

  // ---- The page shown ----
  // Its title, text and links.
  const HTMLDocument& document() const;
  // The view the page is drawn in (inside the scroll view).
  const std::shared_ptr<WebPageView>& pageView();
  // Where the first element matching a CSS selector is, in this view's
  // coordinates (scrolling included); nothing when no element matches.
  std::optional<CGRect> frameOfElement(const std::string& selector);
  // Whether the page shown was cut at the size limit.
  bool isPageCut() const { return pageCut_; }
  // Style sheets and pictures of the page still loading, and the page being
  // made again with those that arrived (one).
  std::size_t pendingResourceCount() const;
  // The body limit in bytes (the build setting, else the default).
  static std::int64_t maxPageBytes();
  // The links of the page shown, resolved against its URL.
  std::vector<std::string> linkURLs() const;
  // Follows a link as a tap on it would (navigation type "link clicked"); a
  // relative URL resolves against the page shown.
  void followLink(const std::string& url);

  void layoutSubviews() override;

 private:
  struct HistoryEntry {
    NSURLRequest request;
    std::optional<std::string> html;  // pages made with loadHTMLString
  };
  // Where a navigation lands in the history when it commits.
  enum class HistoryMove { Push, Jump, Replace };
  struct Load {
    unsigned id = 0;
    NSURLRequest request;             // the hop being fetched
    std::optional<std::string> html;
    HistoryMove move = HistoryMove::Push;
    long targetIndex = -1;            // Jump: the entry to show
    int redirects = 0;
    std::shared_ptr<HttpRequest> http;
  };

  // Asks the delegate, then starts the load; false when refused.
  bool navigate(NSURLRequest request, UIWebViewNavigationType type, HistoryMove move, long targetIndex,
                std::optional<std::string> html);
  void goToEntry(long index);
  void fetch(const std::shared_ptr<Load>& load);
  void received(const std::shared_ptr<Load>& load);
  // Lays the page out on a worker, then presents it.
  void commit(const std::shared_ptr<Load>& load, const std::string& finalURL, const std::string& html);
  void present(const std::shared_ptr<Load>& load, const std::string& finalURL, const std::shared_ptr<WebPage>& page,
               const WebResourceSnapshot& snapshot, int width);
  // Parses the page shown again on a worker with the sheets and pictures
  // there are now; one at a time, the last request after the running one.
  void rebuildPage();
  void rebuilt(const std::shared_ptr<WebPage>& page, const WebResourceSnapshot& snapshot, unsigned generation,
               int width);
  // The size pages are laid out for (the web view's, else the screen's).
  std::pair<int, int> layoutSize() const;
  // Ends the running load (if it is still `load`) with an error.
  void fail(const std::shared_ptr<Load>& load, const Error& error);
  // Drops the running load without telling anyone; answers it.
  std::shared_ptr<Load> detachLoad();
  bool isCurrent(const std::shared_ptr<Load>& load) const { return load && loading_ == load; }
  void ensureContentViews();
  void showDocument();
  void pageChanged();
  void submit(const WebFormControl& submitter);
  std::string currentURL() const;
  std::weak_ptr<UIWebView> weakSelf() { return std::static_pointer_cast<UIWebView>(sharedView()); }

  std::weak_ptr<UIWebViewDelegate> delegate_;
  std::shared_ptr<UIScrollView> scrollView_;
  std::shared_ptr<WebPageView> pageView_;
  // Declared before the page, which uses it: destroyed after it.
  std::unique_ptr<WebResourceLoader> resources_;
  std::shared_ptr<WebPage> page_;
  bool pageCut_ = false;
  unsigned pageGeneration_ = 0;  // counts pages presented
  bool rebuilding_ = false;
  bool rebuildAgain_ = false;
  int laidOutWidth_ = 0;
  std::vector<HistoryEntry> history_;
  long current_ = -1;
  std::optional<HistoryEntry> lastAsked_;  // the last navigation allowed to start
  NSURLRequest failedRequest_;
  std::shared_ptr<Load> loading_;
  unsigned nextLoadId_ = 1;
  bool scalesPageToFit_ = false;
};
