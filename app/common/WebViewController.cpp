#include "common/WebViewController.h"

#include "common/NetworkFailedNotice.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "net/NSURLRequest.h"
#include "net/NetworkMonitor.h"
#include "ui/LayoutLoader.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"

namespace {

// The platform's code of a cancelled load.
constexpr int kCancelledLoad = -999;

// The layout's web view; the loader knows no web view of its own.
void registerWebViewClass() {
  if (LayoutLoader::isClassRegistered("UIWebView")) return;
  LayoutLoader::registerClass("UIWebView", [] { return UIWebView::create(); });
}

void spin(const UIActivityIndicatorView::Ptr& indicator) {
  if (!indicator) return;
  indicator->setHidden(false);
  indicator->startAnimating();
}

void halt(const UIActivityIndicatorView::Ptr& indicator) {
  if (!indicator) return;
  indicator->stopAnimating();
  indicator->setHidden(true);
}

void setShown(const UIView::Ptr& view, bool shown) {
  if (view) view->setHidden(!shown);
}

}  // namespace

WebViewController::Ptr WebViewController::initWithTitle(const std::string& title) {
  return std::make_shared<WebViewController>(title);
}

WebViewController::WebViewController(std::string navTitle)
    : StatisticsViewController("WebViewController"), navTitle_(std::move(navTitle)) {
  registerWebViewClass();
}

WebViewController::~WebViewController() {
  // The page load must not outlive the screen's delegate role.
  if (webVw_) {
    webVw_->setDelegate({});
    webVw_->stopLoading();
  }
}

std::weak_ptr<WebViewController> WebViewController::weakSelf() {
  return std::static_pointer_cast<WebViewController>(sharedController());
}

