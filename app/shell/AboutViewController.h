#pragma once
// The About page: the product logo, a version line and two underlined links
// at the bottom (the product's web site and its official Dravo page), both
// opened in another program. Presented modally by the settings screen; its
// back button dismisses it. Views come from the layout "AboutViewController".

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"

class AboutViewController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<AboutViewController>;
  static constexpr int kLogoTag = 100;
  static constexpr int kVersionTag = 101;
  static constexpr int kWebsiteTag = 102;
  static constexpr int kDravoTag = 103;
  static constexpr double kLinkMinimumFontSize = 10;
  // How long the notice of a link no browser opened stays.
  static constexpr double kLinkNoticeSeconds = 2;

  AboutViewController();
  ~AboutViewController() override;
  std::string className() const override { return "AboutViewController"; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  void setThemeInfo();
  void onBackBtnTap();
  // Opens the link of tag 102 or 103 (only http and https); other tags do nothing.
  void underlineButtonAction(const UIView& button);

  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  const UIButton::Ptr& backBtn() const { return backBtn_; }

 private:
  std::weak_ptr<AboutViewController> weakSelf();
  UIButton::Ptr backBtn_;
  ObserverToken themeObserver_;
};
