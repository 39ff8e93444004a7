/*
 * Takes a web view's page from a request to something drawn. navigate() asks the delegate and
 * creates a Load, fetch() and received() take turns over the redirect hops, commit() builds the
 * page and present() enters it in the history and shows it. Afterwards rebuildPage() and rebuilt()
 * remake the shown page as its sheets and pictures arrive. Late results are told apart by two
 * marks: isCurrent() compares a load with loading_, and pageGeneration_ does the same for
 * rebuilds. Delegate callbacks may stop or replace a load, so it is tested again before it goes
 * on.
 */
#include "ui/UIWebView.h"

#include <algorithm>

#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/TextEncoding.h"
#include "net/HttpRequest.h"
#include "net/NSURLConnection.h"
#include "ui/UIScrollView.h"
#include "ui/WebPage.h"
#include "ui/WebPageView.h"
#include "ui/WebResourceLoader.h"

namespace {

NSMutableURLRequest mutableCopy(const NSURLRequest& request) {
  NSMutableURLRequest copy;
  // Assigns just the NSURLRequest part, which lets a plain request be changed without touching the
  // caller's.
  static_cast<NSURLRequest&>(copy) = request;
  return copy;
}

// Other 3xx answers, such as 304, are not followed; received() shows their body as a page.
bool isRedirectStatus(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// The client's errors in the domain the web view's delegates read.
Error urlErrorFrom(const std::optional<Error>& httpError) {
  // A failure that carries no error still gives the delegate one, reported as a failed connection.
  if (!httpError) return Error::make(NSURLErrorDomain, NSURLErrorCannotConnectToHost, "the page could not be loaded");
  int code = NSURLErrorCannotConnectToHost;
  switch (static_cast<HttpErrorCode>(httpError->code)) {
    case HttpErrorCode::TimedOut: code = NSURLErrorTimedOut; break;
    case HttpErrorCode::UnsupportedScheme:
    case HttpErrorCode::InvalidRequest: code = NSURLErrorUnsupportedURL; break;
    case HttpErrorCode::Cancelled: code = NSURLErrorCancelled; break;
    // Codes without a case of their own keep the cannot-connect code set above, while the client's
    // message is passed on below.
    default: break;
  }
  return Error::make(NSURLErrorDomain, code, httpError->message);
}

Error cancelledError() { return Error::make(NSURLErrorDomain, NSURLErrorCancelled, "cancelled"); }

// Page bytes as UTF-8: UTF-8 pages as they are, else GB 18030 (the service's
// older pages), else with the broken bytes replaced.
std::string pageText(const Data& body) {
  const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
  // UTF-8 is tried first because its multi-byte text can often be read as GB 18030 too, which
  // would give wrong characters without any failure.
  if (TextEncoding::isValidUtf8(bytes)) return std::string(bytes);
  if (auto converted = TextEncoding::fromGB18030(bytes)) return *converted;
  return TextEncoding::repairUtf8(bytes);
}

std::string trimScript(const std::string& script) {
  const char* spaces = " \t\r\n";
  const auto first = script.find_first_not_of(spaces);
  if (first == std::string::npos) return "";
  std::string out = script.substr(first, script.find_last_not_of(spaces) - first + 1);
  // Takes off semicolons and blanks in any mix: " document.title ; " is first cut to
  // "document.title ;", then loses the semicolon and the space before it.
  while (!out.empty() && (out.back() == ';' || out.back() == ' ' || out.back() == '\t' || out.back() == '\n')) {
    out.pop_back();
  }
  return out;
}

// Drops the web view's hold on a page. A long page's elements take longer
// to free than a frame lasts: such a page is let go on a worker (whose
// allocator pool then serves the next page made there).
void releaseWebPage(std::shared_ptr<WebPage> page) {
  // A null or short page needs no worker: the by-value parameter drops its hold on return. Callers
  // take the page away from the page view first, so that view does not keep it alive.
  if (!page || page->html().size() <= UIWebView::kMainThreadPageBytes) return;
  Dispatch::asyncGlobal([page = std::move(page)]() mutable { page.reset(); });
}

}  // namespace

// The loader exists from the start, so pendingResourceCount() can use it without a check; the
// scroll and page views wait for ensureContentViews().
UIWebView::UIWebView(CGRect frame) : UIView(frame), resources_(std::make_unique<WebResourceLoader>()) {}

UIWebView::~UIWebView() {
  // No delegate call from here: the view is going away.
  if (loading_ && loading_->http) loading_->http->cancel();
  // The page uses this view's resources: the page view may live on.
  if (pageView_) pageView_->setPage(nullptr);
  releaseWebPage(std::move(page_));
}

std::int64_t UIWebView::maxPageBytes() {
  const std::string setting = NSBundle::mainBundle().buildSetting("KLWebPageMaxBytes");
  // Digits only and at most 15 of them, so std::stoll can neither throw nor overflow. An unset,
  // malformed or zero setting falls through to the default.
  if (!setting.empty() && setting.size() < 16 && setting.find_first_not_of("0123456789") == std::string::npos) {
    const std::int64_t bytes = std::stoll(setting);
    if (bytes > 0) return bytes;
  }
  return kDefaultMaxPageBytes;
}

const HTMLDocument& UIWebView::document() const {
  static const HTMLDocument none;
  return page_ ? page_->summary() : none;
}

// A rebuild counts as one even when rebuildAgain_ has another queued behind it.
std::size_t UIWebView::pendingResourceCount() const { return resources_->pendingCount() + (rebuilding_ ? 1 : 0); }

const NSURLRequest& UIWebView::request() const {
  static const NSURLRequest none;
  // current_ is -1 until a page is presented, which gives the empty request. Otherwise the
  // reference points into history_ and is good only until the history changes.
  return current_ >= 0 && current_ < static_cast<long>(history_.size()) ? history_[current_].request : none;
}

std::string UIWebView::currentURL() const { return request().URL(); }

// ---- Navigations ---------------------------------------------------------------

void UIWebView::loadRequest(const NSURLRequest& request) {
  navigate(request, UIWebViewNavigationTypeOther, HistoryMove::Push, -1, std::nullopt);
}

void UIWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  // The string travels as an optional that has a value, so even an empty one is loaded as a string
  // and not fetched from baseURL.
  navigate(NSURLRequest(baseURL.empty() ? std::string("about:blank") : baseURL), UIWebViewNavigationTypeOther,
           HistoryMove::Push, -1, html);
}

