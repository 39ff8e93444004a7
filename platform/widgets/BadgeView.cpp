/*
 * Sizes and paints a small text badge. autoBadgeSizeWithString() stores the text, measures it
 * through sizeThatFits() and sets the frame; drawRect() then paints back to front: frame pill,
 * fill pill, gloss, text. Font, minimum size, padding and frame width all grow with scale_, so a
 * new scale goes through the sizing again.
 */
#include "BadgeView.h"

#include <algorithm>

#include "graphics/CGContext.h"
#include "graphics/CGPath.h"
#include "graphics/NSStringDrawing.h"

BadgeView::Ptr BadgeView::badgeWithString(const std::string& text) {
  // The constructor leaves an empty frame; the sizing call gives the badge its extent.
  auto badge = makeView<BadgeView>(text);
  badge->autoBadgeSizeWithString(text);
  return badge;
}

BadgeView::BadgeView(std::string text) : UIView(CGRectZero), text_(std::move(text)) {
  setOpaque(false);
  setBackgroundColor(UIColor::clearColor());
  setUserInteractionEnabled(false);
  textColor_ = UIColor::whiteColor();
  insetColor_ = UIColor::redColor();
  frameColor_ = UIColor::whiteColor();
}

UIFont::Ptr BadgeView::font() const { return UIFont::boldSystemFontOfSize(12 * scale_); }

void BadgeView::setBadgeScaleFactor(double factor) {
  // Zero, negative and NaN factors fall back to 1.
  scale_ = factor > 0 ? factor : 1.0;
  autoBadgeSizeWithString(text_);
}

CGSize BadgeView::sizeThatFits(CGSize) const {
  const double minimum = kMinimumSize * scale_;
  if (text_.empty()) return CGSizeMake(minimum, minimum);
  const CGSize textSize = NSStringDrawing::sizeWithFont(text_, font());
  // One or two digits fit in a circle; longer texts stretch it into a pill.
  const double width = std::max(minimum, textSize.width + 8 * scale_);
  return CGSizeMake(std::ceil(width), minimum);
}

void BadgeView::autoBadgeSizeWithString(const std::string& text) {
  text_ = text;
  const CGPoint center = this->center();
  // An empty frame has no place to keep: restoring its centre of (0, 0) would push a new 18-point
  // badge to (-9, -9).
  const bool placed = !CGRectIsEmpty(frame());
  const CGSize size = sizeThatFits(CGSizeZero);
  setFrame(CGRectMake(0, 0, size.width, size.height));
  if (placed) setCenter(center);
  setNeedsDisplay();
}

void BadgeView::drawShine(const CGContextRef& c, CGRect pill, double radius) {
  // A wide ellipse whose lower edge runs through the pill's middle, clipped
  // to the pill: the light catches the top of the badge.
  CGContextSaveGState(c);
  // The clip lasts until the state is restored; without that it would also cut the text drawn
  // later.
  CGContextAddPath(c, CGPathCreateWithRoundedRect(pill, radius, radius));
  CGContextClip(c);
  const double h = pill.size.height;
  CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(1.0, kShineAlpha));
  // The ellipse overhangs by a quarter of the width on both sides, which keeps its lower edge
  // flatter across the pill.
  CGContextFillEllipseInRect(c, CGRectMake(pill.origin.x - pill.size.width * 0.25, pill.origin.y - h * 0.5,
                                           pill.size.width * 1.5, h));
  CGContextRestoreGState(c);
}

void BadgeView::drawRect(CGRect) {
  auto c = UIGraphicsGetCurrentContext();
  if (!c) return;
  const CGRect b = bounds();
  // The inset is taken in two halves. At scale 1 with a frame, an 18-point height gives a pill of
  // 16 with radius 8, then a fill of 14 with radius 7, leaving a 2-point border. Without a frame
  // the fill covers the bounds.
  const double inset = hasFrame_ ? 2 * scale_ : 0;
  const CGRect pill = CGRectInset(b, inset / 2, inset / 2);
  const double radius = pill.size.height / 2;
  if (hasFrame_) {
    CGContextSetFillColorWithColor(c, frameColor_);
    CGContextAddPath(c, CGPathCreateWithRoundedRect(b, b.size.height / 2, b.size.height / 2));
    CGContextFillPath(c);
  }
  CGContextSetFillColorWithColor(c, insetColor_);
  CGContextAddPath(c, CGPathCreateWithRoundedRect(CGRectInset(pill, inset / 2, inset / 2), radius - inset / 2,
                                                  radius - inset / 2));
  CGContextFillPath(c);
  if (shining_) drawShine(c, CGRectInset(pill, inset / 2, inset / 2), radius - inset / 2);
  if (text_.empty()) return;
  const CGSize textSize = NSStringDrawing::sizeWithFont(text_, font());
  CGContextSetFillColorWithColor(c, textColor_);
  NSStringDrawing::drawInRect(text_, CGRectMake(0, (b.size.height - textSize.height) / 2, b.size.width, textSize.height),
                              font(), NSLineBreakByClipping, NSTextAlignmentCenter);
}
