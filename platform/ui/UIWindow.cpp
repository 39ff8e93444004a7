/*
 * Keeps a window's shown state, its place as key window and its root view controller in step with
 * the application object. Two flags carry this: visible_ holds the last state asked for, and
 * rootInstalled_ tells whether the current root has been handed to the hook. A root set on a
 * hidden window waits until setHidden shows it. Points are converted between windows through the
 * space of their superlayers, which stands for the screen.
 */
#include "ui/UIWindow.h"

#include "ui/UIApplication.h"

namespace {
// A function-local static is built on first use, so a hook can be installed even while other
// static objects are still being constructed.
UIWindow::RootViewControllerHook& rootHook() {
  static UIWindow::RootViewControllerHook hook;
  return hook;
}
}  // namespace

// The qualified call skips this class's override, which would ask for a shared pointer to a window
// still under construction.
UIWindow::UIWindow(CGRect frame) : UIView(frame) {
  // A window starts hidden until made visible.
  UIView::setHidden(true);
}

UIWindow::~UIWindow() = default;

void UIWindow::setRootViewControllerHook(RootViewControllerHook hook) { rootHook() = std::move(hook); }

void UIWindow::makeKeyAndVisible() {
  setHidden(false);
  makeKeyWindow();
}

void UIWindow::makeKeyWindow() {
  UIApplication::sharedApplication()->windowDidBecomeKey(std::static_pointer_cast<UIWindow>(sharedView()));
}

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication()->keyWindow().get() == this; }

void UIWindow::setHidden(bool hidden) {
  UIView::setHidden(hidden);
  auto self = std::static_pointer_cast<UIWindow>(sharedView());
  // Comparing with the old state means that repeated calls with the same value notify the
  // application only once.
  const bool wasVisible = visible_;
  visible_ = !hidden;
  if (visible_ && !wasVisible) {
    UIApplication::sharedApplication()->windowDidBecomeVisible(self);
    // Hiding leaves rootInstalled_ set, so showing the window again does not hand over the same
    // root twice.
    if (rootViewController_ && !rootInstalled_) {
      rootInstalled_ = true;
      if (rootHook()) rootHook()(*this, nullptr, rootViewController_);
    }
  } else if (!visible_ && wasVisible) {
    UIApplication::sharedApplication()->windowDidBecomeHidden(self);
  }
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
  if (controller == rootViewController_) return;
  auto previous = std::move(rootViewController_);
  rootViewController_ = std::move(controller);
  if (!visible_) {
    // Installed when the window is shown; a previous root never shown has
    // nothing to take down.
    if (rootInstalled_ && rootHook()) rootHook()(*this, previous, nullptr);
    rootInstalled_ = false;
    return;
  }
  // Read before the flag is overwritten: the hook hears of a previous root only if that root was
  // installed.
  const bool previousInstalled = rootInstalled_;
  rootInstalled_ = rootViewController_ != nullptr;
  if (rootHook()) rootHook()(*this, previousInstalled ? previous : nullptr, rootViewController_);
}

CGPoint UIWindow::convertPointToWindow(CGPoint point, const Ptr& window) const {
  const CGPoint screen = layer()->convertPointToSuperlayer(point);
  return window ? window->layer()->convertPointFromSuperlayer(screen) : screen;
}

bool UIWindow::pointInside(CGPoint point, const std::shared_ptr<UIEvent>& event) const {
  if (UIView::pointInside(point, event)) return true;
  if (!UIInterfaceOrientationIsLandscape(UIApplication::sharedApplication()->statusBarOrientation())) return false;
  const CGRect b = bounds();
  // Swaps width and height: with bounds of 320 by 480, the point (400, 100) fails the first test
  // but lies inside 480 by 320.
  return CGRectContainsPoint(CGRectMake(b.origin.x, b.origin.y, b.size.height, b.size.width), point);
}

CGPoint UIWindow::convertPointFromWindow(CGPoint point, const Ptr& window) const {
  const CGPoint screen = window ? window->layer()->convertPointToSuperlayer(point) : point;
  return layer()->convertPointFromSuperlayer(screen);
}

std::shared_ptr<UIResponder> UIWindow::nextResponder() const { return UIApplication::sharedApplication(); }

std::shared_ptr<UIWindow> UIWindow::responderWindow() const {
  return std::static_pointer_cast<UIWindow>(std::const_pointer_cast<UIView>(
      std::static_pointer_cast<const UIView>(shared_from_this())));
}