void UIWebView::reload() {
  if (current_ < 0) {
    // No page is shown yet (the first load failed or was stopped): the last
    // navigation asked for is tried again and becomes the first page.
    if (!lastAsked_) return;
    const HistoryEntry entry = *lastAsked_;
    navigate(entry.request, UIWebViewNavigationTypeReload, HistoryMove::Push, -1, entry.html);
    return;
  }
  const HistoryEntry entry = history_[current_];
  // Replace keeps the entries before and after this one; a page made from a string is made again
  // from the stored string.
  navigate(entry.request, UIWebViewNavigationTypeReload, HistoryMove::Replace, current_, entry.html);
}

void UIWebView::goBack() {
  if (canGoBack()) goToEntry(current_ - 1);
}

void UIWebView::goForward() {
  if (canGoForward()) goToEntry(current_ + 1);
}

// current_ stays where it is until present() runs, so a refused, stopped or failed move leaves the
// history on the page still shown.
void UIWebView::goToEntry(long index) {
  const HistoryEntry entry = history_[index];
  navigate(entry.request, UIWebViewNavigationTypeBackForward, HistoryMove::Jump, index, entry.html);
}

void UIWebView::followLink(const std::string& url) {
  // Before the first page there is no base to resolve against, so the URL is taken as given.
  const std::string target = currentURL().empty() ? url : HTMLDocument::resolveURL(currentURL(), url);
  navigate(NSURLRequest(target), UIWebViewNavigationTypeLinkClicked, HistoryMove::Push, -1, std::nullopt);
}

