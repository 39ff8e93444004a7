#pragma once
// A one-column choice panel: a toolbar with "OK" and "Cancel" above a
// picker, sliding up from the bottom of its own (clear) view over whatever
// lies behind it, and reporting whether "OK" was pressed and the row then
// selected, to a target's action and to a block. A tap on the blank area
// above the panel closes it like "Cancel".
//
// Rows come from the target (its count and title actions, while the target
// lives) or else from blocks; with neither, the picker has no rows. The
// layout is the bundle's "PickerViewController". showInView puts the panel
// over a view, which keeps the controller alive until the panel has closed
// (or the view itself has ended).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/UIBarButtonItem.h"
#include "ui/UIControl.h"
#include "ui/UIPickerView.h"
#include "ui/UIToolbar.h"
#include "ui/UIViewController.h"

class PickerViewController : public UIViewController, public UIPickerViewDataSource, public UIPickerViewDelegate {
 public:
  using Ptr = std::shared_ptr<PickerViewController>;
  // The target's actions.
  using CmdActionSelector = std::function<void(bool isOk, long row)>;
  using RowsCountSelector = std::function<long()>;
  using RowTitleSelector = std::function<std::optional<std::string>(long row)>;
  // The blocks.
  using ListTitleBlock = std::function<std::string(int row)>;
  using ListCountBlock = std::function<int()>;
  using ListSelectedChangedBlock = std::function<void(bool isOk, int row)>;

  PickerViewController();
  static Ptr createWithTarget(std::weak_ptr<void> target);
  static Ptr createWithSelectedIndex(int selectedIndex, std::weak_ptr<void> target, CmdActionSelector action,
                                     RowsCountSelector rowsCountSelector, RowTitleSelector rowTitleSelector);
  static Ptr createWithSelectedIndex(int selectedIndex, ListCountBlock listCountBlock, ListTitleBlock listTitleBlock,
                                     ListSelectedChangedBlock listSelectedChangedBlock);

  // These two reload the picker.
  void setRowsCountSelector(RowsCountSelector selector);
  void setListCountBlock(ListCountBlock block);
  void setCmdActionSelector(CmdActionSelector selector) { cmdActionSelector_ = std::move(selector); }
  void setRowTitleSelector(RowTitleSelector selector) { rowTitleSelector_ = std::move(selector); }
  void setListTitleBlock(ListTitleBlock block) { listTitleBlock_ = std::move(block); }
  void setListSelectedChangedBlock(ListSelectedChangedBlock block) { listSelectedChangedBlock_ = std::move(block); }
  void setSelectedIndex(int index) { selectedIndex_ = index; }
  void setCmdTarget(std::weak_ptr<void> target) { cmdTarget_ = std::move(target); }
  int selectedIndex() const { return selectedIndex_; }
  bool isOkBtnTapped() const { return isOkBtnTapped_; }

  const UIPickerView::Ptr& pickerView() const { return pickerView_; }
  const UIToolbar::Ptr& toolbar() const { return toolbar_; }
  const UIBarButtonItem::Ptr& okBtn() const { return okBtn_; }
  const UIBarButtonItem::Ptr& cancelBtn() const { return cancelBtn_; }
  const UIView::Ptr& blankArea() const { return blankArea_; }

  // Covers `host` with the panel's view and slides the panel in.
  void showInView(const UIView::Ptr& host);
  void okButtonTapped();
  void cancelButtonTapped();
  void blankAreaTapped();

  // The rows and titles as the picker sees them.
  long rowCount();
  std::optional<std::string> rowTitle(long row);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  long numberOfComponentsInPickerView(UIPickerView& pickerView) override;
  long numberOfRowsInComponent(UIPickerView& pickerView, long component) override;
  std::optional<std::string> titleForRow(UIPickerView& pickerView, long row, long component) override;

 private:
  void close(bool ok);
  void didClose();

  UIPickerView::Ptr pickerView_;
  UIBarButtonItem::Ptr okBtn_;
  UIBarButtonItem::Ptr cancelBtn_;
  UIToolbar::Ptr toolbar_;
  UIView::Ptr blankArea_;
  int selectedIndex_ = -1;
  std::weak_ptr<void> cmdTarget_;
  CmdActionSelector cmdActionSelector_;
  bool isOkBtnTapped_ = false;
  RowsCountSelector rowsCountSelector_;
  RowTitleSelector rowTitleSelector_;
  ListTitleBlock listTitleBlock_;
  ListCountBlock listCountBlock_;
  ListSelectedChangedBlock listSelectedChangedBlock_;
  bool closing_ = false;
};
