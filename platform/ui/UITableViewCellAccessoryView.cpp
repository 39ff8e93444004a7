/*
 * Draws the built-in accessories with paths instead of images. The cell asks sizeForType for the
 * bounds and sets type and highlight; drawRect then picks the shape from those two values and
 * scales or centres it in the bounds. Both setters ask for a redraw only on a real change, as the
 * cell calls them again during layout.
 */
#include "ui/UITableViewCellAccessoryView.h"

#include <cmath>

#include "graphics/CGContext.h"

namespace {
// A chevron pointing right, its tip at the middle of the right edge of `box`.
void strokeChevron(const CGContextRef& c, CGRect box, double width) {
  // The stroke colour is not set here, so the caller must set it first.
  CGContextSetLineWidth(c, width);
  CGContextSetLineCap(c, kCGLineCapSquare);
  CGContextSetLineJoin(c, kCGLineJoinMiter);
  CGContextBeginPath(c);
  CGContextMoveToPoint(c, box.origin.x, box.origin.y);
  CGContextAddLineToPoint(c, CGRectGetMaxX(box), CGRectGetMidY(box));
  CGContextAddLineToPoint(c, box.origin.x, CGRectGetMaxY(box));
  CGContextStrokePath(c);
}
}  // namespace

UITableViewCellAccessoryView::UITableViewCellAccessoryView() : UIView(CGRectZero) {
  // Not opaque, so the cell's selected background shows around the shape.
  setOpaque(false);
  setBackgroundColor(UIColor::clearColor());
}

CGSize UITableViewCellAccessoryView::sizeForType(UITableViewCellAccessoryType type) {
  switch (type) {
    case UITableViewCellAccessoryDisclosureIndicator: return {10, 14};
    case UITableViewCellAccessoryDetailDisclosureButton: return {29, 31};
    case UITableViewCellAccessoryCheckmark: return {14, 14};
    case UITableViewCellAccessoryNone: break;
  }
  // Reached for the none type, which takes no room.
  return CGSizeZero;
}

void UITableViewCellAccessoryView::setType(UITableViewCellAccessoryType type) {
  if (type_ == type) return;
  type_ = type;
  setTag(type);
  setNeedsDisplay();
}

void UITableViewCellAccessoryView::setHighlighted(bool on) {
  if (highlighted_ == on) return;
  highlighted_ = on;
  setNeedsDisplay();
}

// Points are fractions of the box: at 14 by 14 the stroke goes from (1.4, 7.7) down to (5.32,
// 11.9) and up to (12.6, 1.68).
void UITableViewCellAccessoryView::strokeCheckmark(CGContextRef c, CGRect b, const UIColor::Ptr& color) {
  CGContextSetStrokeColorWithColor(c, color);
  CGContextSetLineWidth(c, 2.5);
  CGContextSetLineCap(c, kCGLineCapRound);
  CGContextSetLineJoin(c, kCGLineJoinRound);
  const double w = b.size.width, h = b.size.height;
  CGContextBeginPath(c);
  CGContextMoveToPoint(c, b.origin.x + w * 0.1, b.origin.y + h * 0.55);
  CGContextAddLineToPoint(c, b.origin.x + w * 0.38, b.origin.y + h * 0.85);
  CGContextAddLineToPoint(c, b.origin.x + w * 0.9, b.origin.y + h * 0.12);
  CGContextStrokePath(c);
}

void UITableViewCellAccessoryView::drawRect(CGRect) {
  auto c = UIGraphicsGetCurrentContext();
  if (!c) return;
  const CGRect b = bounds();
  const auto white = UIColor::whiteColor();
  switch (type_) {
    case UITableViewCellAccessoryCheckmark:
      strokeCheckmark(c, b, highlighted_ ? white : UIColor::colorWithRGBA(0.2, 0.31, 0.52, 1));
      break;
    case UITableViewCellAccessoryDisclosureIndicator:
      CGContextSetStrokeColorWithColor(c, highlighted_ ? white : UIColor::colorWithWhite(0.5, 1));
      // The inset leaves room for the thick line: 10 by 14 becomes 6 by 10, with the tip at (8,
      // 7).
      strokeChevron(c, CGRectInset(b, 2, 2), 2.5);
      break;
    case UITableViewCellAccessoryDetailDisclosureButton: {
      // Bounds of 29 by 31 give a disc 27 wide. Its colours ignore the highlight.
      const double side = std::min(b.size.width, b.size.height) - 2;
      const CGRect disc = CGRectMake(CGRectGetMidX(b) - side / 2, CGRectGetMidY(b) - side / 2, side, side);
      CGContextSetFillColorWithColor(c, UIColor::colorWithRGBA(0.14, 0.44, 0.86, 1));
      CGContextFillEllipseInRect(c, disc);
      CGContextSetStrokeColorWithColor(c, white);
      CGContextSetLineWidth(c, 2);
      // Inset by half the line width, so the ring's outer edge meets the disc's edge.
      CGContextStrokeEllipseInRect(c, CGRectInset(disc, 1, 1));
      strokeChevron(c, CGRectMake(CGRectGetMidX(disc) - 3, CGRectGetMidY(disc) - 5, 6, 10), 2.5);
      break;
    }
    case UITableViewCellAccessoryNone: break;
  }
}
