#pragma once
// A tab bar controller with the bundle image "tabbar.png" (not a theme
// image) stretched behind everything in its bar. Portrait only.

#include <memory>

#include "ui/UIImageView.h"
#include "ui/UITabBarController.h"

class TabBarWithBGViewController : public UITabBarController {
 public:
  using Ptr = std::shared_ptr<TabBarWithBGViewController>;

  static Ptr create();
  TabBarWithBGViewController();

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  const UIImageView::Ptr& backgroundView() const { return background_; }

 private:
  UIImageView::Ptr background_;
};
