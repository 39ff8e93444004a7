/*
 * Shows the authorization page in a web view and turns the navigation that hits the redirect URI
 * into one delegate call. The request parameters are fixed in create, pushController presents the
 * page, and viewDidLoad hooks up the web view and starts the load. From then on
 * shouldStartLoadWithRequest tests each navigation: ordinary ones proceed, the redirect is refused
 * and read for its result. The redirect's answer and the close button share one ending,
 * popController first and takeDelegate second, and the reported_ flag keeps a second outcome from
 * being delivered.
 */
#include "shell/KoluDravoAuthorizeViewController.h"

#include "common/NetworkFailedNotice.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "net/NSURLRequest.h"
#include "shell/AppDelegate.h"
#include "shell/KoluDravo.h"
#include "shell/KoluDravoRequest.h"
#include "shell/UIBGNavigationController.h"
#include "ui/LayoutLoader.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UILabel.h"
#include "ui/UINavigationItem.h"
#include "ui/UIWindow.h"

namespace {

// Callers append "oauth2/..." directly, so the setting has to end with a slash.
std::string authorizeApiBaseURL() { return NSBundle::mainBundle().buildSetting("KLDravoApiBaseURL"); }

// `url` starts with `prefix` and the prefix ends where the address, its
// query, its fragment or a path step ends.
bool startsAsWhole(const std::string& url, const std::string& prefix) {
  // A `url` shorter than the prefix already fails the compare, so the index below is within the
  // text once both tests have passed.
  if (prefix.empty() || url.compare(0, prefix.size(), prefix) != 0) return false;
  if (url.size() == prefix.size()) return true;
  const char next = url[prefix.size()];
  return next == '?' || next == '#' || next == '/';
}

}  // namespace

KoluDravoAuthorizeViewController::Ptr KoluDravoAuthorizeViewController::create(
    const KoluDravoParams& authParams, std::weak_ptr<KoluDravoAuthorizeViewDelegate> delegate) {
  auto page = std::make_shared<KoluDravoAuthorizeViewController>();
  page->delegate_ = std::move(delegate);
  page->authParams_ = authParams;
  // A missing or non-text "redirect_uri" becomes empty, and isRedirect then matches no navigation.
  page->appRedirectURI_ = authParams.stringForKey("redirect_uri").value_or("");
  return page;
}

void KoluDravoAuthorizeViewController::installAsDefaultPresenter() {
  KoluDravo::setDefaultAuthorizePresenter(
      [](const KoluDravoParams& params, std::weak_ptr<KoluDravoAuthorizeViewDelegate> delegate) {
        // The pointer from create is a temporary that lasts only through this call; afterwards the
        // presentation has to keep the page alive.
        create(params, std::move(delegate))->pushController();
      });
}

bool KoluDravoAuthorizeViewController::isRedirect(const std::string& url, const std::string& redirectURI,
                                                  const std::string& apiBase) {
  // Without this test an empty redirect would leave the second prefix as the API base + "oauth2/",
  // and that bare address would count as a redirect.
  if (redirectURI.empty()) return false;
  return startsAsWhole(url, redirectURI) || startsAsWhole(url, apiBase + "oauth2/" + redirectURI);
}

KoluDravoAuthorizeViewController::KoluDravoAuthorizeViewController()
    : StatisticsViewController("KoluDravoAuthorizeViewController") {
  // The layout names its classes as text, so the web view's factory must be registered before the
  // layout is loaded; the check keeps a later page from registering it again.
  if (!LayoutLoader::isClassRegistered("UIWebView"))
    LayoutLoader::registerClass("UIWebView", [] { return UIWebView::create(); });
}

KoluDravoAuthorizeViewController::~KoluDravoAuthorizeViewController() {
  if (webView_) {
    // The delegate is cleared before the load is stopped, so that nothing stopLoading sets off can
    // call into a page being destroyed.
    webView_->setDelegate({});
    webView_->stopLoading();
  }
}

// Stored callbacks capture this instead of a shared pointer; a strong capture would let the page's
// own observer or button action keep it alive.
std::weak_ptr<KoluDravoAuthorizeViewController> KoluDravoAuthorizeViewController::weakSelf() {
  return std::static_pointer_cast<KoluDravoAuthorizeViewController>(sharedController());
}

