/*
 * Divides its bounds into a bar and a strip for the arrow, and paints both in the same colour with
 * the separators on top. barRect alone decides that division, so drawing and the placing of
 * buttons agree. The setters store values and ask for a redraw.
 */
#include "ui/UIMenuBarView.h"

#include <algorithm>

#include "graphics/CGContext.h"
#include "graphics/CGPath.h"
#include "graphics/UIColor.h"

UIMenuBarView::UIMenuBarView(CGRect frame) : UIView(frame) {
  // Clear and not opaque, so that what lies behind shows around the rounded corners and beside the
  // arrow.
  setBackgroundColor(UIColor::clearColor());
  setOpaque(false);
}

void UIMenuBarView::setArrow(bool pointsDown, CGFloat tipX) {
  arrowDown_ = pointsDown;
  arrowX_ = tipX;
  setNeedsDisplay();
}

void UIMenuBarView::setSeparators(std::vector<CGFloat> xs) {
  separators_ = std::move(xs);
  setNeedsDisplay();
}

CGRect UIMenuBarView::barRect() const {
  const CGRect b = bounds();
  return CGRectMake(b.origin.x, b.origin.y + (arrowDown_ ? 0 : kArrowHeight), b.size.width,
                    std::max<CGFloat>(0, b.size.height - kArrowHeight));
}

void UIMenuBarView::drawRect(CGRect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect bar = barRect();
  if (bar.size.width <= 0 || bar.size.height <= 0) return;
  CGContextSaveGState(context);
  CGContextSetFillColorWithColor(context, UIColor::colorWithWhite(0.1, 0.92));
  // A bar 10 high gets a radius of 5 instead of 6.
  const CGFloat radius = std::min(kCornerRadius, bar.size.height / 2);
  CGContextAddPath(context, CGPathCreateWithRoundedRect(bar, radius, radius));
  CGContextFillPath(context);
  // The arrow keeps clear of the rounded corners.
  const CGFloat half = kArrowHeight;
  // For a bar from 0 to 100 with radius 6 the tip stays between 14 and 86. On a bar under 28 wide
  // the upper limit would drop below the lower, which std::clamp does not allow, so the inner max
  // makes them equal.
  const CGFloat x = std::clamp(arrowX_, CGRectGetMinX(bar) + radius + half,
                               std::max(CGRectGetMinX(bar) + radius + half, CGRectGetMaxX(bar) - radius - half));
  const CGFloat base = arrowDown_ ? CGRectGetMaxY(bar) : CGRectGetMinY(bar);
  const CGFloat tip = arrowDown_ ? base + kArrowHeight : base - kArrowHeight;
  CGContextBeginPath(context);
  CGContextMoveToPoint(context, x - half, base);
  CGContextAddLineToPoint(context, x, tip);
  CGContextAddLineToPoint(context, x + half, base);
  CGContextClosePath(context);
  CGContextFillPath(context);
  CGContextSetFillColorWithColor(context, UIColor::colorWithWhite(0.55, 1));
  for (CGFloat sx : separators_)
    CGContextFillRect(context, CGRectMake(sx - 0.5, CGRectGetMinY(bar) + 6, 1, bar.size.height - 12));
  CGContextRestoreGState(context);
}
