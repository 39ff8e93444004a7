/*
 * Decides once per gesture whether a drag was a swipe. touchesBegan records where and when it
 * started; moves and the final lift run evaluate, which leaves the state possible until the travel
 * is long enough, then settles on recognized or failed.
 */
#include "ui/UISwipeGestureRecognizer.h"

#include <cmath>

#include "foundation/Clock.h"

std::shared_ptr<UISwipeGestureRecognizer> UISwipeGestureRecognizer::create(const void* owner, Action action) {
  auto r = std::make_shared<UISwipeGestureRecognizer>();
  if (action) r->addTarget(owner, std::move(action));
  return r;
}

void UISwipeGestureRecognizer::touchesBegan(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  if (static_cast<int>(activeTouches().size()) > touchesRequired_) {
    setState(UIGestureRecognizerStateFailed);
    return;
  }
  // Each further finger within the limit restarts the distance and the clock.
  start_ = locationInView(nullptr);
  startTime_ = Clock::now();
  started_ = true;
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchSet&, const std::shared_ptr<UIEvent>&) { evaluate(); }

void UISwipeGestureRecognizer::touchesEnded(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  evaluate();
  // A lift without a decision fails, except while isWaitingForFailure holds.
  if (state() == UIGestureRecognizerStatePossible && !isWaitingForFailure()) setState(UIGestureRecognizerStateFailed);
}

void UISwipeGestureRecognizer::reset() {
  UIGestureRecognizer::reset();
  // Makes evaluate ignore moves until touchesBegan records a new start.
  started_ = false;
}

void UISwipeGestureRecognizer::evaluate() {
  if (!started_ || state() != UIGestureRecognizerStatePossible || isWaitingForFailure()) return;
  // There is no timer: a slow gesture fails at its next event.
  if (Clock::now() - startTime_ > kMaximumDuration) {
    setState(UIGestureRecognizerStateFailed);
    return;
  }
  const CGPoint p = locationInView(nullptr);
  const double dx = p.x - start_.x, dy = p.y - start_.y;
  const bool horizontal = std::fabs(dx) >= std::fabs(dy);
  const double travel = horizontal ? std::fabs(dx) : std::fabs(dy);
  const double cross = horizontal ? std::fabs(dy) : std::fabs(dx);
  if (travel < kMinimumDistance) return;
  unsigned moved = horizontal ? (dx > 0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft)
                              : (dy > 0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp);
  // direction_ is a mask and may allow several directions. Beyond the minimum distance, dx 60 with
  // dy 20 passes as 20 <= 30; dy 40 fails.
  if ((direction_ & moved) && cross <= travel / 2 &&
      static_cast<int>(activeTouches().size()) == touchesRequired_) {
    setState(UIGestureRecognizerStateRecognized);
  } else {
    setState(UIGestureRecognizerStateFailed);
  }
}
