#pragma once
// Swipe: a quick stroke in one of the allowed directions. It recognizes when
// the fingers travel kMinimumDistance along an allowed direction, mostly
// straight (the cross movement stays below half the travel), within
// kMaximumDuration of touching down; a stroke that goes another way first, or
// lifts too early, fails.

#include "ui/UIGestureRecognizer.h"

enum UISwipeGestureRecognizerDirection : unsigned {
  UISwipeGestureRecognizerDirectionRight = 1u << 0,
  UISwipeGestureRecognizerDirectionLeft = 1u << 1,
  UISwipeGestureRecognizerDirectionUp = 1u << 2,
  UISwipeGestureRecognizerDirectionDown = 1u << 3,
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
 public:
  static constexpr double kMinimumDistance = 30.0;
  static constexpr double kMaximumDuration = 0.5;

  static std::shared_ptr<UISwipeGestureRecognizer> create(const void* owner = nullptr, Action action = nullptr);

  unsigned direction() const { return direction_; }
  void setDirection(unsigned direction) { direction_ = direction; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void reset() override;

 private:
  void evaluate();

  unsigned direction_ = UISwipeGestureRecognizerDirectionRight;
  int touchesRequired_ = 1;
  CGPoint start_{};
  double startTime_ = 0;
  bool started_ = false;
};
