#include "ui/UISwitch.h"

#include "graphics/CGContext.h"

UISwitch::UISwitch(CGRect frame) : UIControl(CGRectMake(frame.origin.x, frame.origin.y, 79, 27)) {
  setOpaque(false);
  onTintColor_ = UIColor::colorWithRGBA(0.0, 0.5, 0.92, 1);
}

void UISwitch::setOn(bool on, bool) {
  if (on_ == on) return;
  on_ = on;
  setNeedsDisplay();
}

void UISwitch::endTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event) {
  // A touch that ends inside flips the switch; the value-changed actions run
  // before the touch-up ones, as on the platform.
  if (!isPointInsideForTracking(point)) return;
  setOn(!on_, true);
  sendActionsForControlEvents(UIControlEventValueChanged, event);
}

void UISwitch::drawRect(CGRect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect b = bounds();
  CGContextSetFillColorWithColor(context, on_ ? onTintColor_ : UIColor::lightGrayColor());
  CGContextFillRect(context, b);
  CGContextSetFillColorWithColor(context, UIColor::whiteColor());
  const CGFloat knob = b.size.height - 2;
  CGContextFillRect(context, CGRectMake(on_ ? b.size.width - knob - 1 : 1, 1, knob, knob));
}
