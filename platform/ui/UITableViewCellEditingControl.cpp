/*
 * Draws the round delete or insert control by hand in drawRect from two pieces of state, the
 * editing style and the confirming flag. The setters return early on an unchanged value and
 * otherwise request a redraw, so drawRect reads the state afresh. The view itself is clear, so
 * what lies behind shows around the disc.
 */
#include "ui/UITableViewCellEditingControl.h"

#include <algorithm>

#include "graphics/CGContext.h"

UITableViewCellEditingControl::UITableViewCellEditingControl() : UIControl(CGRectZero) {
  setOpaque(false);
  setBackgroundColor(UIColor::clearColor());
}

void UITableViewCellEditingControl::setStyle(UITableViewCellEditingStyle style) {
  if (style_ == style) return;
  style_ = style;
  setNeedsDisplay();
}

void UITableViewCellEditingControl::setConfirming(bool on) {
  if (confirming_ == on) return;
  confirming_ = on;
  setNeedsDisplay();
}

void UITableViewCellEditingControl::drawRect(CGRect) {
  auto c = UIGraphicsGetCurrentContext();
  if (!c || style_ == UITableViewCellEditingStyleNone) return;
  const CGRect b = bounds();
  // The disc shrinks to fit small bounds and stays centred: bounds of 30 by 16 give a side of 16.
  const CGFloat side = std::min({kDiscSize, b.size.width, b.size.height});
  const CGRect disc = CGRectMake(CGRectGetMidX(b) - side / 2, CGRectGetMidY(b) - side / 2, side, side);
  const bool insert = style_ == UITableViewCellEditingStyleInsert;
  CGContextSetFillColorWithColor(c, insert ? UIColor::colorWithRGBA(0.2, 0.7, 0.25, 1)
                                           : UIColor::colorWithRGBA(0.87, 0.16, 0.14, 1));
  CGContextFillEllipseInRect(c, disc);
  CGContextSetStrokeColorWithColor(c, UIColor::whiteColor());
  CGContextSetLineWidth(c, 2);
  // Half of the 2-point line falls on each side of its path, so an inset of 1 keeps the white ring
  // within the disc's edge.
  CGContextStrokeEllipseInRect(c, CGRectInset(disc, 1, 1));

  // The bar: across, or upright while the confirmation shows; insert adds
  // the upright bar to make a cross.
  CGContextSetFillColorWithColor(c, UIColor::whiteColor());
  // A full 22-point disc gets a bar of 12.1 by about 3.1 points; below a side of about 14.3 the
  // thickness stops at 2.
  const CGFloat length = side * 0.55, thickness = std::max<CGFloat>(2, side * 0.14);
  const CGRect across =
      CGRectMake(CGRectGetMidX(disc) - length / 2, CGRectGetMidY(disc) - thickness / 2, length, thickness);
  const CGRect upright =
      CGRectMake(CGRectGetMidX(disc) - thickness / 2, CGRectGetMidY(disc) - length / 2, thickness, length);
  if (insert) {
    CGContextFillRect(c, across);
    CGContextFillRect(c, upright);
  } else {
    CGContextFillRect(c, confirming_ ? upright : across);
  }
}
