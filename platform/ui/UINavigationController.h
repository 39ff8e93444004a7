#pragma once
// UINavigationController: a stack of controllers, the top one's view shown
// under a navigation bar. Push and pop send the appearance callbacks to the
// controllers that come and go (once each) and tell the delegate before and
// after. Animated moves slide the views for kTransitionDuration on the
// animation model; the did- callbacks follow the slide.
//
// The navigation bar mirrors the stack: each controller's navigation item is
// pushed and popped with it, and the controller is the bar's delegate, so a
// tap on the bar's back button pops the top controller (animated).
//
// Orientation questions are answered by the navigation controller itself
// (by default as a plain controller); subclasses override them to ask their
// top controller.

#include <memory>
#include <vector>

#include "ui/UINavigationBar.h"
#include "ui/UIViewController.h"

class UIToolbar;
class UINavigationController;

class UINavigationControllerDelegate {
 public:
  virtual ~UINavigationControllerDelegate() = default;
  virtual void willShowViewController(UINavigationController& nav, const UIViewController::Ptr& controller,
                                      bool animated) {
    (void)nav;
    (void)controller;
    (void)animated;
  }
  virtual void didShowViewController(UINavigationController& nav, const UIViewController::Ptr& controller,
                                     bool animated) {
    (void)nav;
    (void)controller;
    (void)animated;
  }
};

class UINavigationController : public UIViewController, public UINavigationBarDelegate {
 public:
  using Ptr = std::shared_ptr<UINavigationController>;
  static constexpr double kTransitionDuration = 0.35;
  static constexpr double kBarHeight = 44.0;
  // How long the bar takes to slide in or out (setNavigationBarHidden animated).
  static constexpr double kHideShowBarDuration = 0.2;

  // initWithRootViewController.
  static Ptr create(const UIViewController::Ptr& root);
  UINavigationController();

  // ---- Stack ----
  virtual void pushViewController(const UIViewController::Ptr& controller, bool animated);
  // The popped controller, nullptr when only the root is left.
  virtual UIViewController::Ptr popViewControllerAnimated(bool animated);
  std::vector<UIViewController::Ptr> popToRootViewControllerAnimated(bool animated);
  std::vector<UIViewController::Ptr> popToViewController(const UIViewController::Ptr& controller, bool animated);
  void setViewControllers(std::vector<UIViewController::Ptr> controllers, bool animated);
  const std::vector<UIViewController::Ptr>& viewControllers() const { return stack_; }
  UIViewController::Ptr topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  // The top controller, or what it presents.
  UIViewController::Ptr visibleViewController() const;

  // ---- Bars ----
  // Made with the view (nullptr before the view loads).
  std::shared_ptr<UINavigationBar> navigationBar() const { return navigationBar_; }
  bool isNavigationBarHidden() const { return navigationBarHidden_; }
  // Hides or shows the bar; the top controller's view takes the freed space
  // (or gives it back). Animated, the bar slides up out of the view or down
  // into it while the content resizes.
  void setNavigationBarHidden(bool hidden, bool animated = false);
  bool isToolbarHidden() const { return toolbarHidden_; }
  void setToolbarHidden(bool hidden, bool animated = false);

  std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UINavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // Whether a push or pop is sliding now.
  bool isTransitioning() const { return transitioning_; }

  void loadView() override;

  // ---- UINavigationBarDelegate ----
  // A back tap on the bar pops the top controller; the bar's own pops made
  // while mirroring the stack pass.
  bool navigationBarShouldPopItem(UINavigationBar& bar, const UINavigationItem::Ptr& item) override;

  // The frame of the content area (below the bar) in the view.
  CGRect contentFrame();

 protected:
  std::vector<UIViewController::Ptr> appearanceChildren() const override;

 private:
  enum class Direction { Push, Pop };
  // Shows `incoming` in place of `outgoing` with the callbacks, then runs `after`.
  void transition(const UIViewController::Ptr& outgoing, const UIViewController::Ptr& incoming, bool animated,
                  Direction direction, std::vector<UIViewController::Ptr> removed);
  void adopt(const UIViewController::Ptr& controller);
  void release(const UIViewController::Ptr& controller);
  void layoutBars();
  // The navigation items of the stack, bottom first.
  std::vector<UINavigationItem::Ptr> stackItems();
  // Sets the bar's items to the stack's.
  void syncBarItems();

  std::vector<UIViewController::Ptr> stack_;
  std::weak_ptr<UINavigationControllerDelegate> delegate_;
  std::shared_ptr<UINavigationBar> navigationBar_;
  UIView::Ptr barView_;
  bool navigationBarHidden_ = false;
  bool toolbarHidden_ = true;
  bool transitioning_ = false;
  // Set while the controller itself pushes or pops bar items.
  bool updatingBar_ = false;
  unsigned barGeneration_ = 0;
};
