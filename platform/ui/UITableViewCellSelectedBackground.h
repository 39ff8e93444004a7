#pragma once
// The selected background a cell shows by default while it is selected or
// highlighted: a blue or grey gradient by the cell's selection style.

#include <memory>

#include "ui/UITableViewCell.h"

class UITableViewCellSelectedBackground : public UIView {
 public:
  using Ptr = std::shared_ptr<UITableViewCellSelectedBackground>;
  static Ptr create() { return makeView<UITableViewCellSelectedBackground>(); }
  UITableViewCellSelectedBackground();

  UITableViewCellSelectionStyle selectionStyle() const { return style_; }
  void setSelectionStyle(UITableViewCellSelectionStyle style);
  // The colours at the top and the bottom of the gradient for a style.
  static UIColor::Ptr topColor(UITableViewCellSelectionStyle style);
  static UIColor::Ptr bottomColor(UITableViewCellSelectionStyle style);

  void drawRect(CGRect rect) override;

 private:
  UITableViewCellSelectionStyle style_ = UITableViewCellSelectionStyleBlue;
};
