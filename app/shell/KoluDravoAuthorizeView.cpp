/*
 * Runs one Dravo login inside a pop-up web view and turns the page's final redirect into a single
 * delegate call. Creation builds the web view, close button and spinner; showing loads the
 * authorize URL and animates the box in. From then on each navigation the web view asks about is
 * compared with the redirect URI, and a match is read for an error or a code instead of being
 * loaded. The redirect and the close button share one reported flag, so whichever comes first
 * decides the outcome.
 */
#include "shell/KoluDravoAuthorizeView.h"

#include <utility>

#include "foundation/NSBundle.h"
#include "graphics/CGContext.h"
#include "net/NSURLRequest.h"
#include "shell/KoluDravoAuthorizeViewController.h"
#include "shell/KoluDravoRequest.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The callers append "oauth2/authorize" directly, so the setting has to end in a slash.
std::string apiBaseURL() { return NSBundle::mainBundle().buildSetting("KLDravoApiBaseURL"); }

// The rotation that matches the status bar's orientation.
CGAffineTransform orientationTransform() {
  switch (UIApplication::sharedApplication()->statusBarOrientation()) {
    case UIInterfaceOrientationPortraitUpsideDown: return CGAffineTransformMakeRotation(kPi);
    case UIInterfaceOrientationLandscapeLeft: return CGAffineTransformMakeRotation(-kPi / 2);
    case UIInterfaceOrientationLandscapeRight: return CGAffineTransformMakeRotation(kPi / 2);
    default: return CGAffineTransformIdentity;
  }
}

bool isLandscape() {
  const auto o = UIApplication::sharedApplication()->statusBarOrientation();
  return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
}

}  // namespace

// The wiring is done here and not in the constructor because the web view's delegate and the
// button's weak reference need a shared pointer to the finished view.
KoluDravoAuthorizeView::Ptr KoluDravoAuthorizeView::create(const KoluDravoParams& authParams,
                                                           std::weak_ptr<KoluDravoAuthorizeViewDelegate> delegate) {
  auto view = makeView<KoluDravoAuthorizeView>(UIScreen::mainScreen().applicationFrame());
  view->delegate_ = std::move(delegate);
  view->authParams_ = authParams;
  view->appRedirectURI_ = authParams.stringForKey("redirect_uri").value_or("");
  view->webView_ = UIWebView::create();
  view->webView_->setDelegate(std::static_pointer_cast<UIWebViewDelegate>(view));
  view->addSubview(view->webView_);
  view->closeButton_ = UIButton::create(CGRectMake(2, 2, 29, 29));
  view->closeButton_->setImage(UIImage::imageNamed("KoluDravo.bundle/images/close.png"), UIControlStateNormal);
  view->closeButton_->titleLabel()->setFont(UIFont::systemFontOfSize(12));
  // The view owns the button and the button keeps this closure, so a strong capture would form a
  // cycle and the view would never be freed.
  std::weak_ptr<KoluDravoAuthorizeView> weak = view;
  view->closeButton_->addTarget(
      view.get(),
      [weak] {
        if (auto self = weak.lock()) self->cancel();
      },
      UIControlEventTouchUpInside);
  view->addSubview(view->closeButton_);
  view->indicatorView_ = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
  view->addSubview(view->indicatorView_);
  return view;
}

KoluDravoAuthorizeView::KoluDravoAuthorizeView(CGRect frame) : UIView(frame) {
  setOpaque(false);
  setBackgroundColor(UIColor::clearColor());
}

// The delegate is detached before loading stops, so that stopping cannot call back into a view
// being destroyed.
KoluDravoAuthorizeView::~KoluDravoAuthorizeView() {
  if (webView_) {
    webView_->setDelegate({});
    webView_->stopLoading();
  }
}

