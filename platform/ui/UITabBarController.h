#pragma once
// UITabBarController: shows one of several screens above a tab bar. Its view
// holds the selected screen's view over the whole area but the bar's, and
// the bar (49 points) at the bottom; the bar's items are the screens' tab
// bar items. Selecting an item (by a tap or by code) shows its screen; the
// appearance callbacks follow the selected screen.
//
// All of the controller's own set-up happens in loadView and when screens
// are given, so viewDidLoad is the plain view-controller step and
// subclasses may skip it.

#include <memory>
#include <vector>

#include "ui/UITabBar.h"
#include "ui/UITabBarItem.h"
#include "ui/UIViewController.h"

class UITabBarController;

class UITabBarControllerDelegate {
 public:
  virtual ~UITabBarControllerDelegate() = default;
  virtual bool shouldSelectViewController(UITabBarController& controller, const UIViewController::Ptr& selected) {
    (void)controller;
    (void)selected;
    return true;
  }
  virtual void didSelectViewController(UITabBarController& controller, const UIViewController::Ptr& selected) {
    (void)controller;
    (void)selected;
  }
};

class UITabBarController : public UIViewController, public UITabBarDelegate {
 public:
  using Ptr = std::shared_ptr<UITabBarController>;

  UITabBarController();

  std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UITabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::vector<UIViewController::Ptr>& viewControllers() const { return viewControllers_; }
  // Makes the screens children; the first is selected when none was.
  void setViewControllers(std::vector<UIViewController::Ptr> controllers, bool animated = false);
  UIViewController::Ptr selectedViewController() const;
  void setSelectedViewController(const UIViewController::Ptr& controller);
  // -1 when there is no screen.
  long selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(long index);
  // The bar (made with the controller, placed in its view when it loads).
  const UITabBar::Ptr& tabBar() const { return tabBar_; }
  // The item standing for a screen: made titled after the screen when the
  // screens are given, or set by the owner; nullptr for a screen not shown.
  UITabBarItem::Ptr tabBarItemForViewController(const UIViewController::Ptr& controller) const;
  void setTabBarItemForViewController(const UIViewController::Ptr& controller, UITabBarItem::Ptr item);

  void loadView() override;
  void tabBarDidSelectItem(UITabBar& bar, const UITabBarItem::Ptr& item) override;

 protected:
  std::vector<UIViewController::Ptr> appearanceChildren() const override;

 private:
  void showSelected(const UIViewController::Ptr& previous);
  CGRect contentFrame() const;

  std::weak_ptr<UITabBarControllerDelegate> delegate_;
  std::vector<UIViewController::Ptr> viewControllers_;
  std::vector<UITabBarItem::Ptr> items_;  // one per screen, in order
  long selectedIndex_ = -1;
  UITabBar::Ptr tabBar_;
  UIView::Ptr container_;
};
