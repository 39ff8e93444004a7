#pragma once
// Pinch: two fingers moving apart or together. It begins once their distance
// has changed by kHysteresis points; scale is the distance relative to the
// start (times the scale set by the action, which may reset it to 1 to read
// increments), velocity the scale change per second.

#include "ui/UIGestureRecognizer.h"

class UIPinchGestureRecognizer : public UIGestureRecognizer {
 public:
  static constexpr double kHysteresis = 4.0;

  static std::shared_ptr<UIPinchGestureRecognizer> create(const void* owner = nullptr, Action action = nullptr);

  double scale() const { return scale_; }
  // Re-bases the pinch: later changes multiply this value.
  void setScale(double scale);
  double velocity() const { return velocity_; }

  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void reset() override;

 private:
  double distance() const;

  double scale_ = 1;
  double velocity_ = 0;
  double startDistance_ = 0;
  double baseScale_ = 1;
  double lastTime_ = 0;
};
