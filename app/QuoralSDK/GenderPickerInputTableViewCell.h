#pragma once
// A picker input cell for choosing between two gender values, "男" and "女".
// Picking a row sets the value (shown in the detail label) and tells the
// delegate. A value outside the list is shown as given and leaves the
// picker's selection where it was.

#include <memory>
#include <string>
#include <vector>

#include "ui/UIPickerView.h"
#include "widgets/PickerInputTableViewCell.h"

class GenderPickerInputTableViewCell : public PickerInputTableViewCell,
                                       public UIPickerViewDataSource,
                                       public UIPickerViewDelegate {
 public:
  using Ptr = std::shared_ptr<GenderPickerInputTableViewCell>;
  static constexpr CGFloat kRowHeight = 44;
  static constexpr CGFloat kComponentWidth = 300;

  static Ptr create(UITableViewCellStyle style, std::string reuseIdentifier);
  GenderPickerInputTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

  const std::string& value() const { return value_; }
  void setValue(const std::string& value);
  const std::vector<std::string>& values() const { return values_; }

  long numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
  long numberOfRowsInComponent(UIPickerView&, long) override { return static_cast<long>(values_.size()); }
  std::optional<std::string> titleForRow(UIPickerView& picker, long row, long component) override;
  CGFloat widthForComponent(UIPickerView&, long) override { return kComponentWidth; }
  CGFloat rowHeightForComponent(UIPickerView&, long) override { return kRowHeight; }
  void didSelectRow(UIPickerView& picker, long row, long component) override;

 private:
  // The built-in values, and the cell as its picker's delegate and data source.
  void initialize();

  std::string value_;
  std::vector<std::string> values_;
};
