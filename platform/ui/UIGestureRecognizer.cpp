/*
 * Keeps a view's list of recognizers and runs the state machine they share. Touches enter through
 * the deliver methods, which update the touch list and call the subclass hooks; a hook calls
 * setState(), which checks the move and hands it to enterState(). A start is parked in
 * pendingState_ while a required recognizer is undecided, and enterState() tells dependents when
 * this one recognizes or fails. Delivery and state changes call shared_from_this(), so a
 * shared_ptr must already own the recognizer.
 */
#include "ui/UIGestureRecognizer.h"

#include <algorithm>

#include "foundation/ObjectLifetime.h"
#include "ui/UIEvent.h"
#include "ui/UITouch.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

// ---- UIView's recognizer list lives here, next to the recognizer ----

void UIView::addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer) {
  if (!recognizer) return;
  auto& list = mutableGestureRecognizers();
  if (std::find(list.begin(), list.end(), recognizer) != list.end()) return;
  // The old view lets go first: its removal sets the recognizer's view to null, which would wipe
  // out the new attachment if it came later.
  if (auto old = recognizer->view(); old && old.get() != this) old->removeGestureRecognizer(recognizer);
  recognizer->attachToView(sharedView());
  list.push_back(std::move(recognizer));
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
  if (!recognizer) return;
  auto& list = mutableGestureRecognizers();
  auto it = std::find(list.begin(), list.end(), recognizer);
  if (it == list.end()) return;
  auto keep = *it;  // the recognizer may be owned by this list alone
  list.erase(it);
  keep->attachToView(nullptr);
  keep->reset();
}

// ---- UIGestureRecognizer ----

UIGestureRecognizer::~UIGestureRecognizer() { ObjectLifetime::objectDidEnd(this); }

void UIGestureRecognizer::addTarget(const void* owner, Action action) {
  if (action) targets_.push_back({owner, std::move(action)});
}

void UIGestureRecognizer::removeTarget(const void* owner) {
  if (!owner) {
    targets_.clear();
    return;
  }
  std::erase_if(targets_, [owner](const Target& t) { return t.owner == owner; });
}

void UIGestureRecognizer::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) {
    // Failing a recognizer that is still Possible also releases those waiting for it. The touches
    // are cleared only afterwards, so actions fired by a cancel can still read their location.
    if (isActiveState()) setState(UIGestureRecognizerStateCancelled);
    else if (state_ == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
    touches_.clear();
    resetIfIdle();
  }
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const Ptr& other) {
  if (!other || other.get() == this) return;
  required_.push_back(other);
  other->dependents_.push_back(weak_from_this());
}

CGPoint UIGestureRecognizer::locationInView(const std::shared_ptr<UIView>& view) const {
  if (touches_.empty()) {
    // After the fingers lifted: the last centroid, kept in window space.
    auto window = this->view() ? this->view()->window() : nullptr;
    if (!view || (window && view.get() == window.get())) return lastLocation_;
    return view->convertPointFromView(lastLocation_, window);
  }
  // Touches at (10, 20) and (30, 40) give (20, 30).
  CGPoint sum{};
  for (const auto& t : touches_) {
    const CGPoint p = t->locationInView(view);
    sum.x += p.x;
    sum.y += p.y;
  }
  const double n = static_cast<double>(touches_.size());
  return {sum.x / n, sum.y / n};
}

CGPoint UIGestureRecognizer::locationOfTouch(std::size_t index, const std::shared_ptr<UIView>& view) const {
  if (index >= touches_.size()) return locationInView(view);
  return touches_[index]->locationInView(view);
}

