#pragma once
// The picker input table cell: a table cell whose input view is a picker.
// Selecting the cell makes it first responder, which slides its picker, under
// a toolbar with a Done button, up from the bottom of the window as a
// keyboard would (0.25 s). Done (or anything that makes the cell resign)
// slides it away and posts "PickerInputTableViewCellDone" (object nil).
// Subclasses fill the picker (data source and delegate).

#include <memory>
#include <string>

#include "ui/UIPickerView.h"
#include "ui/UITableViewCell.h"
#include "ui/UIToolbar.h"

inline constexpr char PickerInputTableViewCellDone[] = "PickerInputTableViewCellDone";

class PickerInputTableViewCell;

// The optional delegate callback `tableViewCell:didEndEditingWithValue:`
// lives in its own interface: owners that care derive from it.
class PickerInputTableViewCellDelegate {
 public:
  virtual ~PickerInputTableViewCellDelegate() = default;
  virtual void tableViewCell(PickerInputTableViewCell& cell, const std::string& value) = 0;
};

class PickerInputTableViewCell : public UITableViewCell {
 public:
  using Ptr = std::shared_ptr<PickerInputTableViewCell>;
  static constexpr double kToolbarHeight = 44;
  static constexpr double kSlideDuration = 0.25;

  static Ptr create(UITableViewCellStyle style, std::string reuseIdentifier) {
    return makeView<PickerInputTableViewCell>(style, std::move(reuseIdentifier));
  }
  PickerInputTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);
  ~PickerInputTableViewCell() override;

  const UIPickerView::Ptr& picker() const { return picker_; }
  const UIToolbar::Ptr& toolbar() const { return toolbar_; }
  // The picker and its toolbar as one view (shown while first responder).
  const UIView::Ptr& inputView() const { return inputView_; }

  std::shared_ptr<PickerInputTableViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PickerInputTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }

  bool canBecomeFirstResponder() const override { return true; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  // Selecting makes the cell first responder.
  void setSelected(bool selected, bool animated) override;
  using UITableViewCell::setSelected;

  // The Done button of the toolbar.
  void done();

 private:
  void showInputView();
  void hideInputView();

  UIPickerView::Ptr picker_;
  UIToolbar::Ptr toolbar_;
  UIView::Ptr inputView_;
  std::weak_ptr<PickerInputTableViewCellDelegate> delegate_;
  unsigned generation_ = 0;
};
