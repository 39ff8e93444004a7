#pragma once
// Test drivers for the UI model: taps, swipes, pans, pinches and long presses
// are touch events sent through UIApplication::sendEvent, as the window sends
// the mouse (hit testing, gesture recognizers, scroll-view tracking, the
// views' touch hooks), under the virtual clock; typing goes to the first
// responder; alert and action-sheet buttons are tapped where they are drawn.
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
#include "ui/UIApplication.h"
#include "ui/UIEvent.h"
#include "ui/UIMenuController.h"
#include "ui/UITouch.h"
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

// ---- Raw touches, sent as the window sends them ----

inline void send(const UITouchSet& touches) {
  auto event = std::make_shared<UIEvent>(UIEventTypeTouches);
  event->setAllTouches(touches);
  UIApplication::sharedApplication()->sendEvent(event);
}

// New fingers at window points of `window`.
inline UITouchSet touchDown(const UIWindow::Ptr& window, const std::vector<CGPoint>& points) {
  UITouchSet touches;
  for (const CGPoint p : points) {
    auto touch = std::make_shared<UITouch>();
    touch->setWindow(window);
    touch->setInitialLocation(p);
    touch->setPhase(UITouchPhaseBegan);
    touches.push_back(touch);
  }
  send(touches);
  return touches;
}

inline void touchMove(const UITouchSet& touches, const std::vector<CGPoint>& points) {
  for (std::size_t i = 0; i < touches.size() && i < points.size(); ++i) {
    touches[i]->moveTo(points[i]);
    touches[i]->setPhase(UITouchPhaseMoved);
  }
  send(touches);
}

inline void touchUp(const UITouchSet& touches, bool cancelled = false) {
  for (const auto& t : touches) t->setPhase(cancelled ? UITouchPhaseCancelled : UITouchPhaseEnded);
  send(touches);
}

// `taps` taps, 0.1 s apart, each held 0.05 s.
inline void tap(const UIView::Ptr& view, std::optional<CGPoint> at = std::nullopt, int taps = 1) {
  auto window = view->window();
  if (!window) return;
  const CGPoint p = toWindow(view, at.value_or(centerOf(view)));
  for (int i = 0; i < taps; ++i) {
    if (i > 0) wait(0.05);
    auto touches = touchDown(window, {p});
    wait(0.05);
    touchUp(touches);
  }
}

inline void doubleTap(const UIView::Ptr& view, std::optional<CGPoint> at = std::nullopt) { tap(view, at, 2); }

// A drag of one or more fingers from `from` to `to` in `steps` moves over
// `duration` seconds; the fingers rest `hold` seconds at the end (a finger
// that rests lifts without speed), then lift.
inline void drag(const UIView::Ptr& view, std::vector<CGPoint> from, std::vector<CGPoint> to, int steps = 10,
                 double duration = 0.2, double hold = 0) {
  auto window = view->window();
  if (!window || from.size() != to.size() || from.empty()) return;
  // The fingers move on the screen: both ends are placed before the view
  // (a scroll view, say) starts moving under them.
  std::vector<CGPoint> start, end;
  for (const auto& p : from) start.push_back(toWindow(view, p));
  for (const auto& p : to) end.push_back(toWindow(view, p));
  auto touches = touchDown(window, start);
  for (int s = 1; s <= steps; ++s) {
    wait(duration / steps);
    const double f = static_cast<double>(s) / steps;
    std::vector<CGPoint> now;
    for (std::size_t i = 0; i < start.size(); ++i)
      now.push_back({start[i].x + (end[i].x - start[i].x) * f, start[i].y + (end[i].y - start[i].y) * f});
    touchMove(touches, now);
  }
  if (hold > 0) wait(hold);
  touchUp(touches);
}

inline void pan(const UIView::Ptr& view, CGPoint from, CGPoint to, int steps = 10, double duration = 0.3,
                double hold = 0) {
  drag(view, {from}, {to}, steps, duration, hold);
}

// A quick stroke of `distance` points from `from` (in the view's coordinates).
inline void swipeFrom(const UIView::Ptr& view, CGPoint from, UISwipeGestureRecognizerDirection direction,
                      double distance = 100) {
  CGPoint end = from;
  switch (direction) {
    case UISwipeGestureRecognizerDirectionRight: end.x += distance; break;
    case UISwipeGestureRecognizerDirectionLeft: end.x -= distance; break;
    case UISwipeGestureRecognizerDirectionUp: end.y -= distance; break;
    case UISwipeGestureRecognizerDirectionDown: end.y += distance; break;
  }
  drag(view, {from}, {end}, 8, 0.1);
}

// A quick stroke of `distance` points from the view's centre.
inline void swipe(const UIView::Ptr& view, UISwipeGestureRecognizerDirection direction, double distance = 100) {
  swipeFrom(view, centerOf(view), direction, distance);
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
  auto touches = touchDown(window, {toWindow(view, at.value_or(centerOf(view)))});
  wait(hold);
  touchUp(touches);
}

// Types into the first responder of the key window.
inline bool typeText(const std::string& text) { return UIKeyboard::shared().typeText(text); }
inline bool pressReturn() { return UIKeyboard::shared().pressReturn(); }

// Taps button `index` of the front-most alert where it is drawn; false when
// no alert is shown or it has no such button. An alert shown without any
// window (a model-only test) is pressed by index.
inline bool pressAlertButton(int index) {
  auto alert = UIAlertView::topVisibleAlert();
  if (!alert) return false;
  if (!alert->window()) {
    alert->pressButtonAtIndex(index);
  } else {
    auto button = alert->buttonViewAtIndex(index);
    if (!button) return false;
    tap(button);
  }
  finishAnimations();
  return true;
}

inline bool pressActionSheetButton(int index) {
  auto sheet = UIActionSheet::topVisibleSheet();
  if (!sheet) return false;
  if (!sheet->window()) {
    sheet->pressButtonAtIndex(index);
  } else {
    auto button = sheet->buttonViewAtIndex(index);
    if (!button) return false;
    tap(button);
  }
  finishAnimations();
  return true;
}

// Taps item `index` of the shown edit menu where it is drawn; false when
// the menu is hidden or has no such item.
inline bool pressMenuItem(std::size_t index) {
  auto button = UIMenuController::sharedMenuController().buttonViewAtIndex(index);
  if (!button) return false;
  tap(button);
  finishAnimations();
  return true;
}

}  // namespace UIDriver