std::vector<std::string> UIWebView::linkURLs() const {
  std::vector<std::string> urls;
  for (const auto& link : document().links) urls.push_back(HTMLDocument::resolveURL(currentURL(), link.href));
  return urls;
}

// The delegate is asked before anything changes, so a refusal leaves a running load alone. The
// answer true means the navigation was allowed, even if a callback has stopped it since.
bool UIWebView::navigate(NSURLRequest request, UIWebViewNavigationType type, HistoryMove move, long targetIndex,
                         std::optional<std::string> html) {
  const auto keepAlive = sharedView();  // the delegate may drop its last reference
  if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, request, type)) return false;

  // A new navigation replaces the running one, which ends as cancelled.
  if (detachLoad()) {
    if (auto d = delegate()) d->didFailLoadWithError(*this, cancelledError());
  }

  // Recorded after the delegate's consent and before the moves below empty both values. Redirects
  // do not update it, so a reload before the first page starts from the request originally asked
  // for.
  lastAsked_ = HistoryEntry{request, html};
  auto load = std::make_shared<Load>();
  load->id = nextLoadId_++;
  load->request = std::move(request);
  load->html = std::move(html);
  load->move = move;
  load->targetIndex = targetIndex;
  loading_ = load;
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
  if (!isCurrent(load)) return true;  // stopped or replaced from inside the callback

  if (load->html || load->request.URL() == "about:blank") {
    // Strings load on the next turn of the run loop, as pages do.
    std::weak_ptr<UIWebView> weak = weakSelf();
    std::weak_ptr<Load> weakLoad = load;
    // Both pointers are weak: a load that was stopped or replaced in the meantime is expired or no
    // longer current, and the turn does nothing.
    Dispatch::asyncMain([weak, weakLoad] {
      auto self = weak.lock();
      auto l = weakLoad.lock();
      if (!self || !self->isCurrent(l)) return;
      std::string html = l->html.value_or("");
      self->pageCut_ = static_cast<std::int64_t>(html.size()) > maxPageBytes();
      // The cut counts bytes and can split a multi-byte character at the end, hence the repair. A
      // string exactly as long as the limit is kept whole.
      if (self->pageCut_) html = TextEncoding::repairUtf8(std::string_view(html).substr(0, maxPageBytes()));
      self->commit(l, l->request.URL(), html);
    });
  } else {
    fetch(load);
  }
  return true;
}

void UIWebView::fetch(const std::shared_ptr<Load>& load) {
  auto http = HttpRequest::requestWithURL(load->request.URL());
  // The client must hand redirects back, because received() counts each one and offers it to the
  // delegate.
  http->setFollowRedirects(false);
  http->setRequestMethod(load->request.HTTPMethod());
  for (const auto& [name, value] : load->request.allHTTPHeaderFields()) http->addRequestHeader(name, value);
  if (!load->request.HTTPBody().empty()) http->setPostBody(load->request.HTTPBody());
  // An interval of zero or less leaves the client's own timeout in force.
  if (load->request.timeoutInterval() > 0) http->setTimeOutSeconds(load->request.timeoutInterval());
  http->setUseCookiePersistence(load->request.HTTPShouldHandleCookies());
  http->setKind(HttpRequestKind::WebPage);
  // Keeps the start of an overlong body instead of failing the request; received() reads the
  // truncated flag for pageCut_.
  http->setMaxBodyBytes(maxPageBytes(), HttpBodyLimit::KeepStart);

  std::weak_ptr<UIWebView> weak = weakSelf();
  std::weak_ptr<Load> weakLoad = load;
  // The load owns the request and the request owns this block, so capturing the load strongly
  // would make a cycle that keeps both alive.
  http->setCompletionBlock([weak, weakLoad](const std::shared_ptr<HttpRequest>&) {
    auto self = weak.lock();
    auto l = weakLoad.lock();
    if (self && self->isCurrent(l)) self->received(l);
  });
  http->setFailedBlock([weak, weakLoad](const std::shared_ptr<HttpRequest>& finished) {
    auto self = weak.lock();
    auto l = weakLoad.lock();
    if (self && self->isCurrent(l)) self->fail(l, urlErrorFrom(finished->error()));
  });
  // Stored before the start, so that detachLoad() can cancel it and received() can read the answer
  // from it.
  load->http = http;
  http->startAsynchronous();
}

