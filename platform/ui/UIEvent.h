#pragma once
// UIEvent: one touch event, the set of touches on the screen at that moment.

#include <memory>
#include <vector>

#include "ui/UIResponder.h"

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum UIEventType : int {
  UIEventTypeTouches = 0,
  UIEventTypeMotion = 1,
  UIEventTypeRemoteControl = 2,
};

class UIEvent {
 public:
  explicit UIEvent(UIEventType type = UIEventTypeTouches) : type_(type) {}

  UIEventType type() const { return type_; }
  double timestamp() const { return timestamp_; }
  void setTimestamp(double t) { timestamp_ = t; }

  // Every touch of the event, in the order the touches began.
  const UITouchSet& allTouches() const { return touches_; }
  void setAllTouches(UITouchSet touches) { touches_ = std::move(touches); }

  // The touches whose hit view is `view`.
  UITouchSet touchesForView(const std::shared_ptr<UIView>& view) const;
  // The touches whose hit window is `window`.
  UITouchSet touchesForWindow(const std::shared_ptr<UIWindow>& window) const;
  // The touches delivered to `recognizer`.
  UITouchSet touchesForGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) const;

 private:
  UIEventType type_;
  double timestamp_ = 0;
  UITouchSet touches_;
};
