#pragma once
// The older pop-up form of the Dravo authorization page: a grey framed box
// over the key window with the page, a close button and a spinner. Nothing
// in the program opens it; it keeps the same navigation watch as the full
// screen (the redirect only when the redirect URI is followed by the end,
// "?", "#" or "/") and reports once, after hiding itself.

#include <memory>

#include "shell/KoluDravoAuthorizeViewDelegate.h"
#include "shell/KoluDravoParams.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIButton.h"
#include "ui/UIWebView.h"

class KoluDravoAuthorizeView : public UIView, public UIWebViewDelegate {
 public:
  using Ptr = std::shared_ptr<KoluDravoAuthorizeView>;

  static Ptr create(const KoluDravoParams& authParams, std::weak_ptr<KoluDravoAuthorizeViewDelegate> delegate);
  explicit KoluDravoAuthorizeView(CGRect frame);
  ~KoluDravoAuthorizeView() override;

  // Loads the page and pops the box in over the key window.
  void show();
  // Stops loading and takes the box and its background away.
  void hide();
  // hide, then authorizeViewDidCancel.
  void cancel();
  // Tells the page the interface's orientation by a script.
  void updateWebOrientation();

  void drawRect(CGRect rect) override;

  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                  UIWebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(UIWebView& webView) override;

  const UIWebView::Ptr& webView() const { return webView_; }
  const UIButton::Ptr& closeButton() const { return closeButton_; }
  const UIView::Ptr& panelView() const { return panelView_; }

 private:
  std::shared_ptr<KoluDravoAuthorizeViewDelegate> takeDelegate();

  std::weak_ptr<KoluDravoAuthorizeViewDelegate> delegate_;
  KoluDravoParams authParams_;
  std::string appRedirectURI_;
  UIWebView::Ptr webView_;
  UIButton::Ptr closeButton_;
  UIActivityIndicatorView::Ptr indicatorView_;
  UIView::Ptr panelView_;
  bool reported_ = false;
};
