#pragma once
// Delivers touches to a window: each new touch is hit-tested, handed to the
// gesture recognizers of the hit view and its ancestors (nearest view first,
// each view's recognizers in order of addition), then to the hit view's
// responder hooks. A recognizer that recognizes with cancelsTouchesInView
// cancels the view's touches. The host (mouse) and the test drivers call it.
//
// Tap counts: a touch that begins within 0.35 s and 20 points of the previous
// tap's lift counts as the next tap of a multi-tap.

#include <memory>
#include <vector>

#include "graphics/Geometry.h"
#include "ui/UIResponder.h"

class UIWindow;

class UITouchDispatcher {
 public:
  static UITouchDispatcher& shared();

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
  enum class Phase { Moved, Ended, Cancelled };
  void deliver(const UITouchSet& touches, Phase phase);
  std::shared_ptr<UIEvent> makeEvent() const;

  UITouchSet active_;
  double lastTapTime_ = -1;
  CGPoint lastTapPoint_{};
  int lastTapCount_ = 0;
};