std::map<std::string, LayoutOwner::OutletSetter> KoluDravoAuthorizeViewController::outletBindings() {
  // Starts from the base class's outlets so that they stay bound; each key must equal the outlet
  // name used in the layout.
  auto bindings = StatisticsViewController::outletBindings();
  bindings["webView"] = bind(webView_);
  bindings["indicatorView"] = bind(indicatorView_);
  bindings["closeButton"] = bind(closeButton_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> KoluDravoAuthorizeViewController::actionBindings() {
  auto weak = weakSelf();
  return {{"closeButtonAction:", [weak](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
             if (auto self = weak.lock()) self->closeButtonAction();
           }}};
}

void KoluDravoAuthorizeViewController::viewDidLoad() {
  auto weak = weakSelf();
  // The token is kept in a member because the observation has to last as long as the page; the
  // weak capture makes a late notification do nothing.
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  if (closeButton_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(closeButton_));
  if (indicatorView_) {
    indicatorView_->setHidden(false);
    indicatorView_->startAnimating();
  }
  if (webView_) {
    // A web view that isn't opaque lets the theme's background colour from setThemeInfo show until
    // the page has drawn.
    webView_->setOpaque(false);
    // Set before loadRequest, so that the first navigation already passes through
    // shouldStartLoadWithRequest.
    webView_->setDelegate(std::static_pointer_cast<UIWebViewDelegate>(weak.lock()));
    webView_->loadRequest(
        NSURLRequest(KoluDravoRequest::serializeURL(authorizeApiBaseURL() + "oauth2/authorize", authParams_, "GET")));
  }
  setThemeInfo();
}

// Runs once at the end of viewDidLoad and again on each theme change, so everything here must be
// repeatable; the title label is built anew each time.
void KoluDravoAuthorizeViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  if (closeButton_) closeButton_->setImage(theme.imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
  auto label = ThemeManager::sharedInstance().navigationTitleLabel(NSLocalizedString("DravoLoginTitle"));
  navigationItem()->setTitleView(label);
  if (indicatorView_)
    indicatorView_->setActivityIndicatorViewStyle(theme.isDayTheme() ? UIActivityIndicatorViewStyleGray
                                                                     : UIActivityIndicatorViewStyleWhite);
  if (webView_) webView_->setBackgroundColor(theme.tableViewCellBgColor());
}

// ---- Presentation ----

void KoluDravoAuthorizeViewController::pushController() {
  auto nav = UIBGNavigationController::initWithRootViewController(sharedController());
  UIViewController::Ptr presenter;
  if (auto app = AppDelegate::shared(); app && app->navController()) {
    // A modal page has to be presented from the controller on screen, so the visible one is
    // preferred and the navigation controller itself is the fallback.
    presenter = app->navController()->visibleViewController();
    if (!presenter) presenter = app->navController();
  } else if (auto window = UIApplication::sharedApplication()->keyWindow()) {
    // Follows the chain of presented controllers to its top, since a controller that already
    // presents another can't present this page too.
    presenter = window->rootViewController();
    while (presenter && presenter->presentedViewController()) presenter = presenter->presentedViewController();
  }
  if (presenter) presenter->presentModalViewController(nav, true);
}

void KoluDravoAuthorizeViewController::popController() {
  if (webView_) webView_->stopLoading();
  // Dismissal may drop the last other reference to the page, so it is held until the method
  // returns.
  auto keepAlive = sharedController();
  if (auto nav = navigationController()) nav->dismissModalViewControllerAnimated(true);
  else dismissModalViewControllerAnimated(true);
}

// Hands out the delegate for the first outcome and null for later ones. The flag is set even if
// the delegate has already gone, so the outcome counts as used up either way. Call it only when
// there is something to report.
std::shared_ptr<KoluDravoAuthorizeViewDelegate> KoluDravoAuthorizeViewController::takeDelegate() {
  if (reported_) return nullptr;
  reported_ = true;
  return delegate_.lock();
}

void KoluDravoAuthorizeViewController::closeButtonAction() {
  // Taken before popController because the page is passed to the delegate after its dismissal.
  auto keepAlive = sharedController();
  popController();
  if (auto delegate = takeDelegate()) delegate->authorizeViewDidCancel(keepAlive);
}

// ---- Navigation watch ----

bool KoluDravoAuthorizeViewController::shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request,
                                                                  UIWebViewNavigationType) {
  // Each new navigation starts with the flag down, so an interruption noted for an earlier one
  // can't hide this one's network failure.
  isInterruptLoad_ = false;
  const std::string url = request.URL();
  if (!isRedirect(url, appRedirectURI_, authorizeApiBaseURL())) return true;
  auto keepAlive = sharedController();
  // The error is tested before the code, so a redirect that carries both is reported as a failure.
  if (auto errorCode = KoluDravoRequest::getParamValueFromUrl(url, "error_code")) {
    Json info = Json::object();
    for (const char* key : {"error", "error_uri", "error_code", "error_description"}) {
      // Parameters the redirect lacks are left out rather than stored empty:
      // "?error_code=5&error=x" gives an object with just those two keys.
      if (auto value = KoluDravoRequest::getParamValueFromUrl(url, key)) info[key] = *value;
    }
    popController();
    if (auto delegate = takeDelegate()) delegate->authorizeViewDidFailWithErrorInfo(keepAlive, info);
  } else if (auto code = KoluDravoRequest::getParamValueFromUrl(url, "code")) {
    const auto state = KoluDravoRequest::getParamValueFromUrl(url, "state");
    popController();
    if (auto delegate = takeDelegate()) delegate->authorizeViewDidRecieveAuthorizationCode(keepAlive, *code, state);
  }
  // Set last, because popController stops the load and a failure reported during that would lower
  // the flag again in didFailLoadWithError. It has to be up when the refusal below is reported as
  // a failed load.
  isInterruptLoad_ = true;
  return false;
}

void KoluDravoAuthorizeViewController::webViewDidFinishLoad(UIWebView&) {
  if (indicatorView_) indicatorView_->stopAnimating();
  isInterruptLoad_ = false;
}

void KoluDravoAuthorizeViewController::didFailLoadWithError(UIWebView&, const Error& error) {
  if (indicatorView_) indicatorView_->stopAnimating();
  // The network notice is for real failures only: a load cancelled with -999 and the one broken
  // off at the redirect both stay silent.
  if (error.code != kCancelledLoad && !isInterruptLoad_) Utils::notifyNetworkConnectFailed();
  isInterruptLoad_ = false;
}
