/*
 * Turns touch callbacks and a run loop timer into gesture states. The timer starts once the
 * required fingers are down and moves the state from possible to began when it fires; an extra
 * finger, too much movement or a lift cancels it first. A timer_ of 0 means that none is pending.
 */
#include "ui/UILongPressGestureRecognizer.h"

#include <cmath>

#include "foundation/Clock.h"
#include "foundation/NSRunLoop.h"

std::shared_ptr<UILongPressGestureRecognizer> UILongPressGestureRecognizer::create(const void* owner, Action action) {
  auto r = std::make_shared<UILongPressGestureRecognizer>();
  if (action) r->addTarget(owner, std::move(action));
  return r;
}

UILongPressGestureRecognizer::~UILongPressGestureRecognizer() { cancelTimer(); }

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  // An extra finger ends a press that has begun but fails one still waiting.
  if (static_cast<int>(activeTouches().size()) > touchesRequired_) {
    cancelTimer();
    setState(isActiveState() ? UIGestureRecognizerStateEnded : UIGestureRecognizerStateFailed);
    return;
  }
  if (static_cast<int>(activeTouches().size()) != touchesRequired_) return;
  start_ = locationInView(nullptr);
  cancelTimer();
  // The weak pointer keeps a pending timer from holding the recognizer alive.
  std::weak_ptr<UIGestureRecognizer> weak = weak_from_this();
  timer_ = NSRunLoop::main().scheduleAt(Clock::now() + minimumPressDuration_, [weak] {
    auto self = std::static_pointer_cast<UILongPressGestureRecognizer>(weak.lock());
    if (!self) return;
    // Cleared first, so that a later cancelTimer does not pass on the id of a timer that has
    // fired.
    self->timer_ = 0;
    if (self->state() == UIGestureRecognizerStatePossible && self->numberOfTouches() > 0)
      self->setState(UIGestureRecognizerStateBegan);
  });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  if (isActiveState()) {
    setState(UIGestureRecognizerStateChanged);
    return;
  }
  const CGPoint p = locationInView(nullptr);
  // Straight-line distance from the start: 6 across and 8 down is exactly 10, which the default
  // limit still allows.
  if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) {
    cancelTimer();
    setState(UIGestureRecognizerStateFailed);
  }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  cancelTimer();
  if (isActiveState()) setState(UIGestureRecognizerStateEnded);
  else if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
}

void UILongPressGestureRecognizer::reset() {
  UIGestureRecognizer::reset();
  cancelTimer();
}

void UILongPressGestureRecognizer::cancelTimer() {
  if (timer_) NSRunLoop::main().cancelTimer(timer_);
  timer_ = 0;
}
