/*
 * Draws a spinner whose position follows from the clock alone. startAnimating notes the time,
 * leadingSpoke turns the time passed since then into a spoke number, and drawRect fades the other
 * spokes by how far they lie behind it. No position is stored between drawings.
 */
#include "ui/UIActivityIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"
#include "graphics/CGContext.h"

namespace {
CGFloat sideFor(UIActivityIndicatorViewStyle style) { return style == UIActivityIndicatorViewStyleWhiteLarge ? 37 : 20; }
}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRectMake(0, 0, sideFor(style), sideFor(style))), style_(style) {
  // The gaps between the spokes let the view behind show through.
  setOpaque(false);
  setUserInteractionEnabled(false);
  setActivityIndicatorViewStyle(style);
  layer()->setHidden(true);  // stopped spinners start hidden
}

UIActivityIndicatorView::UIActivityIndicatorView(CGRect frame)
    : UIView(frame), style_(UIActivityIndicatorViewStyleWhite) {
  setOpaque(false);
  setUserInteractionEnabled(false);
  setActivityIndicatorViewStyle(style_);
  layer()->setHidden(true);  // stopped spinners start hidden
}

// Also resets the colour, so a colour of one's own must be set after the style. The frame keeps
// its size; only sizeThatFits follows the new style.
void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
  style_ = style;
  color_ = style == UIActivityIndicatorViewStyleGray ? UIColor::grayColor() : UIColor::whiteColor();
  setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool on) {
  hidesWhenStopped_ = on;
  // Applies at once to a stopped spinner: switching this off makes it visible, with spoke 0
  // leading.
  if (!animating_) setHidden(on);
}

void UIActivityIndicatorView::startAnimating() {
  // Starting a running spinner again keeps its start time, so the ring does not jump back.
  if (!animating_) startTime_ = Clock::now();
  animating_ = true;
  setHidden(false);
  setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
  setNeedsDisplay();
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const { return {sideFor(style_), sideFor(style_)}; }

int UIActivityIndicatorView::leadingSpoke() const {
  if (!animating_) return 0;
  // A clock set back before the start counts as no time passed, which keeps the spoke number from
  // going negative. After 1.5 seconds, 1.5 * 12 = 18 gives spoke 6.
  const double turns = std::max(0.0, Clock::now() - startTime_) / kSecondsPerTurn;
  return int(std::floor(turns * kSpokes)) % kSpokes;
}

void UIActivityIndicatorView::drawRect(CGRect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!context || !color_) return;
  // Twelve spokes around the centre; the leading one is full colour and the
  // ones behind it fade, so the ring seems to turn as the lead moves on.
  const CGRect b = bounds();
  const double side = std::min(b.size.width, b.size.height);
  const double outer = side / 2, inner = side * 0.27, width = std::max(1.5, side * 0.09);
  const CGPoint centre{CGRectGetMidX(b), CGRectGetMidY(b)};
  const int lead = leadingSpoke();
  CGContextSetLineWidth(context, width);
  CGContextSetLineCap(context, kCGLineCapRound);
  for (int i = 0; i < kSpokes; ++i) {
    // Adding kSpokes keeps the remainder from going negative: with spoke 2 leading, spoke 11 is (2
    // - 11 + 12) % 12 = 3 behind. Alpha runs from 1 at the lead to 0.25 at 11 behind.
    const int behind = (lead - i + kSpokes) % kSpokes;
    const double alpha = 1.0 - 0.75 * behind / (kSpokes - 1);
    // Spoke 0 points straight up; they go round clockwise.
    const double angle = -M_PI / 2 + 2 * M_PI * i / kSpokes;
    // The round cap adds half a line width, so the line stops that much short to stay within the
    // square.
    const double reach = outer - width / 2;
    CGContextSetStrokeColorWithColor(context, color_->colorWithAlphaComponent(color_->alpha() * alpha));
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, centre.x + inner * std::cos(angle), centre.y + inner * std::sin(angle));
    CGContextAddLineToPoint(context, centre.x + reach * std::cos(angle), centre.y + reach * std::sin(angle));
    CGContextStrokePath(context);
  }
}
