#pragma once
// The round control a cell shows left of its content in editing mode: a red
// disc with a white bar for delete (the bar stands upright while the row's
// delete confirmation shows), a green disc with a white cross for insert.
// A tap on it tells the cell's table (UIControlEventTouchUpInside).

#include <memory>

#include "ui/UIControl.h"
#include "ui/UITableViewCell.h"

class UITableViewCellEditingControl : public UIControl {
 public:
  using Ptr = std::shared_ptr<UITableViewCellEditingControl>;
  static Ptr create() { return makeView<UITableViewCellEditingControl>(); }
  UITableViewCellEditingControl();

  // The disc's diameter.
  static constexpr CGFloat kDiscSize = 22;

  UITableViewCellEditingStyle style() const { return style_; }
  void setStyle(UITableViewCellEditingStyle style);
  // Delete style only: the bar turns upright.
  bool isConfirming() const { return confirming_; }
  void setConfirming(bool on);

  void drawRect(CGRect rect) override;

 private:
  UITableViewCellEditingStyle style_ = UITableViewCellEditingStyleDelete;
  bool confirming_ = false;
};