// Decides what an answer means: a page to commit, or a further hop that goes back to fetch() with
// the same Load, so the delegate sees one start for the whole chain.
void UIWebView::received(const std::shared_ptr<Load>& load) {
  const auto keepAlive = sharedView();
  const auto http = load->http;
  const int status = http->responseStatusCode();
  const auto location = http->responseHeader("Location");
  // A redirect status without a Location has nowhere to go, so its body is shown as a page.
  if (!isRedirectStatus(status) || !location || location->empty()) {
    pageCut_ = http->response().truncated;
    commit(load, load->request.URL(), pageText(http->responseData()));
    return;
  }

  // Counted before the comparison: with kMaxRedirects at 10, the tenth redirect is still followed
  // and the eleventh, making the count 11, fails the load.
  if (++load->redirects > kMaxRedirects) {
    fail(load, Error::make(NSURLErrorDomain, NSURLErrorHTTPTooManyRedirects, "too many redirects"));
    return;
  }
  // A relative Location resolves against the hop that sent it, not against the first request or
  // the page shown.
  const std::string target = HTMLDocument::resolveURL(load->request.URL(), *location);
  NSMutableURLRequest next = mutableCopy(load->request);
  next.setURL(target);
  // 307 and 308 repeat the method and body as they were. After a 301, 302 or 303 a POST becomes a
  // GET, while a request that was a GET already keeps its copy unchanged.
  if (status != 307 && status != 308 && load->request.HTTPMethod() != "GET") {
    // Other redirects continue as a plain GET, without the body and its type.
    NSMutableURLRequest plain(target, load->request.cachePolicy(), load->request.timeoutInterval());
    plain.setHTTPShouldHandleCookies(load->request.HTTPShouldHandleCookies());
    for (const auto& [name, value] : load->request.allHTTPHeaderFields()) {
      if (!httpHeaderNameEquals(name, "Content-Type") && !httpHeaderNameEquals(name, "Content-Length")) {
        plain.setValue(value, name);
      }
    }
    next = plain;
  }
  // load->request still holds the hop that answered, so a refusal records that one in
  // failedRequest_, not the target. If the delegate also stopped the load here, fail() finds it no
  // longer current and reports nothing more.
  if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, next, UIWebViewNavigationTypeOther)) {
    fail(load, Error::make(WebKitErrorDomain, WebKitErrorFrameLoadInterruptedByPolicyChange, "frame load interrupted"));
    return;
  }
  if (!isCurrent(load)) return;  // stopped or replaced by the delegate
  load->request = next;
  fetch(load);
}

// Each side falls back by itself: a view 300 wide with no height yet lays out at 300 by 480.
// Fractions are dropped.
std::pair<int, int> UIWebView::layoutSize() const {
  const int width = static_cast<int>(bounds().size.width);
  const int height = static_cast<int>(bounds().size.height);
  return {width > 0 ? width : 320, height > 0 ? height : 480};
}