std::map<std::string, LayoutOwner::OutletSetter> WebViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["webVw"] = bind(webVw_);
  bindings["loadingVw"] = bind(loadingVw_);
  bindings["refreshBtn"] = bind(refreshBtn_);
  bindings["nextBtn"] = bind(nextBtn_);
  bindings["prevBtn"] = bind(prevBtn_);
  bindings["stopBtn"] = bind(stopBtn_);
  bindings["backLoadingVw"] = bind(backLoadingVw_);
  bindings["backBtn"] = bind(backBtn_);
  bindings["bottomNavBg"] = bind(bottomNavBg_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> WebViewController::actionBindings() {
  auto weak = weakSelf();
  auto action = [weak](void (WebViewController::*method)()) {
    return [weak, method](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  return {
      {"onBackBtnTap:", action(&WebViewController::onBackBtnTap)},
      {"onPrevBtnTap:", action(&WebViewController::onPrevBtnTap)},
      {"onNextBtnTap:", action(&WebViewController::onNextBtnTap)},
      {"onRefreshBtnTap:", action(&WebViewController::onRefreshBtnTap)},
      {"onStopBtnTap:", action(&WebViewController::onStopBtnTap)},
  };
}

void WebViewController::openURL(const std::string& url) {
  url_ = Utils::uriWithLoginInfo(url);
  if (isViewLoaded_) loadURL(*url_);
}

void WebViewController::loadURL(const std::string& url) {
  if (webVw_) webVw_->loadRequest(NSURLRequest(url));
}

void WebViewController::viewDidLoad() {
  auto weak = weakSelf();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  if (webVw_) webVw_->setDelegate(std::static_pointer_cast<UIWebViewDelegate>(weak.lock()));
  setThemeInfo();
  setShown(refreshBtn_, false);
  spin(loadingVw_);
  if (backBtn_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(backBtn_));
  if (url_) loadURL(*url_);
  isViewLoaded_ = true;
  if (webVw_) webVw_->setOpaque(false);
  if (backLoadingVw_) backLoadingVw_->startAnimating();
}

void WebViewController::showTitle(const std::string& title) {
  auto label = ThemeManager::sharedInstance().navigationTitleLabel(NSLocalizedString(title));
  navigationItem()->setTitleView(label);
}

void WebViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  const bool day = theme.isDayTheme();
  showTitle(navTitle_);
  if (bottomNavBg_) bottomNavBg_->setImage(theme.imageNamed("bottom_nav_bg"));
  auto images = [&](const UIButton::Ptr& button, const char* normal, const char* disabled) {
    if (!button) return;
    button->setImage(theme.imageNamed(normal), UIControlStateNormal);
    if (disabled) button->setImage(theme.imageNamed(disabled), UIControlStateDisabled);
  };
  images(prevBtn_, "web_vc_prev", "web_vc_prev_disabled");
  images(stopBtn_, "web_vc_stop", nullptr);
  images(nextBtn_, "web_vc_next", "web_vc_next_disabled");
  images(refreshBtn_, "web_vc_refresh", nullptr);
  images(backBtn_, "share_cacel", nullptr);
  const auto small = day ? UIActivityIndicatorViewStyleGray : UIActivityIndicatorViewStyleWhite;
  if (loadingVw_) loadingVw_->setActivityIndicatorViewStyle(small);
  if (backLoadingVw_) {
    // The indicator takes a colour here: the large style, grey by day and
    // blue by night.
    backLoadingVw_->setActivityIndicatorViewStyle(UIActivityIndicatorViewStyleWhiteLarge);
    backLoadingVw_->setColor(day ? UIColor::grayColor() : UIColor::blueColor());
  }
  if (webVw_) webVw_->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
}

void WebViewController::updateHistoryButtons() {
  if (!webVw_) return;
  if (prevBtn_) prevBtn_->setEnabled(webVw_->canGoBack());
  if (nextBtn_) nextBtn_->setEnabled(webVw_->canGoForward());
}

void WebViewController::onBackBtnTap() {
  auto keepAlive = sharedController();
  if (auto nav = navigationController()) nav->dismissModalViewControllerAnimated(true);
}

void WebViewController::onPrevBtnTap() {
  if (webVw_ && webVw_->canGoBack()) webVw_->goBack();
}

void WebViewController::onNextBtnTap() {
  if (webVw_ && webVw_->canGoForward()) webVw_->goForward();
}

void WebViewController::onRefreshBtnTap() {
  if (!NetworkMonitor::shared().isReachable()) {
    Utils::notifyNetworkConnectFailed();
    return;
  }
  if (webVw_ && !webVw_->request().URL().empty()) {
    webVw_->reload();
  } else if (url_) {
    loadURL(*url_);
  } else {
    Utils::notifyNetworkConnectFailed();
  }
}

void WebViewController::onStopBtnTap() {
  if (webVw_ && webVw_->isLoading()) webVw_->stopLoading();
  halt(backLoadingVw_);
}

void WebViewController::webViewDidStartLoad(UIWebView&) {
  spin(loadingVw_);
  setShown(refreshBtn_, false);
  setShown(prevBtn_, false);
  setShown(stopBtn_, true);
  updateHistoryButtons();
}

void WebViewController::webViewDidFinishLoad(UIWebView& webView) {
  halt(loadingVw_);
  setShown(refreshBtn_, true);
  setShown(prevBtn_, true);
  setShown(stopBtn_, false);
  halt(backLoadingVw_);
  updateHistoryButtons();
  std::string title = webView.stringByEvaluatingJavaScriptFromString("document.title");
  if (title.empty()) title = NSBundle::mainBundle().buildSetting("CFBundleName");
  showTitle(title);
}

void WebViewController::didFailLoadWithError(UIWebView& webView, const Error& error) {
  halt(loadingVw_);
  setShown(refreshBtn_, true);
  setShown(prevBtn_, true);
  setShown(stopBtn_, false);
  if (backLoadingVw_ && backLoadingVw_->isAnimating()) halt(backLoadingVw_);
  updateHistoryButtons();
  if (error.code == kCancelledLoad) return;
  // A page that did not load gets its failure line, as every request does.
  const NSURLRequest& failed = webView.failedRequest();
  RequestFailureLog::line("web page", failed.HTTPMethod(), failed.URL(), error.message);
  Utils::notifyNetworkConnectFailed();
}
