/*
 * Draws the button as usual, then strokes a line placed from the title label's frame.
 */
#include "QuoralSDK/UnderlinedButton.h"

#include "graphics/CGContext.h"
#include "ui/UILabel.h"

UnderlinedButton::Ptr UnderlinedButton::underlinedButton() { return makeView<UnderlinedButton>(); }

std::pair<CGPoint, CGPoint> UnderlinedButton::underline() {
  // The label's frame is read next and would be out of date if a layout were still pending.
  layoutIfNeeded();
  const auto& label = titleLabel();
  const CGRect f = label->frame();
  const double descender = label->font() ? label->font()->descender() : 0;
  // A descender of -4 under a label ending at 30 puts the line at 28.
  const CGFloat y = f.origin.y + f.size.height + descender + 2;
  return {CGPointMake(f.origin.x, y), CGPointMake(f.origin.x + f.size.width, y)};
}

void UnderlinedButton::drawRect(CGRect rect) {
  UIButton::drawRect(rect);
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const auto [from, to] = underline();
  CGContextSetStrokeColorWithColor(context, titleLabel()->textColor());
  CGContextMoveToPoint(context, from.x, from.y);
  CGContextAddLineToPoint(context, to.x, to.y);
  CGContextStrokePath(context);
}