void UIWebView::commit(const std::shared_ptr<Load>& load, const std::string& finalURL, const std::string& html) {
  // A new page starts with no sheets or pictures: what it wants is asked
  // for when it is presented.
  auto snapshot = std::make_shared<WebResourceSnapshot>();
  const auto [width, height] = layoutSize();
  // The size is that of the text after conversion to UTF-8, and a page of exactly 8192 bytes still
  // takes the direct path.
  if (html.size() <= kMainThreadPageBytes) {
    auto page = std::make_shared<WebPage>(html, finalURL, *snapshot);
    page->layout(width, height);
    present(load, finalURL, page, *snapshot, width);
    return;
  }
  std::weak_ptr<UIWebView> weak = weakSelf();
  std::weak_ptr<Load> weakLoad = load;
  // The worker gets copies and the shared snapshot, and does not touch the view's state; that
  // changes back on the main run loop, after isCurrent() is checked again.
  Dispatch::asyncGlobal([weak, weakLoad, snapshot, html, finalURL, width, height] {
    if (weakLoad.expired()) return;  // stopped, replaced or the web view gone
    auto page = std::make_shared<WebPage>(html, finalURL, *snapshot);
    page->layout(width, height);
    Dispatch::asyncMain([weak, weakLoad, snapshot, page, finalURL, width] {
      auto self = weak.lock();
      auto l = weakLoad.lock();
      if (self && self->isCurrent(l)) self->present(l, finalURL, page, *snapshot, width);
    });
  });
}

