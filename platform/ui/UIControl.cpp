/*
 * Turns a touch sequence into control events and runs the callbacks registered for them. The touch
 * overrides convert the first touch to the control's own coordinates and pass it to the trackTouch
 * methods, which update the inside, tracking and highlighted flags, call the subclass hooks and
 * then send events. Sending walks a copy of the registration list, so callbacks may change the
 * list or drop the control. Setters for enabled, selected and highlighted report real changes
 * through stateDidChange.
 */
#include "ui/UIControl.h"

#include <algorithm>

#include "ui/UITouch.h"

namespace {
// Touches may stray this far outside a control and still count as inside.
constexpr CGFloat kTrackingMargin = 70;
}  // namespace

UIControl::UIControl(CGRect frame) : UIView(frame) {}

// Repeated registrations are not merged: adding the same owner and action twice runs it twice. The
// id tells such entries apart while events are being sent.
void UIControl::addTarget(const void* owner, Action action, unsigned events) {
  if (!action || events == 0) return;
  registrations_.push_back(Registration{owner, std::move(action), {}, events, nextRegistrationId_++});
}

void UIControl::addTarget(const void* owner, std::function<void()> action, unsigned events) {
  // Checked before wrapping, because the lambda around an empty function would itself count as a
  // valid action and throw when called.
  if (!action) return;
  addTarget(owner, Action([action = std::move(action)](UIControl&, const std::shared_ptr<UIEvent>&) { action(); }),
            events);
}

void UIControl::removeTarget(const void* owner, unsigned events) {
  for (auto& reg : registrations_) {
    // Only the given bits are cleared: an entry for touch down and touch up inside (0x41) keeps
    // 0x01 after 0x40 is removed. A null owner also matches entries registered by name.
    if (owner == nullptr || reg.owner == owner) reg.events &= ~events;
  }
  std::erase_if(registrations_, [](const Registration& reg) { return reg.events == 0; });
}

void UIControl::addTargetlessAction(const std::string& actionName, unsigned events) {
  if (actionName.empty() || events == 0) return;
  // The empty action is what later sends this entry up the responder chain by name.
  registrations_.push_back(Registration{nullptr, {}, actionName, events, nextRegistrationId_++});
}

std::vector<const void*> UIControl::allTargets() const {
  std::vector<const void*> owners;
  for (const auto& reg : registrations_) {
    if (std::find(owners.begin(), owners.end(), reg.owner) == owners.end()) owners.push_back(reg.owner);
  }
  return owners;
}

// Null here matches only owner-less entries, unlike in removeTarget, where it matches every owner.
unsigned UIControl::allControlEventsForTarget(const void* owner) const {
  unsigned events = 0;
  for (const auto& reg : registrations_) {
    if (reg.owner == owner) events |= reg.events;
  }
  return events;
}

unsigned UIControl::allControlEvents() const {
  unsigned events = 0;
  for (const auto& reg : registrations_) events |= reg.events;
  return events;
}

void UIControl::sendActionsForControlEvents(unsigned events, const std::shared_ptr<UIEvent>& event) {
  // Keep the control alive while its actions run (an action may remove it
  // from its superview) and work on a snapshot, so that actions may add or
  // remove registrations.
  auto self = std::static_pointer_cast<UIControl>(shared_from_this());
  const std::vector<Registration> snapshot = registrations_;
  for (const auto& reg : snapshot) {
    if ((reg.events & events) == 0) continue;
    // A registration removed by an earlier action in this send is skipped.
    const bool stillRegistered = std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
      // Compares by id, as positions may have shifted, and checks the events again, as an earlier
      // action may have removed just some of them.
      return r.id == reg.id && (r.events & events) != 0;
    });
    if (!stillRegistered) continue;
    if (reg.action) {
      reg.action(*self, event);
    } else {
      tryToPerform(reg.targetlessName, self);
    }
  }
}

void UIControl::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled_) {
    // Written directly instead of through setHighlighted, so that stateDidChange runs once, after
    // all flags are final.
    highlighted_ = false;
    tracking_ = false;
  }
  stateDidChange();
}

void UIControl::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

void UIControl::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

