#pragma once
// A custom button that draws a line under its title in the title's colour:
// from the title label's left edge to its right edge, at the label's bottom
// plus the title font's descender (negative) plus 2 points.

#include <memory>

#include "ui/UIButton.h"

class UnderlinedButton : public UIButton {
 public:
  using Ptr = std::shared_ptr<UnderlinedButton>;

  static Ptr underlinedButton();
  explicit UnderlinedButton(CGRect frame = CGRectZero) : UIButton(frame, UIButtonTypeCustom) {}

  // The line's two ends in the button's coordinates (after layout).
  std::pair<CGPoint, CGPoint> underline();
  void drawRect(CGRect rect) override;
};