void UIGestureRecognizer::touchesBegan(const UITouchSet&, const std::shared_ptr<UIEvent>&) {}
void UIGestureRecognizer::touchesMoved(const UITouchSet&, const std::shared_ptr<UIEvent>&) {}
void UIGestureRecognizer::touchesEnded(const UITouchSet&, const std::shared_ptr<UIEvent>&) {}
void UIGestureRecognizer::touchesCancelled(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  if (isActiveState()) setState(UIGestureRecognizerStateCancelled);
  else if (state_ == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
}

void UIGestureRecognizer::reset() {
  state_ = UIGestureRecognizerStatePossible;
  pendingState_ = UIGestureRecognizerStatePossible;
  involved_ = false;
}

bool UIGestureRecognizer::wantsTouch(const UITouch& touch) {
  if (!enabled_) return false;
  if (isWaitingForFailure()) return true;  // listens, but hooks stay quiet
  if (auto d = delegate()) return d->gestureRecognizerShouldReceiveTouch(*this, touch);
  return true;
}

void UIGestureRecognizer::deliverBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  // Holding a strong reference keeps this object alive when an action drops the last outside one,
  // for instance by removing it from its view.
  auto self = shared_from_this();
  // A finished state left from an earlier gesture is cleared by the first new finger. This comes
  // before involved_ is set, since reset() clears that flag.
  if (isTerminalState() && touches_.empty()) reset();
  involved_ = true;
  for (const auto& t : touches) {
    if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) touches_.push_back(t);
  }
  if (!touches_.empty()) lastLocation_ = locationInView(nullptr);
  if (isWaitingForFailure() || isTerminalState()) return;
  touchesBegan(touches, event);
}

void UIGestureRecognizer::deliverMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  auto self = shared_from_this();
  if (!touches_.empty()) lastLocation_ = locationInView(nullptr);
  if (isWaitingForFailure() || isTerminalState()) return;
  touchesMoved(touches, event);
}

void UIGestureRecognizer::deliverEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  auto self = shared_from_this();
  if (!touches_.empty()) lastLocation_ = locationInView(nullptr);
  // The hook runs before the lifted touches are erased, so it still counts them: with two fingers
  // down and one lifting, numberOfTouches() is 2 in the hook and 1 afterwards.
  if (!isWaitingForFailure() && !isTerminalState()) touchesEnded(touches, event);
  for (const auto& t : touches) std::erase(touches_, t);
  resetIfIdle();
}

void UIGestureRecognizer::deliverCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  auto self = shared_from_this();
  if (!isWaitingForFailure() && !isTerminalState()) touchesCancelled(touches, event);
  for (const auto& t : touches) std::erase(touches_, t);
  resetIfIdle();
}

void UIGestureRecognizer::resetIfIdle() {
  // A gesture that ends inside touchesEnded() keeps its Ended state until deliverEnded() has
  // erased the last touch.
  if (touches_.empty() && isTerminalState() && !isWaitingForFailure()) reset();
}

bool UIGestureRecognizer::requirementsUndecided() const {
  for (const auto& weak : required_) {
    auto r = weak.lock();
    // A requirement that is gone, disabled or on no view may never decide, so it does not hold
    // this one up.
    if (!r || !r->isEnabled() || !r->view()) continue;
    // A requirement decides when it fails or recognizes; Possible is undecided,
    // also while it waits for its own requirements.
    if (r->state_ == UIGestureRecognizerStatePossible && r->involved_) return true;
  }
  return false;
}

bool UIGestureRecognizer::anyRequirementRecognized() const {
  for (const auto& weak : required_) {
    auto r = weak.lock();
    if (!r) continue;
    if (r->state_ == UIGestureRecognizerStateBegan || r->state_ == UIGestureRecognizerStateChanged ||
        r->state_ == UIGestureRecognizerStateEnded)
      return true;
  }
  return false;
}

bool UIGestureRecognizer::canRecognizeSimultaneously(UIGestureRecognizer& other) {
  if (auto d = delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneously(*this, other)) return true;
  if (auto d = other.delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneously(other, *this)) return true;
  return false;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState next) {
  auto self = shared_from_this();
  const bool starting = state_ == UIGestureRecognizerStatePossible &&
                        (next == UIGestureRecognizerStateBegan || next == UIGestureRecognizerStateEnded);
  if (starting) {
    if (pendingState_ != UIGestureRecognizerStatePossible) return;  // already waiting
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
      enterState(UIGestureRecognizerStateFailed);
      return;
    }
    if (anyRequirementRecognized()) {
      enterState(UIGestureRecognizerStateFailed);
      return;
    }
    // This comes after the delegate's answer, so when the wait ends requirementFailed() enters the
    // parked state without asking the delegate again.
    if (requirementsUndecided()) {
      pendingState_ = next;
      return;
    }
    enterState(next);
    return;
  }
  // Legal moves from the current state.
  switch (state_) {
    case UIGestureRecognizerStatePossible:
      // Starts were handled above, so failing is the one move left; a parked start is dropped with
      // it.
      if (next != UIGestureRecognizerStateFailed) return;
      pendingState_ = UIGestureRecognizerStatePossible;
      break;
    case UIGestureRecognizerStateBegan:
    case UIGestureRecognizerStateChanged:
      if (next != UIGestureRecognizerStateChanged && next != UIGestureRecognizerStateEnded &&
          next != UIGestureRecognizerStateCancelled)
        return;
      break;
    default:
      return;
  }
  enterState(next);
}

