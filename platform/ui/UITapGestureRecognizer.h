#pragma once
// Tap: numberOfTapsRequired taps of numberOfTouchesRequired fingers. Each
// finger may move at most 10 points; the next tap must begin within the
// multi-tap window (0.35 s) of the previous one lifting, else the gesture
// fails. A one-tap recognizer that requires a double tap to fail therefore
// fires 0.35 s after its tap, when the double tap gives up.

#include <cstdint>

#include "ui/UIGestureRecognizer.h"

class UITapGestureRecognizer : public UIGestureRecognizer {
 public:
  static constexpr double kMultiTapWindow = 0.35;
  static constexpr double kAllowableMovement = 10.0;

  static std::shared_ptr<UITapGestureRecognizer> create(const void* owner = nullptr, Action action = nullptr);
  ~UITapGestureRecognizer() override;

  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int n) { tapsRequired_ = n < 1 ? 1 : n; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void reset() override;

 private:
  void armTimer();
  void cancelTimer();

  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  int tapsSoFar_ = 0;
  std::size_t maxTouchesThisTap_ = 0;
  CGPoint startLocation_{};
  std::uint64_t timer_ = 0;
};
