#pragma once
// Long press: fingers held still (within allowableMovement) for
// minimumPressDuration. It then begins, reports Changed when the fingers move
// and ends when they lift. Moving too far or lifting early fails it.

#include <cstdint>

#include "ui/UIGestureRecognizer.h"

class UILongPressGestureRecognizer : public UIGestureRecognizer {
 public:
  static std::shared_ptr<UILongPressGestureRecognizer> create(const void* owner = nullptr, Action action = nullptr);
  ~UILongPressGestureRecognizer() override;

  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double points) { allowableMovement_ = points; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void reset() override;

 private:
  void cancelTimer();

  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10.0;
  int touchesRequired_ = 1;
  CGPoint start_{};
  std::uint64_t timer_ = 0;
};
