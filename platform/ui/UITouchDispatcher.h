#pragma once
// Delivers touches to a window: each new touch is hit-tested, handed to the
// gesture recognizers of the hit view and its ancestors (nearest view first,
// each view's recognizers in order of addition), to the scroll views around
// the hit view (which may take it as a drag or pinch), then to the hit view's
// responder hooks. A recognizer that recognizes with cancelsTouchesInView
// cancels the view's touches; so does a scroll view that starts dragging
// (with canCancelContentTouches), and the content's recognizers fail, as do
// the swipe recognizers of the scroll view and its ancestors.
//
// Inside a scroll view with delaysContentTouches the hit view hears
// touchesBegan only after UIScrollView::kContentTouchDelay (or at once when
// the finger lifts sooner); a touch that became a drag before never reaches it.
//
// Every touch arrives through UIApplication::sendEvent, which calls dispatch;
// the host (mouse) and the test drivers send them. The point-based methods
// below build such events and send them the same way.
//
// A new finger that lands outside the shown edit menu hides the menu first
// (UIMenuController::touchBeganOn) and is then delivered as usual.
//
// Tap counts: a touch that begins within 0.35 s and 20 points of the previous
// tap's lift counts as the next tap of a multi-tap.

#include <memory>
#include <vector>

#include "graphics/Geometry.h"
#include "ui/UIResponder.h"

class UIWindow;
class UIEvent;
class UITouch;
class UIScrollView;

class UITouchDispatcher {
 public:
  static UITouchDispatcher& shared();

  // Handles the touches of `event` by their phases: Began (a new finger with
  // its window and location set), Moved (already moved to its new place),
  // Ended, Cancelled. Touches of other phases are ignored.
  void dispatch(const std::shared_ptr<UIEvent>& event);

  // New fingers at window points. Touches that hit nothing still come back
  // (with no view) so the caller can end them.
  UITouchSet touchesBegan(const std::shared_ptr<UIWindow>& window, const std::vector<CGPoint>& points);
  // Moves `touches` to `points` (same order and count).
  void touchesMoved(const UITouchSet& touches, const std::vector<CGPoint>& points);
  void touchesEnded(const UITouchSet& touches);
  void touchesCancelled(const UITouchSet& touches);

  // Touches currently down.
  const UITouchSet& activeTouches() const { return active_; }
  // Forgets tap history and fingers (tests).
  void reset();

 private:
  void began(const UITouchSet& touches);
  void moved(const UITouchSet& touches);
  void ended(const UITouchSet& touches);
  void cancelled(const UITouchSet& touches);
  void deliverDelayedBegan(const std::shared_ptr<UITouch>& touch);
  // Asks the scroll view around the touch's view whether its content may
  // hear the touch; a refused touch is cancelled for the view.
  bool admitToContent(const std::shared_ptr<UITouch>& touch, const std::shared_ptr<UIEvent>& event);
  void takeFromContent(const std::shared_ptr<UITouch>& touch, const std::shared_ptr<UIScrollView>& scrollView,
                       const std::shared_ptr<UIEvent>& event);
  std::shared_ptr<UIEvent> makeEvent() const;
  static void send(const UITouchSet& touches);

  UITouchSet active_;
  double lastTapTime_ = -1;
  CGPoint lastTapPoint_{};
  int lastTapCount_ = 0;
};
