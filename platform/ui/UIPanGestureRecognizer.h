#pragma once
// Pan: a drag of between minimum and maximum touches. It begins once the
// fingers' centroid has moved kHysteresis points, reports Changed on every
// move and ends when the fingers lift. The translation is measured from where
// the drag began (setTranslation re-bases it), the velocity from the last
// move in points per second.

#include <climits>

#include "ui/UIGestureRecognizer.h"

class UIPanGestureRecognizer : public UIGestureRecognizer {
 public:
  static constexpr double kHysteresis = 10.0;

  static std::shared_ptr<UIPanGestureRecognizer> create(const void* owner = nullptr, Action action = nullptr);

  unsigned minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(unsigned n) { minTouches_ = n < 1 ? 1 : n; }
  unsigned maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(unsigned n) { maxTouches_ = n; }

  // In `view`'s coordinate system (nullptr: the window's).
  CGPoint translationInView(const std::shared_ptr<UIView>& view) const;
  void setTranslation(CGPoint translation, const std::shared_ptr<UIView>& view);
  CGPoint velocityInView(const std::shared_ptr<UIView>& view) const;

  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void reset() override;

 private:
  CGPoint windowVectorToView(CGPoint v, const std::shared_ptr<UIView>& view) const;
  CGPoint viewVectorToWindow(CGPoint v, const std::shared_ptr<UIView>& view) const;

  unsigned minTouches_ = 1;
  unsigned maxTouches_ = UINT_MAX;
  CGPoint origin_{};       // window space
  CGPoint current_{};      // window space
  CGPoint velocity_{};     // window space, points per second
  double lastTime_ = 0;
  // Centroid shift when the number of fingers changes, so the drag does not jump.
  CGPoint centroidOffset_{};
  std::size_t lastCount_ = 0;
};
