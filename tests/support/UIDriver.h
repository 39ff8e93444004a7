#pragma once
// Test drivers for the UI model: taps, swipes, pans, pinches and long presses
// go through the window's touch delivery (hit testing, gesture recognizers,
// the views' touch hooks) under the virtual clock; typing goes to the first
// responder; alert and action-sheet buttons are pressed by index.
//
// Header-only so that only test programs that link kl_ui pull it in.
// Points are in the given view's coordinates (default: its centre).

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSRunLoop.h"
#include "ui/CAAnimation.h"
#include "ui/UIActionSheet.h"
#include "ui/UIAlertView.h"
#include "ui/UISwipeGestureRecognizer.h"
#include "ui/UITextInput.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

namespace UIDriver {

inline CGPoint centerOf(const UIView::Ptr& view) {
  const CGRect b = view->bounds();
  return {CGRectGetMidX(b), CGRectGetMidY(b)};
}

inline CGPoint toWindow(const UIView::Ptr& view, CGPoint p) { return view->convertPointToView(p, nullptr); }

// Moves virtual time, running timers that fall due.
inline void wait(double seconds) { NSRunLoop::main().advance(seconds); }

// Ends every running animation now (completions in order), then runs posted work.
inline void finishAnimations() {
  for (int i = 0; i < 8; ++i) {
    CAAnimation::finishAllAnimations();
    NSRunLoop::main().drain();
    if (CAAnimation::runningAnimationCount() == 0) break;
  }
}

// `taps` taps, 0.1 s apart, each held 0.05 s.
inline void tap(const UIView::Ptr& view, std::optional<CGPoint> at = std::nullopt, int taps = 1) {
  auto window = view->window();
  if (!window) return;
  const CGPoint p = toWindow(view, at.value_or(centerOf(view)));
  auto& d = UITouchDispatcher::shared();
  for (int i = 0; i < taps; ++i) {
    if (i > 0) wait(0.05);
    auto touches = d.touchesBegan(window, {p});
    wait(0.05);
    d.touchesEnded(touches);
  }
}

inline void doubleTap(const UIView::Ptr& view, std::optional<CGPoint> at = std::nullopt) { tap(view, at, 2); }

// A drag of one or more fingers from `from` to `to` in `steps` moves over
// `duration` seconds, lifting at the end.
inline void drag(const UIView::Ptr& view, std::vector<CGPoint> from, std::vector<CGPoint> to, int steps = 10,
                 double duration = 0.2) {
  auto window = view->window();
  if (!window || from.size() != to.size() || from.empty()) return;
  auto& d = UITouchDispatcher::shared();
  std::vector<CGPoint> start;
  for (const auto& p : from) start.push_back(toWindow(view, p));
  auto touches = d.touchesBegan(window, start);
  for (int s = 1; s <= steps; ++s) {
    wait(duration / steps);
    const double f = static_cast<double>(s) / steps;
    std::vector<CGPoint> now;
    for (std::size_t i = 0; i < from.size(); ++i)
      now.push_back(toWindow(view, {from[i].x + (to[i].x - from[i].x) * f, from[i].y + (to[i].y - from[i].y) * f}));
    d.touchesMoved(touches, now);
  }
  d.touchesEnded(touches);
}

inline void pan(const UIView::Ptr& view, CGPoint from, CGPoint to, int steps = 10, double duration = 0.3) {
  drag(view, {from}, {to}, steps, duration);
}

// A quick stroke of `distance` points from the view's centre.
inline void swipe(const UIView::Ptr& view, UISwipeGestureRecognizerDirection direction, double distance = 100) {
  const CGPoint c = centerOf(view);
  CGPoint end = c;
  switch (direction) {
    case UISwipeGestureRecognizerDirectionRight: end.x += distance; break;
    case UISwipeGestureRecognizerDirectionLeft: end.x -= distance; break;
    case UISwipeGestureRecognizerDirectionUp: end.y -= distance; break;
    case UISwipeGestureRecognizerDirectionDown: end.y += distance; break;
  }
  drag(view, {c}, {end}, 8, 0.1);
}

// Two fingers on a horizontal line through `center`, from `startDistance`
// apart to `endDistance` apart.
inline void pinch(const UIView::Ptr& view, CGPoint center, double startDistance, double endDistance, int steps = 10) {
  drag(view, {{center.x - startDistance / 2, center.y}, {center.x + startDistance / 2, center.y}},
       {{center.x - endDistance / 2, center.y}, {center.x + endDistance / 2, center.y}}, steps, 0.3);
}

inline void longPress(const UIView::Ptr& view, std::optional<CGPoint> at = std::nullopt, double hold = 0.6) {
  auto window = view->window();
  if (!window) return;
  auto& d = UITouchDispatcher::shared();
  auto touches = d.touchesBegan(window, {toWindow(view, at.value_or(centerOf(view)))});
  wait(hold);
  d.touchesEnded(touches);
}

// Types into the first responder of the key window.
inline bool typeText(const std::string& text) { return UIKeyboard::shared().typeText(text); }
inline bool pressReturn() { return UIKeyboard::shared().pressReturn(); }

// Presses button `index` of the front-most alert; false when none is shown.
inline bool pressAlertButton(int index) {
  auto alert = UIAlertView::topVisibleAlert();
  if (!alert) return false;
  alert->pressButtonAtIndex(index);
  finishAnimations();
  return true;
}

inline bool pressActionSheetButton(int index) {
  auto sheet = UIActionSheet::topVisibleSheet();
  if (!sheet) return false;
  sheet->pressButtonAtIndex(index);
  finishAnimations();
  return true;
}

}  // namespace UIDriver
