#include "QuoralSDK/PickerViewController.h"

#include <algorithm>

#include "foundation/NSBundle.h"

PickerViewController::PickerViewController() : UIViewController("PickerViewController") {}

PickerViewController::Ptr PickerViewController::createWithTarget(std::weak_ptr<void> target) {
  return createWithSelectedIndex(-1, std::move(target), nullptr, nullptr, nullptr);
}

PickerViewController::Ptr PickerViewController::createWithSelectedIndex(int selectedIndex, std::weak_ptr<void> target,
                                                                        CmdActionSelector action,
                                                                        RowsCountSelector rowsCountSelector,
                                                                        RowTitleSelector rowTitleSelector) {
  auto panel = std::make_shared<PickerViewController>();
  panel->selectedIndex_ = selectedIndex;
  panel->cmdTarget_ = std::move(target);
  panel->cmdActionSelector_ = std::move(action);
  panel->rowsCountSelector_ = std::move(rowsCountSelector);
  panel->rowTitleSelector_ = std::move(rowTitleSelector);
  return panel;
}

PickerViewController::Ptr PickerViewController::createWithSelectedIndex(
    int selectedIndex, ListCountBlock listCountBlock, ListTitleBlock listTitleBlock,
    ListSelectedChangedBlock listSelectedChangedBlock) {
  auto panel = std::make_shared<PickerViewController>();
  panel->selectedIndex_ = selectedIndex;
  panel->listCountBlock_ = std::move(listCountBlock);
  panel->listTitleBlock_ = std::move(listTitleBlock);
  panel->listSelectedChangedBlock_ = std::move(listSelectedChangedBlock);
  return panel;
}

void PickerViewController::setRowsCountSelector(RowsCountSelector selector) {
  rowsCountSelector_ = std::move(selector);
  if (pickerView_) pickerView_->reloadAllComponents();
}

void PickerViewController::setListCountBlock(ListCountBlock block) {
  listCountBlock_ = std::move(block);
  if (pickerView_) pickerView_->reloadAllComponents();
}

std::map<std::string, LayoutOwner::OutletSetter> PickerViewController::outletBindings() {
  auto outlets = UIViewController::outletBindings();
  outlets["pickerView"] = bind(pickerView_);
  outlets["toolbar"] = bind(toolbar_);
  outlets["blankArea"] = bind(blankArea_);
  return outlets;
}

std::map<std::string, LayoutOwner::ActionCallback> PickerViewController::actionBindings() {
  std::weak_ptr<PickerViewController> weak = std::static_pointer_cast<PickerViewController>(sharedController());
  return {{"blankAreaTapped:", [weak](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
             if (auto self = weak.lock()) self->blankAreaTapped();
           }}};
}

void PickerViewController::viewDidLoad() {
  view()->setBackgroundColor(UIColor::clearColor());
  std::weak_ptr<PickerViewController> weak = std::static_pointer_cast<PickerViewController>(sharedController());
  okBtn_ = UIBarButtonItem::createWithTitle(NSLocalizedString("OK"), UIBarButtonItemStyleDone, [weak](UIBarButtonItem&) {
    if (auto self = weak.lock()) self->okButtonTapped();
  });
  cancelBtn_ = UIBarButtonItem::createWithTitle(NSLocalizedString("Cancel"), UIBarButtonItemStyleBordered,
                                                [weak](UIBarButtonItem&) {
                                                  if (auto self = weak.lock()) self->cancelButtonTapped();
                                                });
  if (toolbar_) {
    toolbar_->setItems({cancelBtn_, UIBarButtonItem::createWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace),
                        okBtn_});
  }
  if (pickerView_) {
    auto self = std::static_pointer_cast<PickerViewController>(sharedController());
    pickerView_->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(self));
    pickerView_->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(self));
  }
}

void PickerViewController::showInView(const UIView::Ptr& host) {
  if (!host) return;
  keepAlive_ = std::static_pointer_cast<PickerViewController>(sharedController());
  closing_ = false;
  auto panelView = view();
  panelView->setFrame(host->bounds());
  viewWillAppear(true);
  host->addSubview(panelView);
  viewDidAppear(true);
}

