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

UIColor::Ptr UISwitch::offTrackColor() { return UIColor::colorWithWhite(0.93, 1); }

void UISwitch::drawRect(CGRect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  // A track with fully round ends, filled with the on colour when on, and a
  // round white knob at the end the switch points to.
  const CGRect b = bounds();
  const double radius = b.size.height / 2;
  const CGRect track = CGRectInset(b, 0.5, 0.5);
  CGContextBeginPath(context);
  CGContextAddPath(context, CGPathCreateWithRoundedRect(track, radius - 0.5, radius - 0.5));
  CGContextSetFillColorWithColor(context, on_ ? onTintColor_ : offTrackColor());
  CGContextSetStrokeColorWithColor(context, on_ ? onTintColor_ : UIColor::colorWithWhite(0.7, 1));
  CGContextSetLineWidth(context, 1);
  CGContextDrawPath(context, kCGPathFillStroke);
  const double knob = b.size.height - 2;
  const CGRect knobRect = CGRectMake(on_ ? b.size.width - knob - 1 : 1, 1, knob, knob);
  CGContextSetFillColorWithColor(context, UIColor::colorWithWhite(0, 0.15));
  CGContextFillEllipseInRect(context, CGRectOffset(knobRect, 0, 0.5));
  CGContextSetFillColorWithColor(context, UIColor::whiteColor());
  CGContextFillEllipseInRect(context, CGRectInset(knobRect, 0.5, 0.5));
  CGContextSetStrokeColorWithColor(context, UIColor::colorWithWhite(0.75, 1));
  CGContextSetLineWidth(context, 0.5);
  CGContextStrokeEllipseInRect(context, CGRectInset(knobRect, 0.75, 0.75));
}