void UIGestureRecognizer::enterState(UIGestureRecognizerState next) {
  auto self = shared_from_this();
  const bool recognizing = state_ == UIGestureRecognizerStatePossible &&
                           (next == UIGestureRecognizerStateBegan || next == UIGestureRecognizerStateEnded);
  // The new state is in place before others are told, so a recognizer released by excludeOthers()
  // that also requires this one sees it as recognized and fails.
  state_ = next;
  // A failure can arrive while a start is parked; clearing it here keeps a later
  // requirementFailed() from reviving the gesture.
  pendingState_ = UIGestureRecognizerStatePossible;
  if (recognizing) {
    excludeOthers();
    if (cancelsTouchesInView_) cancelViewTouches();
    // Those waiting for this one to fail will not recognize now.
    for (const auto& weak : dependents_) {
      if (auto d = weak.lock()) d->requirementRecognized();
    }
  }
  // Actions run for Cancelled as well, so a target has to read the state to tell it from success.
  if (next != UIGestureRecognizerStateFailed) fireActions();
  if (next == UIGestureRecognizerStateFailed) {
    // The list is copied because a released dependent fires its actions here, and those may add
    // dependents. The reset comes later, so this one still reads as Failed, not as undecided.
    for (const auto& weak : std::vector(dependents_)) {
      if (auto d = weak.lock()) d->requirementFailed();
    }
  }
  resetIfIdle();
}

void UIGestureRecognizer::requirementRecognized() {
  if (state_ != UIGestureRecognizerStatePossible) return;
  // A recognizer with neither a parked start nor a touch is left alone, so it can still take part
  // in the next sequence.
  if (pendingState_ != UIGestureRecognizerStatePossible || involved_) enterState(UIGestureRecognizerStateFailed);
}

void UIGestureRecognizer::requirementFailed() {
  if (pendingState_ == UIGestureRecognizerStatePossible) return;
  // With two requirements, the first failure leaves the start parked while the second is involved
  // and still Possible.
  if (requirementsUndecided()) return;
  const auto next = pendingState_;
  pendingState_ = UIGestureRecognizerStatePossible;
  if (anyRequirementRecognized()) {
    enterState(UIGestureRecognizerStateFailed);
    return;
  }
  enterState(next);
}

void UIGestureRecognizer::fireActions() {
  auto targets = targets_;  // actions may add or remove targets
  for (auto& t : targets) {
    if (t.action) t.action(*this);
  }
}

void UIGestureRecognizer::excludeOthers() {
  // Only recognizers sharing one of this gesture's touches compete. The loop uses a copy because a
  // cancelled one fires its actions, which may disable this recognizer and clear touches_.
  for (const auto& touch : UITouchSet(touches_)) {
    for (const auto& other : touch->gestureRecognizers()) {
      if (other.get() == this) continue;
      if (canRecognizeSimultaneously(*other)) continue;
      if (other->state_ == UIGestureRecognizerStatePossible) {
        other->enterState(UIGestureRecognizerStateFailed);
      } else if (other->isActiveState()) {
        other->enterState(UIGestureRecognizerStateCancelled);
      }
    }
  }
}

void UIGestureRecognizer::cancelViewTouches() {
  for (const auto& touch : UITouchSet(touches_)) {
    if (touch->cancelledForView()) continue;
    // Marked before the call, so a nested pass skips this touch. If the view has not received the
    // touch, marking is all that happens.
    touch->setCancelledForView(true);
    if (!touch->deliveredToView()) continue;
    if (auto v = touch->view()) v->touchesCancelled({touch}, nullptr);
  }
}