void PickerViewController::viewWillAppear(bool animated) {
  (void)animated;
  if (!toolbar_ || !pickerView_) return;
  const double height = view()->bounds().size.height;
  const double toolbarHeight = toolbar_->frame().size.height, pickerHeight = pickerView_->frame().size.height;
  CGRect bar = toolbar_->frame(), picker = pickerView_->frame();
  bar.origin.y = height;
  picker.origin.y = height + toolbarHeight;
  toolbar_->setFrame(bar);
  pickerView_->setFrame(picker);
  // Both slide up together.
  UIView::beginAnimations("PickerViewControllerShow");
  bar.origin.y = height - pickerHeight - toolbarHeight;
  picker.origin.y = height - pickerHeight;
  toolbar_->setFrame(bar);
  pickerView_->setFrame(picker);
  UIView::commitAnimations();
}

void PickerViewController::viewDidAppear(bool animated) {
  if (!pickerView_) return;
  pickerView_->reloadAllComponents();
  const long rows = pickerView_->numberOfRowsInComponent(0);
  if (rows <= 0) return;
  // An index before the first row or past the last selects the nearest row.
  pickerView_->selectRow(std::clamp<long>(selectedIndex_, 0, rows - 1), 0, animated);
}

void PickerViewController::okButtonTapped() { close(true); }
void PickerViewController::cancelButtonTapped() { close(false); }
void PickerViewController::blankAreaTapped() { close(false); }

void PickerViewController::close(bool ok) {
  if (closing_ || !isViewLoaded()) return;
  closing_ = true;
  isOkBtnTapped_ = ok;
  std::weak_ptr<PickerViewController> weak = std::static_pointer_cast<PickerViewController>(sharedController());
  UIView::beginAnimations("PickerViewControllerHide");
  UIView::setAnimationDidStopBlock([weak](bool) {
    if (auto self = weak.lock()) self->didClose();
  });
  const double height = view()->bounds().size.height;
  if (toolbar_) {
    CGRect bar = toolbar_->frame();
    bar.origin.y = height;
    toolbar_->setFrame(bar);
  }
  if (pickerView_) {
    CGRect picker = pickerView_->frame();
    picker.origin.y = height + (toolbar_ ? toolbar_->frame().size.height : 0);
    pickerView_->setFrame(picker);
  }
  UIView::commitAnimations();
}

void PickerViewController::didClose() {
  auto keep = std::move(keepAlive_);  // alive until the end of this report
  const long row = pickerView_ ? pickerView_->selectedRowInComponent(0) : -1;
  if (auto target = cmdTarget_.lock(); target && cmdActionSelector_) cmdActionSelector_(isOkBtnTapped_, row);
  if (listSelectedChangedBlock_) listSelectedChangedBlock_(isOkBtnTapped_, int(row));
  view()->removeFromSuperview();
  closing_ = false;
}

long PickerViewController::rowCount() {
  if (auto target = cmdTarget_.lock(); target && rowsCountSelector_) return std::max(0L, rowsCountSelector_());
  if (listCountBlock_) return std::max(0, listCountBlock_());
  return 0;
}

std::optional<std::string> PickerViewController::rowTitle(long row) {
  if (auto target = cmdTarget_.lock(); target && rowTitleSelector_) return rowTitleSelector_(row);
  if (listTitleBlock_) return listTitleBlock_(int(row));
  return std::nullopt;
}

long PickerViewController::numberOfComponentsInPickerView(UIPickerView& pickerView) {
  (void)pickerView;
  return 1;
}

long PickerViewController::numberOfRowsInComponent(UIPickerView& pickerView, long component) {
  (void)pickerView;
  return component == 0 ? rowCount() : 0;
}

std::optional<std::string> PickerViewController::titleForRow(UIPickerView& pickerView, long row, long component) {
  (void)pickerView;
  return component == 0 ? rowTitle(row) : std::nullopt;
}