// Bits combine: a disabled, selected control gives 2 | 4 = 6.
unsigned UIControl::state() const {
  unsigned s = UIControlStateNormal;
  if (highlighted_) s |= UIControlStateHighlighted;
  if (!enabled_) s |= UIControlStateDisabled;
  if (selected_) s |= UIControlStateSelected;
  return s;
}

bool UIControl::beginTrackingAt(CGPoint, const std::shared_ptr<UIEvent>&) { return true; }
bool UIControl::continueTrackingAt(CGPoint, const std::shared_ptr<UIEvent>&) { return true; }
void UIControl::endTrackingAt(CGPoint, const std::shared_ptr<UIEvent>&) {}
void UIControl::cancelTracking(const std::shared_ptr<UIEvent>&) {}

bool UIControl::isPointInsideForTracking(CGPoint point) const {
  // Negative insets enlarge the rect: bounds of 100x40 accept x from -70 to 170 and y from -70 to
  // 110.
  return CGRectContainsPoint(CGRectInset(bounds(), -kTrackingMargin, -kTrackingMargin), point);
}

void UIControl::trackTouchDown(CGPoint point, int tapCount, const std::shared_ptr<UIEvent>& event) {
  if (!enabled_ || !isUserInteractionEnabled()) return;
  auto self = shared_from_this();
  touchInside_ = true;
  // A false result only stops the later continue, end and cancel hooks; highlighting and events go
  // on for the whole touch.
  tracking_ = beginTrackingAt(point, event);
  setHighlighted(true);
  unsigned events = UIControlEventTouchDown;
  // A second tap sends both bits in one call, so an action registered for both runs once.
  if (tapCount > 1) events |= UIControlEventTouchDownRepeat;
  sendActionsForControlEvents(events, event);
}

void UIControl::trackTouchMoved(CGPoint point, const std::shared_ptr<UIEvent>& event) {
  if (!enabled_) return;
  auto self = shared_from_this();
  // Saved before the update, since enter and exit are found by comparing old and new. Moving from
  // inside to 80 points past the edge sends drag outside together with drag exit.
  const bool wasInside = touchInside_;
  touchInside_ = isPointInsideForTracking(point);
  setHighlighted(touchInside_);
  if (tracking_) tracking_ = continueTrackingAt(point, event);
  unsigned events = touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
  if (touchInside_ && !wasInside) events |= UIControlEventTouchDragEnter;
  if (!touchInside_ && wasInside) events |= UIControlEventTouchDragExit;
  sendActionsForControlEvents(events, event);
}

void UIControl::trackTouchUp(CGPoint point, const std::shared_ptr<UIEvent>& event) {
  if (!enabled_) return;
  auto self = shared_from_this();
  touchInside_ = isPointInsideForTracking(point);
  if (tracking_) endTrackingAt(point, event);
  tracking_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(touchInside_ ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
  // Cleared after sending, so actions can still read isTouchInside, while tracking and highlight
  // are already off.
  touchInside_ = false;
}

// Has no enabled check, so the flags are reset and the cancel event is sent on a disabled control
// too.
void UIControl::trackTouchCancelled(const std::shared_ptr<UIEvent>& event) {
  auto self = shared_from_this();
  if (tracking_) cancelTracking(event);
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(UIControlEventTouchCancel, event);
}

void UIControl::simulateTap() {
  const CGRect b = bounds();
  const CGPoint middle{CGRectGetMidX(b), CGRectGetMidY(b)};
  trackTouchDown(middle);
  // Does nothing if an action of the touch down has disabled the control.
  trackTouchUp(middle);
}

void UIControl::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  if (touches.empty() || !touches.front()) return;
  const auto& touch = touches.front();
  trackTouchDown(touch->locationInView(sharedView()), touch->tapCount(), event);
}

void UIControl::touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  if (touches.empty() || !touches.front()) return;
  trackTouchMoved(touches.front()->locationInView(sharedView()), event);
}

void UIControl::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) {
  if (touches.empty() || !touches.front()) return;
  trackTouchUp(touches.front()->locationInView(sharedView()), event);
}

void UIControl::touchesCancelled(const UITouchSet&, const std::shared_ptr<UIEvent>& event) {
  trackTouchCancelled(event);
}
