#pragma once
// UIControl: a view that turns touches into control events (touch down, up
// inside, value changed...) and sends them to its targets.
//
// Target-action is done with callbacks: addTarget(owner, action, events)
// registers `action` for `events`; `owner` is only an identity used to remove
// the registration again (removeTarget). The action must capture its owner
// weakly (a weak_ptr) as every stored callback does. An action registered by
// name without a target (addTargetlessAction) travels the responder chain from
// the control, as an action with a nil target does on the platform.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/UIView.h"

enum UIControlEvents : unsigned {
  UIControlEventTouchDown = 1u << 0,
  UIControlEventTouchDownRepeat = 1u << 1,
  UIControlEventTouchDragInside = 1u << 2,
  UIControlEventTouchDragOutside = 1u << 3,
  UIControlEventTouchDragEnter = 1u << 4,
  UIControlEventTouchDragExit = 1u << 5,
  UIControlEventTouchUpInside = 1u << 6,
  UIControlEventTouchUpOutside = 1u << 7,
  UIControlEventTouchCancel = 1u << 8,
  UIControlEventValueChanged = 1u << 12,
  UIControlEventEditingDidBegin = 1u << 16,
  UIControlEventEditingChanged = 1u << 17,
  UIControlEventEditingDidEnd = 1u << 18,
  UIControlEventEditingDidEndOnExit = 1u << 19,
  UIControlEventAllTouchEvents = 0x00000FFFu,
  UIControlEventAllEditingEvents = 0x000F0000u,
  UIControlEventAllEvents = 0xFFFFFFFFu,
};

enum UIControlState : unsigned {
  UIControlStateNormal = 0,
  UIControlStateHighlighted = 1u << 0,
  UIControlStateDisabled = 1u << 1,
  UIControlStateSelected = 1u << 2,
};

enum UIControlContentHorizontalAlignment : int {
  UIControlContentHorizontalAlignmentCenter = 0,
  UIControlContentHorizontalAlignmentLeft = 1,
  UIControlContentHorizontalAlignmentRight = 2,
  UIControlContentHorizontalAlignmentFill = 3,
};

enum UIControlContentVerticalAlignment : int {
  UIControlContentVerticalAlignmentCenter = 0,
  UIControlContentVerticalAlignmentTop = 1,
  UIControlContentVerticalAlignmentBottom = 2,
  UIControlContentVerticalAlignmentFill = 3,
};

class UIControl : public UIView {
 public:
  using Ptr = std::shared_ptr<UIControl>;
  // The sender is the control itself; the event is null for events sent
  // from code (sendActionsForControlEvents).
  using Action = std::function<void(UIControl& sender, const std::shared_ptr<UIEvent>& event)>;

  static Ptr create(CGRect frame = CGRectZero) { return makeView<UIControl>(frame); }
  explicit UIControl(CGRect frame = CGRectZero);

  // ---- Target-action ----
  // Registers `action` for every event in `events`. `owner` may be null (the
  // registration can then be removed only with removeTarget(nullptr, ...)).
  void addTarget(const void* owner, Action action, unsigned events);
  // Convenience: an action that ignores its arguments.
  void addTarget(const void* owner, std::function<void()> action, unsigned events);
  // Removes `owner`'s registrations for `events` (a registration for several
  // events keeps the others). A null owner removes every target's.
  void removeTarget(const void* owner, unsigned events = UIControlEventAllEvents);
  // Registers an action by name with no target: it goes up the responder chain.
  void addTargetlessAction(const std::string& actionName, unsigned events);
  // The owners with at least one registration (null for owner-less ones).
  std::vector<const void*> allTargets() const;
  // The events `owner` is registered for (0 when none).
  unsigned allControlEventsForTarget(const void* owner) const;
  unsigned allControlEvents() const;
  // Runs the actions registered for any of `events`, in registration order.
  // Actions added or removed while sending take effect on the next send.
  void sendActionsForControlEvents(unsigned events, const std::shared_ptr<UIEvent>& event = nullptr);

  // ---- State ----
  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  // UIControlState bits; Normal (0) when none applies.
  unsigned state() const;

  UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) { hAlign_ = a; setNeedsLayout(); }
  UIControlContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(UIControlContentVerticalAlignment a) { vAlign_ = a; setNeedsLayout(); }

  // ---- Tracking ----
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }
  // Subclass hooks, points in the control's bounds space. Returning false
  // from begin/continue stops tracking.
  virtual bool beginTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event);
  virtual bool continueTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event);
  virtual void endTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event);
  virtual void cancelTracking(const std::shared_ptr<UIEvent>& event);

  // Touch sequence in bounds coordinates; the touch hooks and the test
  // drivers use them. A disabled control ignores them.
  void trackTouchDown(CGPoint point, int tapCount = 1, const std::shared_ptr<UIEvent>& event = nullptr);
  void trackTouchMoved(CGPoint point, const std::shared_ptr<UIEvent>& event = nullptr);
  void trackTouchUp(CGPoint point, const std::shared_ptr<UIEvent>& event = nullptr);
  void trackTouchCancelled(const std::shared_ptr<UIEvent>& event = nullptr);
  // A whole tap in the middle of the control (touch down, then up inside).
  void simulateTap();

  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
  void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;

 protected:
  // Called after enabled, selected or highlighted changed (layout, images).
  virtual void stateDidChange() { setNeedsLayout(); setNeedsDisplay(); }
  // Whether a point counts as inside while tracking (the platform allows a
  // margin of 70 points around the control).
  bool isPointInsideForTracking(CGPoint point) const;

 private:
  struct Registration {
    const void* owner = nullptr;
    Action action;
    std::string targetlessName;  // set for responder-chain actions
    unsigned events = 0;
    unsigned id = 0;
  };
  std::vector<Registration> registrations_;
  unsigned nextRegistrationId_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  UIControlContentHorizontalAlignment hAlign_ = UIControlContentHorizontalAlignmentCenter;
  UIControlContentVerticalAlignment vAlign_ = UIControlContentVerticalAlignmentCenter;
};
