/*
 * Runs a picker panel through one round: showInView lists the panel, places its view, slides it in
 * and fills the picker; a tap runs close, which records the answer and slides it out; the end of
 * that animation runs didClose, which unlists the panel, reports and removes the view. The list
 * holds a strong reference meanwhile, because the button, tap and animation callbacks hold the
 * controller weakly. A mutex guards the list, and entries taken out are released only after it is
 * unlocked. The picker's questions end in rowCount and rowTitle.
 */
#include "QuoralSDK/PickerViewController.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "foundation/NSBundle.h"
#include "foundation/ObjectLifetime.h"

namespace {

// The panels on screen, each kept on behalf of the view it covers. The view
// is held weakly: a panel that never closes ends with that view, where a
// controller holding itself would never end at all.
struct ShownPanel {
  std::weak_ptr<const UIView> host;
  PickerViewController::Ptr panel;
};

// Holds at most one entry per panel, since keepWhileShown takes the old entry out before adding a
// new one. Callers of take must hold the mutex.
struct ShownPanels {
  std::mutex mutex;
  std::vector<ShownPanel> list;
  // list.size(), read without the lock whenever a view ends.
  std::atomic<std::size_t> size{0};

  // Takes this panel's entry out; the caller releases it after unlocking.
  void take(const PickerViewController* panel, std::vector<ShownPanel>& taken) {
    auto it = std::find_if(list.begin(), list.end(), [&](const ShownPanel& s) { return s.panel.get() == panel; });
    if (it != list.end()) {
      // Moving the entry out first hands its reference to the caller, so the erase below cannot
      // end the panel while the mutex is held.
      taken.push_back(std::move(*it));
      list.erase(it);
    }
    size.store(list.size(), std::memory_order_relaxed);
  }
};

// Declared ahead because shownPanels registers this function and the function itself calls
// shownPanels.
void dropPanelsOfEndedHosts();

ShownPanels& shownPanels() {
  // Never destroyed: views may still end during the process's exit.
  static ShownPanels* instance = [] {
    auto* created = new ShownPanels;
    // Registered once, when the list is first used, as part of the static's initialization.
    ObjectLifetime::addEndObserver(&dropPanelsOfEndedHosts);
    return created;
  }();
  return *instance;
}

// Runs whenever a view, view controller or gesture recognizer ends. The
// panels go after the unlock: their own views end and come back here.
void dropPanelsOfEndedHosts() {
  auto& shown = shownPanels();
  if (shown.size.load(std::memory_order_relaxed) == 0) return;
  // Must stay declared before the guard: locals are destroyed in reverse order, so the mutex is
  // unlocked before these panels are released. Otherwise a panel's ending view could re-enter this
  // function and lock a mutex its own thread already holds.
  std::vector<ShownPanel> ended;
  std::lock_guard<std::mutex> guard(shown.mutex);
  for (auto it = shown.list.begin(); it != shown.list.end();) {
    if (it->host.expired()) {
      ended.push_back(std::move(*it));
      it = shown.list.erase(it);
    } else {
      ++it;
    }
  }
  shown.size.store(shown.list.size(), std::memory_order_relaxed);
}

// A panel shown over view A and then over view B ends up with one entry, whose host is B. The old
// entry is looked up by raw pointer before the panel is moved into the new one.
void keepWhileShown(const UIView::Ptr& host, PickerViewController::Ptr panel) {
  std::vector<ShownPanel> previous;  // released outside the lock
  auto& shown = shownPanels();
  std::lock_guard<std::mutex> guard(shown.mutex);
  shown.take(panel.get(), previous);
  shown.list.push_back({host, std::move(panel)});
  shown.size.store(shown.list.size(), std::memory_order_relaxed);
}

// The panel's keeping entry, for the caller to hold while it finishes.
PickerViewController::Ptr stopKeeping(const PickerViewController* panel) {
  // Stays empty when the panel is not listed, for example because its host has ended; the caller
  // then gets nullptr.
  std::vector<ShownPanel> taken;
  {
    auto& shown = shownPanels();
    std::lock_guard<std::mutex> guard(shown.mutex);
    shown.take(panel, taken);
  }
  return taken.empty() ? nullptr : std::move(taken.front().panel);
}

}  // namespace

PickerViewController::PickerViewController() : UIViewController("PickerViewController") {}

