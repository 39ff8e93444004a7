#pragma once
// The in-app browser: a portrait screen with a web view, a bottom bar with
// previous, next, refresh and stop buttons, a close button at the left of
// the navigation bar and the page's title in the middle. Every URL it opens
// gets the login query of Utils::uriWithLoginInfo (only pages of the comic
// service's own web host are changed). Its views come from the layout
// "WebViewController"; it is presented modally inside a navigation
// controller, which the close button dismisses.

#include <memory>
#include <optional>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UIWebView.h"

class WebViewController : public StatisticsViewController, public UIWebViewDelegate {
 public:
  using Ptr = std::shared_ptr<WebViewController>;

  static Ptr initWithTitle(const std::string& title);
  explicit WebViewController(std::string navTitle = "");
  ~WebViewController() override;

  std::string className() const override { return "WebViewController"; }

  // Keeps the URL with the login query; loads it at once when the view has
  // loaded, else when it loads.
  void openURL(const std::string& url);

  void viewDidLoad() override;
  // Title label, bar background, button images and indicator styles of the
  // active theme; the handler of "ThemeChangedEventKey".
  void setThemeInfo();

  void onBackBtnTap();
  void onPrevBtnTap();
  void onNextBtnTap();
  void onRefreshBtnTap();
  void onStopBtnTap();

  void webViewDidStartLoad(UIWebView& webView) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Error& error) override;

  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  const UIWebView::Ptr& webVw() const { return webVw_; }
  bool isViewLoadedFlag() const { return isViewLoaded_; }
  const UIActivityIndicatorView::Ptr& loadingVw() const { return loadingVw_; }
  const UIButton::Ptr& refreshBtn() const { return refreshBtn_; }
  const std::optional<std::string>& url() const { return url_; }
  const UIButton::Ptr& nextBtn() const { return nextBtn_; }
  const UIButton::Ptr& prevBtn() const { return prevBtn_; }
  const std::string& navTitle() const { return navTitle_; }
  const UIButton::Ptr& stopBtn() const { return stopBtn_; }
  const UIActivityIndicatorView::Ptr& backLoadingVw() const { return backLoadingVw_; }
  const UIButton::Ptr& backBtn() const { return backBtn_; }
  const UIImageView::Ptr& bottomNavBg() const { return bottomNavBg_; }

  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

 private:
  // A 100 x 44 title label showing the localized text of `title`.
  void showTitle(const std::string& title);
  // prevBtn and nextBtn enabled as the history allows.
  void updateHistoryButtons();
  void loadURL(const std::string& url);
  std::weak_ptr<WebViewController> weakSelf();

  UIWebView::Ptr webVw_;
  bool isViewLoaded_ = false;
  UIActivityIndicatorView::Ptr loadingVw_;
  UIButton::Ptr refreshBtn_;
  std::optional<std::string> url_;
  UIButton::Ptr nextBtn_;
  UIButton::Ptr prevBtn_;
  std::string navTitle_;
  UIButton::Ptr stopBtn_;
  UIActivityIndicatorView::Ptr backLoadingVw_;
  UIButton::Ptr backBtn_;
  UIImageView::Ptr bottomNavBg_;
  ObserverToken themeObserver_;
};
