#pragma once
// The edit menu as drawn: a dark rounded bar of item buttons with thin
// separators between them, and an arrow under (or over) the bar pointing at
// the menu's target. The bar takes its buttons as subviews; this view only
// draws the bar, the arrow and the separators.

#include <memory>
#include <vector>

#include "ui/UIView.h"

class UIMenuBarView : public UIView {
 public:
  using Ptr = std::shared_ptr<UIMenuBarView>;
  static constexpr CGFloat kArrowHeight = 8;
  static constexpr CGFloat kCornerRadius = 6;

  static Ptr create(CGRect frame) { return makeView<UIMenuBarView>(frame); }
  explicit UIMenuBarView(CGRect frame);

  // Where the arrow sits: under the bar (pointing down at a target below) or
  // over it, and the x of its tip in the view's bounds.
  void setArrow(bool pointsDown, CGFloat tipX);
  bool arrowPointsDown() const { return arrowDown_; }
  // The bar without the arrow, in the view's bounds.
  CGRect barRect() const;
  // x positions (in bounds) where one item ends and the next begins.
  void setSeparators(std::vector<CGFloat> xs);

  void drawRect(CGRect rect) override;

 private:
  bool arrowDown_ = true;
  CGFloat arrowX_ = 0;
  std::vector<CGFloat> separators_;
};