// The index of -1 means no choice was made; viewDidAppear turns it into row 0 once there are rows.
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
  // Starts from the base class's outlets, so those are still bound along with the three added
  // here.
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
  // The controller owns its buttons through okBtn_ and cancelBtn_, so a strong capture in their
  // handlers would form a cycle and neither would be released.
  okBtn_ = UIBarButtonItem::createWithTitle(NSLocalizedString("OK"), UIBarButtonItemStyleDone, [weak](UIBarButtonItem&) {
    if (auto self = weak.lock()) self->okButtonTapped();
  });
  cancelBtn_ = UIBarButtonItem::createWithTitle(NSLocalizedString("Cancel"), UIBarButtonItemStyleBordered,
                                                [weak](UIBarButtonItem&) {
                                                  if (auto self = weak.lock()) self->cancelButtonTapped();
                                                });
  if (toolbar_) {
    // The flexible space takes up the free width, pushing Cancel to one end and OK to the other.
    toolbar_->setItems({cancelBtn_, UIBarButtonItem::createWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace),
                        okBtn_});
  }
  if (pickerView_) {
    auto self = std::static_pointer_cast<PickerViewController>(sharedController());
    pickerView_->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(self));
    pickerView_->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(self));
  }
}

// The order matters. Listing the panel first keeps it alive even if the caller drops its own
// reference, and the frame must be set before viewWillAppear, which computes the slide from the
// view's height. Clearing closing_ lets the panel be closed again after an earlier round.
void PickerViewController::showInView(const UIView::Ptr& host) {
  if (!host) return;
  keepWhileShown(host, std::static_pointer_cast<PickerViewController>(sharedController()));
  closing_ = false;
  auto panelView = view();
  panelView->setFrame(host->bounds());
  viewWillAppear(true);
  host->addSubview(panelView);
  viewDidAppear(true);
}

// Places both parts just below the view, then animates them to its bottom edge. With a view height
// of 480, a toolbar of 44 and a picker of 216, the toolbar moves from 480 to 220 and the picker
// from 524 to 264. The first pair of frames is set before beginAnimations so that it is the
// starting point and not part of the slide.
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
  // Reloading comes first, so that the row count and the selection below rest on current data.
  pickerView_->reloadAllComponents();
  const long rows = pickerView_->numberOfRowsInComponent(0);
  // Without rows the upper bound below would be -1, under the lower bound 0, which std::clamp does
  // not allow. With five rows, index -1 selects row 0 and index 9 selects row 4.
  if (rows <= 0) return;
  // An index before the first row or past the last selects the nearest row.
  pickerView_->selectRow(std::clamp<long>(selectedIndex_, 0, rows - 1), 0, animated);
}

void PickerViewController::okButtonTapped() { close(true); }
void PickerViewController::cancelButtonTapped() { close(false); }
void PickerViewController::blankAreaTapped() { close(false); }

// Starts the slide out; the report waits for didClose. While closing_ is set further taps are
// ignored, so the first answer stands. The isViewLoaded check keeps view() from being called on a
// panel that has no view yet.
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
    // Puts the picker directly under the lowered toolbar, where viewWillAppear starts it: 480 + 44
    // = 524 in the example there.
    picker.origin.y = height + (toolbar_ ? toolbar_->frame().size.height : 0);
    pickerView_->setFrame(picker);
  }
  UIView::commitAnimations();
}

// Reports a cancel as well, with false and the row then selected; the row is -1 without a picker.
// The target's action and the block both run if both are set. closing_ is cleared last, so a close
// requested from inside either callback does nothing.
void PickerViewController::didClose() {
  auto keep = stopKeeping(this);  // alive until the end of this report
  const long row = pickerView_ ? pickerView_->selectedRowInComponent(0) : -1;
  if (auto target = cmdTarget_.lock(); target && cmdActionSelector_) cmdActionSelector_(isOkBtnTapped_, row);
  if (listSelectedChangedBlock_) listSelectedChangedBlock_(isOkBtnTapped_, int(row));
  view()->removeFromSuperview();
  closing_ = false;
}

// The locked target stays alive during the call. Count and title choose their source separately,
// so a target that gives only a count can be paired with a title block. A negative count becomes
// 0.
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
  // The picker has the single component 0; other components get no rows here and no title in
  // titleForRow.
  return component == 0 ? rowCount() : 0;
}

std::optional<std::string> PickerViewController::titleForRow(UIPickerView& pickerView, long row, long component) {
  (void)pickerView;
  return component == 0 ? rowTitle(row) : std::nullopt;
}
