/*
 * Turns the distance between two touches into a scale and a rate of change. The second touch
 * records a reference distance and scale, moves multiply that scale by the distance ratio, and a
 * lifted finger ends or fails the gesture. setScale moves the same reference in mid-gesture.
 */
#include "ui/UIPinchGestureRecognizer.h"

#include <cmath>

#include "foundation/Clock.h"
#include "ui/UITouch.h"

std::shared_ptr<UIPinchGestureRecognizer> UIPinchGestureRecognizer::create(const void* owner, Action action) {
  auto r = std::make_shared<UIPinchGestureRecognizer>();
  if (action) r->addTarget(owner, std::move(action));
  return r;
}

double UIPinchGestureRecognizer::distance() const {
  const auto& t = activeTouches();
  if (t.size() < 2) return 0;
  const CGPoint a = t[0]->locationInView(nullptr), b = t[1]->locationInView(nullptr);
  return std::hypot(a.x - b.x, a.y - b.y);
}

void UIPinchGestureRecognizer::setScale(double scale) {
  scale_ = scale;
  baseScale_ = scale;
  startDistance_ = distance();
}

void UIPinchGestureRecognizer::touchesBegan(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  // A third finger ends a pinch already under way, but fails one that has not begun.
  if (activeTouches().size() > 2) {
    if (isActiveState()) setState(UIGestureRecognizerStateEnded);
    else setState(UIGestureRecognizerStateFailed);
    return;
  }
  if (activeTouches().size() == 2) {
    startDistance_ = distance();
    baseScale_ = scale_;
    lastTime_ = Clock::now();
  }
}

void UIPinchGestureRecognizer::touchesMoved(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  // A zero start distance would divide by zero below.
  if (activeTouches().size() != 2 || startDistance_ <= 0) return;
  const double d = distance();
  // From 100 points apart, 103 is ignored and 104 begins the pinch at 1.04 times the base scale.
  if (state() == UIGestureRecognizerStatePossible && std::fabs(d - startDistance_) < kHysteresis) return;
  const double next = baseScale_ * d / startDistance_;
  const double now = Clock::now();
  // Needs the previous scale_ and lastTime_, so it runs before both are overwritten; an unchanged
  // clock keeps the old velocity.
  if (now > lastTime_) velocity_ = (next - scale_) / (now - lastTime_);
  lastTime_ = now;
  scale_ = next;
  if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateBegan);
  else if (isActiveState()) setState(UIGestureRecognizerStateChanged);
}

void UIPinchGestureRecognizer::touchesEnded(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  if (isActiveState()) setState(UIGestureRecognizerStateEnded);
  else if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
}

void UIPinchGestureRecognizer::reset() {
  UIGestureRecognizer::reset();
  scale_ = 1;
  baseScale_ = 1;
  velocity_ = 0;
  startDistance_ = 0;
}