void KoluDravoAuthorizeView::show() {
  webView_->loadRequest(
      NSURLRequest(KoluDravoRequest::serializeURL(apiBaseURL() + "oauth2/authorize", authParams_, "GET")));
  CGRect frame = UIScreen::mainScreen().applicationFrame();
  // The box is laid out in its own unrotated coordinates, and the transform turns it later. A 320
  // by 460 frame becomes 460 by 320 in landscape, which gives a web view of 438 by 299.
  if (isLandscape()) std::swap(frame.size.width, frame.size.height);
  setBounds(CGRectMake(0, 0, frame.size.width, frame.size.height));
  webView_->setFrame(CGRectMake(11, 11, frame.size.width - 22, frame.size.height - 21));
  indicatorView_->setCenter(webView_->center());
  indicatorView_->startAnimating();

  auto window = UIApplication::sharedApplication()->keyWindow();
  if (!window) {
    auto windows = UIApplication::sharedApplication()->windows();
    if (!windows.empty()) window = windows.front();
  }
  if (!window) return;
  panelView_ = UIView::create(window->bounds());
  panelView_->setBackgroundColor(UIColor::clearColor());
  window->addSubview(panelView_);
  panelView_->addSubview(sharedView());
  setCenter({CGRectGetMidX(window->bounds()), CGRectGetMidY(window->bounds())});

  const CGAffineTransform base = orientationTransform();
  // The box starts almost at a point, then goes to 1.1, 0.9 and full size in 0.5 seconds
  // altogether. Each step scales the base rotation, not the current transform, so the factors do
  // not multiply and the box ends exactly at the base.
  setTransform(CGAffineTransformScale(base, 0.001, 0.001));
  std::weak_ptr<UIView> weak = sharedView();
  UIView::animateWithDuration(
      0.2, [weak, base] { if (auto self = weak.lock()) self->setTransform(CGAffineTransformScale(base, 1.1, 1.1)); },
      [weak, base](bool) {
        UIView::animateWithDuration(
            0.15, [weak, base] { if (auto self = weak.lock()) self->setTransform(CGAffineTransformScale(base, 0.9, 0.9)); },
            [weak, base](bool) {
              UIView::animateWithDuration(0.15, [weak, base] {
                if (auto self = weak.lock()) self->setTransform(base);
              });
            });
      });
}

void KoluDravoAuthorizeView::hide() {
  if (webView_) webView_->stopLoading();
  // Leaving the superview may drop the last owner, and panelView_ is still used after that.
  auto keepAlive = sharedView();
  removeFromSuperview();
  if (panelView_) panelView_->removeFromSuperview();
  panelView_.reset();
}

// The first call uses up the report even if the delegate has already gone; later calls get null.
std::shared_ptr<KoluDravoAuthorizeViewDelegate> KoluDravoAuthorizeView::takeDelegate() {
  if (reported_) return nullptr;
  reported_ = true;
  return delegate_.lock();
}

void KoluDravoAuthorizeView::cancel() {
  auto keepAlive = sharedView();
  hide();
  if (auto delegate = takeDelegate()) delegate->authorizeViewDidCancel(keepAlive);
}

void KoluDravoAuthorizeView::updateWebOrientation() {
  if (!webView_) return;
  // Both landscape directions send 90; upside-down portrait counts as portrait and removes the
  // attribute.
  webView_->stringByEvaluatingJavaScriptFromString(isLandscape()
                                                       ? "document.body.setAttribute('orientation', 90);"
                                                       : "document.body.removeAttribute('orientation');");
}

void KoluDravoAuthorizeView::drawRect(CGRect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect b = bounds();
  CGContextSetRGBFillColor(context, 0.3, 0.3, 0.3, 0.8);
  CGContextFillRect(context, b);
  CGContextSetRGBStrokeColor(context, 0.3, 0.3, 0.3, 1);
  // The frame line runs one point outside the web view's left and right edges: at width 320 it
  // spans 10 to 310, the page 11 to 309.
  CGContextStrokeRectWithWidth(context, CGRectMake(10, 11, b.size.width - 20, b.size.height - 21), 1);
}

// Returning false keeps the web view from opening the redirect address itself. An error_code is
// looked for first, so a URL carrying both it and a code counts as a failure. With neither, the
// navigation is still refused, but the box stays open and nothing is reported.
bool KoluDravoAuthorizeView::shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request,
                                                        UIWebViewNavigationType) {
  const std::string url = request.URL();
  if (!KoluDravoAuthorizeViewController::isRedirect(url, appRedirectURI_, apiBaseURL())) return true;
  auto keepAlive = sharedView();
  if (KoluDravoRequest::getParamValueFromUrl(url, "error_code")) {
    Json info = Json::object();
    for (const char* key : {"error", "error_uri", "error_code", "error_description"}) {
      // Only the parameters present in the URL are copied, so the receiver must expect missing
      // keys.
      if (auto value = KoluDravoRequest::getParamValueFromUrl(url, key)) info[key] = *value;
    }
    hide();
    if (auto delegate = takeDelegate()) delegate->authorizeViewDidFailWithErrorInfo(keepAlive, info);
  } else if (auto code = KoluDravoRequest::getParamValueFromUrl(url, "code")) {
    const auto state = KoluDravoRequest::getParamValueFromUrl(url, "state");
    hide();
    if (auto delegate = takeDelegate()) delegate->authorizeViewDidRecieveAuthorizationCode(keepAlive, *code, state);
  }
  return false;
}

void KoluDravoAuthorizeView::webViewDidFinishLoad(UIWebView&) {
  if (indicatorView_) indicatorView_->stopAnimating();
}
