#include "ui/UIActivityIndicatorView.h"

#include "graphics/CGContext.h"

namespace {
CGFloat sideFor(UIActivityIndicatorViewStyle style) { return style == UIActivityIndicatorViewStyleWhiteLarge ? 37 : 20; }
}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRectMake(0, 0, sideFor(style), sideFor(style))), style_(style) {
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

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
  style_ = style;
  color_ = style == UIActivityIndicatorViewStyleGray ? UIColor::grayColor() : UIColor::whiteColor();
  setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool on) {
  hidesWhenStopped_ = on;
  if (!animating_) setHidden(on);
}

void UIActivityIndicatorView::startAnimating() {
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

void UIActivityIndicatorView::drawRect(CGRect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  CGContextSetStrokeColorWithColor(context, color_);
  CGContextSetLineWidth(context, 2);
  CGContextStrokeEllipseInRect(context, CGRectInset(bounds(), 2, 2));
}
