/*
 * Lets the user choose one of two fixed values through a picker that the cell itself feeds and
 * listens to. The factory builds the cell and then wires it to the picker. A picked row and a
 * value set from code go through the same setter, but only a pick is reported to the delegate.
 */
#include "QuoralSDK/GenderPickerInputTableViewCell.h"

#include <algorithm>

#include "ui/UILabel.h"

GenderPickerInputTableViewCell::Ptr GenderPickerInputTableViewCell::create(UITableViewCellStyle style,
                                                                           std::string reuseIdentifier) {
  auto cell = makeView<GenderPickerInputTableViewCell>(style, std::move(reuseIdentifier));
  // Runs after construction because the wiring needs a shared pointer to the cell, which does not
  // exist yet inside the constructor.
  cell->initialize();
  return cell;
}

GenderPickerInputTableViewCell::GenderPickerInputTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : PickerInputTableViewCell(style, std::move(reuseIdentifier)) {}

void GenderPickerInputTableViewCell::initialize() {
  values_ = {"男", "女"};
  auto self = std::static_pointer_cast<GenderPickerInputTableViewCell>(sharedView());
  picker()->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(self));
  picker()->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(self));
  picker()->reloadAllComponents();
}

std::optional<std::string> GenderPickerInputTableViewCell::titleForRow(UIPickerView&, long row, long) {
  if (row < 0 || row >= static_cast<long>(values_.size())) return std::nullopt;
  return values_[static_cast<std::size_t>(row)];
}

void GenderPickerInputTableViewCell::setValue(const std::string& value) {
  value_ = value;
  if (auto detail = detailTextLabel()) detail->setText(value);
  auto it = std::find(values_.begin(), values_.end(), value);
  if (it != values_.end()) picker()->selectRow(it - values_.begin(), 0, true);
}

void GenderPickerInputTableViewCell::didSelectRow(UIPickerView&, long row, long) {
  if (row < 0 || row >= static_cast<long>(values_.size())) return;
  // Keeps the cell alive to the end of the method, even if the delegate drops the last other
  // reference.
  auto keepAlive = shared_from_this();
  setValue(values_[static_cast<std::size_t>(row)]);
  if (auto d = delegate()) d->tableViewCell(*this, value_);
}
