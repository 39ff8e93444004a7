#pragma once
// UIWindow: the root view of an interface tree. It tracks the first
// responder, holds the root view controller and is the responder before the
// application.
//
// Root view controller hook: UIViewController is defined by the controller
// layer, so the window reaches it through one hook that layer installs with
// UIWindow::setRootViewControllerHook (for example from UIViewController's
// constructor). The window calls it whenever the controller whose view it
// shows changes: when setRootViewController is called on a visible window,
// and when a window with a root becomes visible (previous = nullptr). The hook
// puts the controller's view in the window (sized to the window's bounds,
// removing the previous one) and sends the appearance callbacks.

#include <functional>
#include <memory>

#include "ui/UIView.h"

class UIViewController;
class UIScreen;

class UIWindow : public UIView {
 public:
  using Ptr = std::shared_ptr<UIWindow>;
  using RootViewControllerHook = std::function<void(UIWindow& window, const std::shared_ptr<UIViewController>& previous,
                                                    const std::shared_ptr<UIViewController>& current)>;

  static Ptr create(CGRect frame) { return makeView<UIWindow>(frame); }
  explicit UIWindow(CGRect frame = CGRectZero);
  ~UIWindow() override;

  // Shows the window and makes it the application's key window.
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  // Whether the window has been shown (and not hidden since).
  bool isVisible() const { return visible_; }
  void setHidden(bool hidden) override;
  double windowLevel() const { return windowLevel_; }
  void setWindowLevel(double level) { windowLevel_ = level; }

  const std::shared_ptr<UIViewController>& rootViewController() const { return rootViewController_; }
  void setRootViewController(std::shared_ptr<UIViewController> controller);
  static void setRootViewControllerHook(RootViewControllerHook hook);

  // The first responder inside this window, or nullptr.
  std::shared_ptr<UIResponder> firstResponder() const { return firstResponder_.lock(); }
  // Used by UIResponder; nullptr clears it.
  void setFirstResponder(const std::shared_ptr<UIResponder>& responder) { firstResponder_ = responder; }

  // Between this window's space and another window's (nullptr: screen space,
  // where each window sits at its frame).
  CGPoint convertPointToWindow(CGPoint point, const Ptr& window) const;
  CGPoint convertPointFromWindow(CGPoint point, const Ptr& window) const;

  std::shared_ptr<UIResponder> nextResponder() const override;
  // In landscape the controllers' views on the window are laid out in the
  // interface's landscape points: a point of those bounds is inside too.
  bool pointInside(CGPoint point, const std::shared_ptr<UIEvent>& event) const override;

 protected:
  std::shared_ptr<UIWindow> responderWindow() const override;

 private:
  std::shared_ptr<UIViewController> rootViewController_;
  bool rootInstalled_ = false;
  std::weak_ptr<UIResponder> firstResponder_;
  bool visible_ = false;
  double windowLevel_ = 0;
};

inline constexpr double UIWindowLevelNormal = 0;
inline constexpr double UIWindowLevelAlert = 2000;
inline constexpr double UIWindowLevelStatusBar = 1000;