// Makes a finished page the one shown. The history, the loader and the rebuild state all move to
// the new page before the delegate is told, so callbacks see one consistent page.
void UIWebView::present(const std::shared_ptr<Load>& load, const std::string& finalURL,
                        const std::shared_ptr<WebPage>& page, const WebResourceSnapshot& snapshot, int width) {
  const auto keepAlive = sharedView();
  NSMutableURLRequest committed = mutableCopy(load->request);
  // The entry keeps the URL the redirects ended at, so a reload or a move back starts there.
  committed.setURL(finalURL);
  HistoryEntry entry{committed, load->html};
  const long count = static_cast<long>(history_.size());
  // With no page yet there is no entry to replace, so any kind of move adds one.
  if (load->move == HistoryMove::Push || current_ < 0) {
    // A new page drops the forward entries: with A, B, C and A shown, committing D leaves A, D and
    // current_ becomes 1.
    if (current_ + 1 < count) history_.erase(history_.begin() + (current_ + 1), history_.end());
    history_.push_back(std::move(entry));
    current_ = static_cast<long>(history_.size()) - 1;
  } else {
    // Only a jump uses targetIndex, and only while it is inside the history; a reload lands on
    // current_.
    const long index = load->move == HistoryMove::Jump && load->targetIndex >= 0 && load->targetIndex < count
                           ? load->targetIndex
                           : current_;
    history_[index] = std::move(entry);
    current_ = index;
  }
  // Cleared before webViewDidFinishLoad, so isLoading() is false there and stopLoading() does not
  // report a finished load as cancelled.
  loading_.reset();
  // A load can finish before anyone has asked for the views, and pageView_ is used just below.
  ensureContentViews();
  resources_->reset();
  pageView_->setPage(nullptr);
  // Marks a rebuild of the previous page still on a worker as stale. That one returns early from
  // rebuilt() without clearing the flags, so they are cleared here; otherwise the new page could
  // not be rebuilt.
  ++pageGeneration_;
  rebuilding_ = rebuildAgain_ = false;
  page->useResources(*resources_);
  releaseWebPage(std::exchange(page_, page));
  for (const auto& [url, sheet] : snapshot.wanted) resources_->want(url, sheet);
  // The width the page was really laid out for, not the present one: if the view went from 320 to
  // 480 meanwhile, layoutSubviews() sees the difference and lays out again.
  laidOutWidth_ = width;
  showDocument();
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void UIWebView::rebuildPage() {
  if (!page_) return;
  if (rebuilding_) {
    // However many sheets and pictures arrive during a rebuild, they add up to one more, made from
    // a fresh snapshot.
    rebuildAgain_ = true;
    return;
  }
  rebuilding_ = true;
  auto snapshot = resources_->snapshot();
  const auto [width, height] = layoutSize();
  if (page_->html().size() <= kMainThreadPageBytes) {
    auto page = std::make_shared<WebPage>(page_->html(), page_->url(), *snapshot);
    page->restoreInput(page_->input());
    page->layout(width, height);
    rebuilt(page, *snapshot, pageGeneration_, width);
    return;
  }
  std::weak_ptr<UIWebView> weak = weakSelf();
  // HTML, URL and input are copied here because page_ may be replaced or typed into while the
  // worker runs.
  Dispatch::asyncGlobal([weak, snapshot, html = page_->html(), url = page_->url(), input = page_->input(),
                         generation = pageGeneration_, width, height] {
    if (weak.expired()) return;
    auto page = std::make_shared<WebPage>(html, url, *snapshot);
    page->restoreInput(input);
    page->layout(width, height);
    Dispatch::asyncMain([weak, snapshot, page, generation, width] {
      if (auto self = weak.lock()) self->rebuilt(page, *snapshot, generation, width);
    });
  });
}

void UIWebView::rebuilt(const std::shared_ptr<WebPage>& page, const WebResourceSnapshot& snapshot, unsigned generation,
                        int width) {
  // Leaves rebuilding_ alone: present() has reset it, and by now it may belong to a rebuild of the
  // newer page.
  if (generation != pageGeneration_ || !page_) return;  // another page was presented meanwhile
  rebuilding_ = false;
  page->useResources(*resources_);
  for (const auto& [url, sheet] : snapshot.wanted) resources_->want(url, sheet);
  // Typed while the page was being made: the keys are carried over too.
  if (page->restoreInput(page_->input())) page->relayout();
  auto replaced = std::exchange(page_, page);
  // The view changes to the new page before the old one is released. Unlike showDocument(), this
  // path leaves the scroll offset as it is.
  pageView_->replacePage(page_);
  releaseWebPage(std::move(replaced));
  laidOutWidth_ = width;
  layoutSubviews();
  // Cleared before the call, because a short page comes straight back into rebuilt() from
  // rebuildPage().
  if (rebuildAgain_) {
    rebuildAgain_ = false;
    rebuildPage();
  }
}

// Leaves the page shown and the history as they were; only the load ends.
void UIWebView::fail(const std::shared_ptr<Load>& load, const Error& error) {
  if (!isCurrent(load)) return;
  const auto keepAlive = sharedView();
  failedRequest_ = load->request;
  detachLoad();
  if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

std::shared_ptr<UIWebView::Load> UIWebView::detachLoad() {
  // loading_ is empty before cancel() is called, so a callback the cancelling may bring on fails
  // isCurrent() and the delegate gets no second error.
  auto load = std::move(loading_);
  loading_.reset();
  if (load && load->http) load->http->cancel();
  return load;
}

void UIWebView::stopLoading() {
  if (!loading_) return;
  const auto keepAlive = sharedView();
  detachLoad();
  if (auto d = delegate()) d->didFailLoadWithError(*this, cancelledError());
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) const {
  // The whole trimmed script must match: "document.title;" answers the title,
  // "document.title.length" an empty string.
  return trimScript(script) == "document.title" ? document().title : std::string();
}

// ---- Showing the page ------------------------------------------------------------

const std::shared_ptr<UIScrollView>& UIWebView::scrollView() {
  ensureContentViews();
  return scrollView_;
}

void UIWebView::ensureContentViews() {
  // scrollView_ stands for the whole set: views and callbacks are made together, once, so later
  // calls return here.
  if (scrollView_) return;
  scrollView_ = UIScrollView::create(bounds());
  scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  scrollView_->setAlwaysBounceVertical(true);
  scrollView_->setClipsToBounds(true);  // long pages stay inside the web view
  // Has no height until pageChanged() gives it the page's.
  pageView_ = WebPageView::create(CGRectMake(0, 0, bounds().size.width, 0));
  // This view owns the page view and the loader, so their callbacks hold it weakly; a strong hold
  // would keep it from ever being freed.
  std::weak_ptr<UIWebView> weak = weakSelf();
  pageView_->onLink = [weak](const std::string& url) {
    if (auto self = weak.lock()) self->followLink(url);
  };
  pageView_->onSubmit = [weak](const WebFormControl& submitter) {
    if (auto self = weak.lock()) self->submit(submitter);
  };
  pageView_->onPageChanged = [weak] {
    if (auto self = weak.lock()) self->pageChanged();
  };
  scrollView_->addSubview(pageView_);
  // Index 0 puts the page behind subviews the application has already added.
  insertSubviewAtIndex(scrollView_, 0);
  // Sheets change the page's styles and pictures its layout: either way
  // the page is made again off the main thread.
  resources_->onStyleSheetsChanged = [weak] {
    if (auto self = weak.lock()) self->rebuildPage();
  };
  resources_->onImagesChanged = [weak] {
    if (auto self = weak.lock()) self->rebuildPage();
  };
}

const std::shared_ptr<WebPageView>& UIWebView::pageView() {
  ensureContentViews();
  return pageView_;
}

void UIWebView::showDocument() {
  ensureContentViews();
  pageView_->setPage(page_);
  // The page's own canvas colour shows behind it and past its ends.
  const UIColor::Ptr canvas = page_ ? page_->canvasColor() : nullptr;
  scrollView_->setBackgroundColor(canvas ? canvas : UIColor::clearColor());
  // A newly presented page starts at its top, whatever the offset of the one before.
  scrollView_->setContentOffset(CGPointMake(0, 0));
  layoutSubviews();
}

// Fits the page view and the scrollable area to the page's present height, after a layout here or
// when the page view reports a change. Both take the view's width, so the content is no wider than
// the view.
void UIWebView::pageChanged() {
  if (!page_ || !scrollView_) return;
  const double width = bounds().size.width;
  const double height = std::max<double>(page_->height(), 0);
  pageView_->setFrame(CGRectMake(0, 0, width, height));
  scrollView_->setContentSize(CGSizeMake(width, height));
  const UIColor::Ptr canvas = page_->canvasColor();
  scrollView_->setBackgroundColor(canvas ? canvas : UIColor::clearColor());
  // Asked for explicitly, since the page can look different while its frame stays the same.
  pageView_->setNeedsDisplay();
}

void UIWebView::submit(const WebFormControl& submitter) {
  if (!page_) return;
  auto request = page_->form().submission(submitter, currentURL());
  // A form that yields no request starts no navigation, and the delegate is not asked.
  if (!request) return;
  navigate(*request, UIWebViewNavigationTypeFormSubmitted, HistoryMove::Push, -1, std::nullopt);
}

std::optional<CGRect> UIWebView::frameOfElement(const std::string& selector) {
  if (!page_) return std::nullopt;
  // Brings the layout up to the present width first, or the frame could belong to an earlier one.
  layoutSubviews();
  auto frame = page_->frameOf(selector);
  if (!frame) return std::nullopt;
  return pageView_->convertRectToView(*frame, sharedView());
}

void UIWebView::layoutSubviews() {
  if (!scrollView_) return;
  scrollView_->setFrame(bounds());
  const int width = static_cast<int>(bounds().size.width);
  // Only a change in whole points of width lays the page out again: 320.0 to 320.4 does not, nor
  // does a new height alone. A width of zero keeps the last layout.
  if (page_ && width != laidOutWidth_ && width > 0) {
    laidOutWidth_ = width;
    page_->layout(width, static_cast<int>(bounds().size.height));
  }
  pageChanged();
}
