#pragma once
// UITouch: one finger on the screen. Its location is kept in window
// coordinates; locationInView converts it into any view of that window.
// Touches are made and updated by the window's touch delivery (UIWindow) and
// by the test drivers; the setters below are for them.

#include <memory>
#include <vector>

#include "graphics/Geometry.h"

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum UITouchPhase : int {
  UITouchPhaseBegan = 0,
  UITouchPhaseMoved = 1,
  UITouchPhaseStationary = 2,
  UITouchPhaseEnded = 3,
  UITouchPhaseCancelled = 4,
};

class UITouch {
 public:
  UITouch() = default;

  UITouchPhase phase() const { return phase_; }
  int tapCount() const { return tapCount_; }
  // Seconds since 1970 by the process clock, at the last change.
  double timestamp() const { return timestamp_; }

  // The view that was hit when the touch began; it keeps the touch after the
  // finger leaves it.
  std::shared_ptr<UIView> view() const { return view_.lock(); }
  std::shared_ptr<UIWindow> window() const { return window_.lock(); }

  // The location in `view`'s coordinates; with nullptr, in the window's.
  CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
  CGPoint previousLocationInView(const std::shared_ptr<UIView>& view) const;

  // Recognizers that receive this touch (attached to the hit view or one of
  // its ancestors), in delivery order.
  std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers() const;

  // --- for the touch delivery ---
  void setPhase(UITouchPhase phase) { phase_ = phase; }
  void setTapCount(int count) { tapCount_ = count; }
  void setTimestamp(double t) { timestamp_ = t; }
  void setView(const std::shared_ptr<UIView>& view) { view_ = view; }
  void setWindow(const std::shared_ptr<UIWindow>& window) { window_ = window; }
  // Moves the touch to a new window location; the old one becomes previous.
  void moveTo(CGPoint windowLocation);
  // Sets both locations (a touch that just began).
  void setInitialLocation(CGPoint windowLocation) { location_ = previous_ = start_ = windowLocation; }
  CGPoint windowLocation() const { return location_; }
  // Where the finger came down, in window coordinates.
  CGPoint startWindowLocation() const { return start_; }
  CGPoint previousWindowLocation() const { return previous_; }
  void setGestureRecognizers(std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers) {
    recognizers_ = std::move(recognizers);
  }
  // Whether the hit view was sent touchesBegan, and whether a recognizer
  // took the touch away from it (it then got touchesCancelled and hears
  // nothing more of this touch).
  bool deliveredToView() const { return deliveredToView_; }
  void setDeliveredToView(bool on) { deliveredToView_ = on; }
  bool cancelledForView() const { return cancelledForView_; }
  void setCancelledForView(bool on) { cancelledForView_ = on; }
  // The scroll views around the hit view (nearest first) that track this
  // touch as a possible drag; one that starts dragging keeps it alone.
  std::vector<std::shared_ptr<UIView>> trackingScrollViews() const;
  void setTrackingScrollViews(std::vector<std::weak_ptr<UIView>> views) { scrollViews_ = std::move(views); }
  // Whether the hit view's touchesBegan waits for the scroll view's short
  // delay (it is sent once the delay passes, or at once on lift).
  bool isDelayedForView() const { return delayedForView_; }
  void setDelayedForView(bool on) { delayedForView_ = on; }

 private:
  CGPoint convert(CGPoint windowPoint, const std::shared_ptr<UIView>& view) const;

  UITouchPhase phase_ = UITouchPhaseBegan;
  int tapCount_ = 1;
  double timestamp_ = 0;
  std::weak_ptr<UIView> view_;
  std::weak_ptr<UIWindow> window_;
  CGPoint location_{};
  CGPoint previous_{};
  CGPoint start_{};
  std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers_;
  bool deliveredToView_ = false;
  bool cancelledForView_ = false;
  bool delayedForView_ = false;
  std::vector<std::weak_ptr<UIView>> scrollViews_;
};
