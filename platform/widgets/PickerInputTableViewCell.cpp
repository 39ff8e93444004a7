/*
 * Moves an input view, a toolbar stacked on a picker, in and out of the window as the cell gains
 * and loses first-responder status. Selection and the Done button only change that status; the
 * slides and the notification follow from becomeFirstResponder and resignFirstResponder. The
 * constructor builds the views once and every slide reuses them. A counter shared by showing and
 * hiding keeps an old slide-out from removing a view that has been shown again.
 */
#include "PickerInputTableViewCell.h"

#include "foundation/NSNotificationCenter.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIWindow.h"

PickerInputTableViewCell::PickerInputTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
  picker_ = UIPickerView::create(CGRectMake(0, kToolbarHeight, 320, UIPickerView::kDefaultHeight));
  picker_->setShowsSelectionIndicator(true);
  toolbar_ = UIToolbar::create(CGRectMake(0, 0, 320, kToolbarHeight));
  inputView_ = UIView::create(CGRectMake(0, 0, 320, kToolbarHeight + UIPickerView::kDefaultHeight));
  inputView_->addSubview(toolbar_);
  inputView_->addSubview(picker_);
}

PickerInputTableViewCell::~PickerInputTableViewCell() {
  // The window holds the input view as a subview, so it would outlast the cell; a running
  // slide-out cannot remove it once its weak pointer has expired.
  if (inputView_) inputView_->removeFromSuperview();
}

void PickerInputTableViewCell::setSelected(bool selected, bool animated) {
  UITableViewCell::setSelected(selected, animated);
  if (selected && !isFirstResponder()) becomeFirstResponder();
}

bool PickerInputTableViewCell::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!UITableViewCell::becomeFirstResponder()) return false;
  showInputView();
  return true;
}

bool PickerInputTableViewCell::resignFirstResponder() {
  // Read before the base call changes it, so that resigning a cell that was not first responder
  // neither slides nor posts.
  const bool wasFirst = isFirstResponder();
  if (!UITableViewCell::resignFirstResponder()) return false;
  if (wasFirst) {
    hideInputView();
    NSNotificationCenter::defaultCenter().postNotificationName(PickerInputTableViewCellDone);
  }
  return true;
}

void PickerInputTableViewCell::done() { resignFirstResponder(); }

void PickerInputTableViewCell::showInputView() {
  auto win = window();
  if (!win) return;
  ++generation_;
  // The toolbar gets its Done button once the cell lives in a shared_ptr.
  if (toolbar_->items().empty()) {
    // Weak, because the cell owns the toolbar that holds this item; a strong capture would keep
    // the cell alive.
    std::weak_ptr<UIView> weakSelf = sharedView();
    auto doneItem = UIBarButtonItem::createWithBarButtonSystemItem(UIBarButtonSystemItemDone, [weakSelf](UIBarButtonItem&) {
      if (auto self = std::static_pointer_cast<PickerInputTableViewCell>(weakSelf.lock())) self->done();
    });
    toolbar_->setItems({UIBarButtonItem::createWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace), doneItem});
  }
  const CGRect b = win->bounds();
  const double height = inputView_->frame().size.height;
  // Starts just below the visible area: in a window 480 high, a view 260 high slides from y 480 to
  // 220.
  inputView_->setFrame(CGRectMake(0, b.size.height, b.size.width, height));
  toolbar_->setFrame(CGRectMake(0, 0, b.size.width, kToolbarHeight));
  picker_->setFrame(CGRectMake(0, kToolbarHeight, b.size.width, UIPickerView::kDefaultHeight));
  win->addSubview(inputView_);
  auto view = inputView_;
  UIView::animateWithDuration(kSlideDuration, [view, b, height] {
    view->setFrame(CGRectMake(0, b.size.height - height, b.size.width, height));
  });
}

void PickerInputTableViewCell::hideInputView() {
  auto win = inputView_->window();
  if (!win) return;
  const unsigned generation = ++generation_;
  const CGRect b = win->bounds();
  const double height = inputView_->frame().size.height;
  std::weak_ptr<UIView> weakSelf = sharedView();
  auto view = inputView_;
  UIView::animateWithDuration(
      kSlideDuration, [view, b, height] { view->setFrame(CGRectMake(0, b.size.height, b.size.width, height)); },
      [weakSelf, generation](bool) {
        auto self = std::static_pointer_cast<PickerInputTableViewCell>(weakSelf.lock());
        // A show during the slide has raised the counter, and then the view must stay.
        if (self && self->generation_ == generation) self->inputView_->removeFromSuperview();
      });
}
