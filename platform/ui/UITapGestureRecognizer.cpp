/*
 * Counts taps from the touch callbacks: a tap starts when the first fingers land and is judged
 * when the last one lifts. Between taps a run-loop timer limits the wait, and a new touch cancels
 * it. The tap count lasts across taps until reset(), while the finger maximum is cleared after
 * each counted tap.
 */
#include "ui/UITapGestureRecognizer.h"

#include <cmath>

#include "foundation/Clock.h"
#include "foundation/NSRunLoop.h"
#include "ui/UITouch.h"

std::shared_ptr<UITapGestureRecognizer> UITapGestureRecognizer::create(const void* owner, Action action) {
  auto r = std::make_shared<UITapGestureRecognizer>();
  if (action) r->addTarget(owner, std::move(action));
  return r;
}

UITapGestureRecognizer::~UITapGestureRecognizer() { cancelTimer(); }

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) {
  cancelTimer();
  // True when no finger was down before these, so fingers joining later leave the tap's starting
  // point alone.
  if (activeTouches().size() == touches.size()) startLocation_ = locationInView(nullptr);
  // Fingers may lift one by one, so the peak is kept for touchesEnded to compare with the required
  // number.
  maxTouchesThisTap_ = std::max(maxTouchesThisTap_, activeTouches().size());
  if (static_cast<int>(activeTouches().size()) > touchesRequired_) setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  const CGPoint p = locationInView(nullptr);
  if (std::hypot(p.x - startLocation_.x, p.y - startLocation_.y) > kAllowableMovement)
    setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) {
  if (activeTouches().size() > touches.size()) return;  // fingers still down
  if (static_cast<int>(maxTouchesThisTap_) != touchesRequired_) {
    setState(UIGestureRecognizerStateFailed);
    return;
  }
  maxTouchesThisTap_ = 0;
  ++tapsSoFar_;
  // With two taps required, the first lift makes the count 1 and arms the timer; the second makes
  // it 2 and recognizes.
  if (tapsSoFar_ >= tapsRequired_) {
    setState(UIGestureRecognizerStateRecognized);
  } else {
    armTimer();
  }
}

void UITapGestureRecognizer::reset() {
  UIGestureRecognizer::reset();
  cancelTimer();
  tapsSoFar_ = 0;
  maxTouchesThisTap_ = 0;
}

void UITapGestureRecognizer::armTimer() {
  cancelTimer();
  // A weak reference, so a pending timer doesn't keep the recognizer alive.
  std::weak_ptr<UIGestureRecognizer> weak = weak_from_this();
  timer_ = NSRunLoop::main().scheduleAt(Clock::now() + kMultiTapWindow, [weak] {
    auto self = std::static_pointer_cast<UITapGestureRecognizer>(weak.lock());
    if (!self) return;
    // The timer has fired, so its id is dropped before setState can lead to cancelTimer().
    self->timer_ = 0;
    if (self->state() == UIGestureRecognizerStatePossible) self->setState(UIGestureRecognizerStateFailed);
  });
}

void UITapGestureRecognizer::cancelTimer() {
  if (timer_) NSRunLoop::main().cancelTimer(timer_);
  timer_ = 0;
}
