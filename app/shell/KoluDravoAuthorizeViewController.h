#pragma once
// The Dravo authorization page: a full screen presented modally in its own
// navigation controller. It loads the open API's authorization page with
// the client's parameters, watches every navigation for the redirect URI,
// and reports the code (with the redirect's "state"), the error info or a
// cancel to its delegate, after dismissing itself. The redirect target is
// never loaded.
//
// A navigation counts as the redirect only when the redirect URI (or the
// open API base + "oauth2/" + the redirect URI) is followed by the end of
// the address, "?", "#" or "/": a look-alike such as "<redirect>evil.example"
// loads as any page. The page reports once at most.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/KoluDravoAuthorizeViewDelegate.h"
#include "shell/KoluDravoParams.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIButton.h"
#include "ui/UIWebView.h"

class KoluDravoAuthorizeViewController : public StatisticsViewController, public UIWebViewDelegate {
 public:
  using Ptr = std::shared_ptr<KoluDravoAuthorizeViewController>;
  static constexpr int kCancelledLoad = -999;

  // initWithAuthParams:delegate: (loads the layout of the same name).
  static Ptr create(const KoluDravoParams& authParams, std::weak_ptr<KoluDravoAuthorizeViewDelegate> delegate);
  // Makes this page the Dravo client's way of showing the authorization.
  static void installAsDefaultPresenter();
  // Whether `url` is the redirect to `redirectURI` under the open API base `apiBase`.
  static bool isRedirect(const std::string& url, const std::string& redirectURI, const std::string& apiBase);

  KoluDravoAuthorizeViewController();
  ~KoluDravoAuthorizeViewController() override;
  std::string className() const override { return "KoluDravoAuthorizeViewController"; }

  // Presents the page in a new navigation controller on the visible screen
  // of the root navigation controller (else the key window's root).
  void pushController();
  void popController();
  void closeButtonAction();
  void setThemeInfo();

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // ---- UIWebViewDelegate ----
  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                  UIWebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Error& error) override;

  const UIWebView::Ptr& webView() const { return webView_; }
  const UIButton::Ptr& closeButton() const { return closeButton_; }
  const UIActivityIndicatorView::Ptr& indicatorView() const { return indicatorView_; }
  const std::string& appRedirectURI() const { return appRedirectURI_; }
  bool isInterruptLoad() const { return isInterruptLoad_; }
  const KoluDravoParams& authParams() const { return authParams_; }

  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

 private:
  std::shared_ptr<KoluDravoAuthorizeViewDelegate> takeDelegate();
  std::weak_ptr<KoluDravoAuthorizeViewController> weakSelf();

  std::weak_ptr<KoluDravoAuthorizeViewDelegate> delegate_;
  KoluDravoParams authParams_;
  UIActivityIndicatorView::Ptr indicatorView_;
  UIWebView::Ptr webView_;
  std::string appRedirectURI_;
  bool isInterruptLoad_ = false;
  UIButton::Ptr closeButton_;
  bool reported_ = false;
  ObserverToken themeObserver_;
};
