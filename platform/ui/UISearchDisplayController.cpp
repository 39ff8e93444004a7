/*
 * Runs a search from the bar's events: BarListener passes them to setActive, searchTextChanged and
 * cancelClicked. While active_ is set, updateCover looks at the bar's text and puts either the
 * results table or the dimming view over the contents, with tableShown_ and dimmingShown_ guarding
 * against repeated work. A process-wide map of weak pointers leads from a contents controller back
 * to its search controller. Instances must be owned by a shared_ptr, as create arranges, because
 * the methods call shared_from_this and weak_from_this.
 */
#include "ui/UISearchDisplayController.h"

#include <algorithm>
#include <map>

#include "foundation/Dispatch.h"
#include "ui/UIControl.h"
#include "ui/UINavigationController.h"

namespace {

// Contents controller -> its search display controller (weak: the creator owns it).
std::map<const UIViewController*, std::weak_ptr<UISearchDisplayController>>& searchControllers() {
  // Allocated once and never deleted, so a search controller destroyed during static teardown can
  // still reach the map from its destructor.
  static auto* map = new std::map<const UIViewController*, std::weak_ptr<UISearchDisplayController>>();
  return *map;
}

}  // namespace

// Hears the search bar's events after its delegate.
class UISearchDisplayController::BarListener : public UISearchBarDelegate {
 public:
  // Held weakly because the controller owns its listener through listener_; a strong pointer back
  // would form a cycle and neither would be freed.
  explicit BarListener(std::weak_ptr<UISearchDisplayController> owner) : owner_(std::move(owner)) {}
  void searchBarTextDidBeginEditing(UISearchBar&) override {
    // setActive sets active_ before it makes the bar first responder, so a begin-editing event
    // raised by that step stops here.
    if (auto owner = owner_.lock(); owner && !owner->isActive()) owner->setActive(true, true);
  }
  void textDidChange(UISearchBar&, const std::string& text) override {
    if (auto owner = owner_.lock()) owner->searchTextChanged(text);
  }
  void searchBarCancelButtonClicked(UISearchBar&) override {
    if (auto owner = owner_.lock()) owner->cancelClicked();
  }

 private:
  std::weak_ptr<UISearchDisplayController> owner_;
};

UISearchDisplayController::UISearchDisplayController(const UISearchBar::Ptr& searchBar,
                                                     const UIViewController::Ptr& contentsController)
    : searchBar_(searchBar), contents_(contentsController) {}

UISearchDisplayController::Ptr UISearchDisplayController::create(const UISearchBar::Ptr& searchBar,
                                                                 const UIViewController::Ptr& contentsController) {
  // The constructor, the destructor and the other methods use searchBar_ without a null check, so
  // a missing bar is turned away here.
  if (!searchBar) return nullptr;
  auto controller = std::make_shared<UISearchDisplayController>(searchBar, contentsController);
  // The listener needs a weak pointer to the controller, which exists only once make_shared has
  // returned, so this can't move into the constructor.
  controller->listener_ = std::make_shared<BarListener>(controller);
  searchBar->setDisplayListener(controller->listener_);
  if (contentsController) {
    auto& map = searchControllers();
    std::erase_if(map, [](const auto& entry) { return entry.second.expired(); });
    // A second controller for the same contents controller replaces the first in lookups.
    map[contentsController.get()] = controller;
  }
  return controller;
}

UISearchDisplayController::~UISearchDisplayController() {
  // Weak pointers to this object have already expired when its destructor runs, so the sweep
  // removes its own entry along with other dead ones.
  std::erase_if(searchControllers(), [](const auto& entry) { return entry.second.expired(); });
  // Another controller may have taken over the same bar since; its listener must stay.
  if (searchBar_->displayListener() == listener_) searchBar_->setDisplayListener({});
  if (table_) table_->removeFromSuperview();
  if (dimmingView_) dimmingView_->removeFromSuperview();
}

UISearchDisplayController::Ptr UISearchDisplayController::searchDisplayControllerFor(
    const UIViewController* contentsController) {
  auto& map = searchControllers();
  // The pointer serves only as a key to compare and is never dereferenced here.
  auto it = map.find(contentsController);
  if (it == map.end()) return nullptr;
  auto controller = it->second.lock();
  // A controller made for an earlier object at the same address does not count.
  if (!controller || controller->searchContentsController().get() != contentsController) {
    map.erase(it);
    return nullptr;
  }
  return controller;
}

void UISearchDisplayController::setSearchResultsDataSource(std::weak_ptr<UITableViewDataSource> dataSource) {
  // Kept even when there is no table yet; searchResultsTableView hands it over when it creates
  // one. The results delegate works the same way.
  resultsDataSource_ = std::move(dataSource);
  if (table_) table_->setDataSource(resultsDataSource_);
}

void UISearchDisplayController::setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
  resultsDelegate_ = std::move(delegate);
  if (table_) table_->setDelegate(resultsDelegate_);
}

UITableView::Ptr UISearchDisplayController::searchResultsTableView() {
  if (table_) return table_;
  // The delegate call below may release the last outside reference to this controller. table_ is
  // set before that call, so a delegate that asks for the table gets this one instead of making
  // another.
  auto keep = shared_from_this();
  table_ = UITableView::create(CGRectZero, UITableViewStylePlain);
  table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  table_->setDataSource(resultsDataSource_);
  table_->setDelegate(resultsDelegate_);
  if (auto d = delegate()) d->didLoadSearchResultsTableView(*this, *table_);
  return table_;
}

void UISearchDisplayController::setActive(bool active, bool animated) {
  if (active == active_) return;
  // Delegate and bar calls below can drop the owner's reference; this one keeps the object alive
  // to the end of the method.
  auto keep = shared_from_this();
  auto contents = searchContentsController();
  auto nav = contents ? contents->navigationController() : nullptr;
  if (active) {
    if (auto d = delegate()) d->searchDisplayControllerWillBeginSearch(*this);
    active_ = true;
    searchBar_->setShowsCancelButton(true, animated);
    // Only a visible navigation bar is hidden and remembered, so one that was hidden before the
    // search stays hidden after it.
    if (nav && !nav->isNavigationBarHidden()) {
      nav->setNavigationBarHidden(true, animated);
      hidNavigationBar_ = true;
    }
    if (!searchBar_->isEditing()) searchBar_->becomeFirstResponder();
    if (active_) updateCover(animated);
  } else {
    if (auto d = delegate()) d->searchDisplayControllerWillEndSearch(*this);
    // Cleared before the covers go, so a text change or updateCover call arriving during the
    // teardown returns early.
    active_ = false;
    showTable(false);
    showDimming(false, animated);
    searchBar_->setShowsCancelButton(false, animated);
    if (searchBar_->isEditing()) searchBar_->resignFirstResponder();
    if (hidNavigationBar_) {
      hidNavigationBar_ = false;
      if (nav) nav->setNavigationBarHidden(false, animated);
    }
  }
  // Each change takes a new number, which cancels the pending message of the one before. If an
  // animated begin takes 1 and a cancel 0.1 s later takes 2, the first callback finds 2 at 0.25 s
  // and returns, and only the did-end message goes out, at about 0.35 s.
  const unsigned generation = ++generation_;
  auto finish = [weak = weak_from_this(), generation, active] {
    auto self = weak.lock();
    if (!self || self->generation_ != generation) return;
    auto d = self->delegate();
    if (!d) return;
    if (active) d->searchDisplayControllerDidBeginSearch(*self);
    else d->searchDisplayControllerDidEndSearch(*self);
  };
  if (animated) Dispatch::afterMain(kAnimationDuration, finish);
  else finish();
}

void UISearchDisplayController::cancelClicked() {
  auto keep = shared_from_this();
  // setActive(false) alone leaves the text in the bar, and the next search would then open on the
  // results table instead of the dimming view.
  searchBar_->setText("");
  setActive(false, true);
}

void UISearchDisplayController::searchTextChanged(const std::string& text) {
  if (!active_) return;
  auto keep = shared_from_this();
  // showTable reloads the table as it appears, so the change that brings it up must not reload it
  // twice. Going from "" to "a" loads once without asking the delegate; going on to "ab" asks it
  // first.
  const bool justShown = !tableShown_ && !text.empty();
  updateCover(false);
  if (!tableShown_ || justShown) return;
  if (auto d = delegate(); d && !d->shouldReloadTableForSearchString(*this, text)) return;
  table_->reloadData();
}

CGRect UISearchDisplayController::coveredArea() const {
  auto contents = searchContentsController();
  // With no contents controller or loaded view there is nothing to measure, and the area is empty.
  if (!contents || !contents->isViewLoaded()) return CGRectZero;
  auto view = contents->view();
  const CGRect b = view->bounds();
  CGFloat top = CGRectGetMinY(b);
  if (searchBar_->isDescendantOfView(view)) {
    const CGRect bar = searchBar_->convertRectToView(searchBar_->bounds(), view);
    // With bounds from 0 to 480 and a bar ending at 44, the area starts at 44 and is 436 high. A
    // bar scrolled above the bounds clamps to their top; a bar outside this view leaves the whole
    // bounds covered.
    top = std::clamp(CGRectGetMaxY(bar), CGRectGetMinY(b), CGRectGetMaxY(b));
  }
  return CGRectMake(CGRectGetMinX(b), top, b.size.width, CGRectGetMaxY(b) - top);
}

void UISearchDisplayController::updateCover(bool animated) {
  if (!active_) return;
  if (searchBar_->text().empty()) {
    showTable(false);
    showDimming(true, animated);
  } else {
    showDimming(false, false);
    showTable(true);
  }
}

void UISearchDisplayController::showTable(bool show) {
  if (show == tableShown_) return;
  auto contents = searchContentsController();
  // Hiding goes on without a contents controller, so the table still comes off and tableShown_ is
  // cleared.
  if (show && !contents) return;
  auto table = searchResultsTableView();
  auto d = delegate();
  if (show) {
    if (d) d->willShowSearchResultsTableView(*this, *table);
    // Measured at each showing, since the bar may have moved since the last one.
    table->setFrame(coveredArea());
    contents->view()->addSubview(table);
    tableShown_ = true;
    table->reloadData();
    // Fetched again because the calls above may have replaced or released the delegate.
    if (auto after = delegate()) after->didShowSearchResultsTableView(*this, *table);
  } else {
    if (d) d->willHideSearchResultsTableView(*this, *table);
    table->removeFromSuperview();
    tableShown_ = false;
    if (auto after = delegate()) after->didHideSearchResultsTableView(*this, *table);
  }
}

void UISearchDisplayController::showDimming(bool show, bool animated) {
  if (show == dimmingShown_) return;
  if (!show) {
    // Hiding is immediate whatever animated says; the view itself is kept for the next search.
    dimmingShown_ = false;
    if (dimmingView_) dimmingView_->removeFromSuperview();
    return;
  }
  auto contents = searchContentsController();
  if (!contents) return;
  if (!dimmingView_) {
    auto control = UIControl::create(CGRectZero);
    control->setBackgroundColor(UIColor::blackColor());
    control->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // A tap on the dimmed contents ends the search.
    std::weak_ptr<UISearchDisplayController> weak = weak_from_this();
    // The control belongs to this controller, so its action captures a weak pointer to avoid a
    // cycle.
    control->addTarget(this, std::function<void()>([weak] {
                         if (auto self = weak.lock()) self->setActive(false, true);
                       }),
                       UIControlEventTouchUpInside);
    dimmingView_ = control;
  }
  dimmingShown_ = true;
  dimmingView_->setFrame(coveredArea());
  contents->view()->addSubview(dimmingView_);
  if (!animated) {
    dimmingView_->setAlpha(kDimmingAlpha);
    return;
  }
  // The animation block captures the view, not the controller, so it doesn't depend on the
  // controller's lifetime.
  auto dim = dimmingView_;
  dim->setAlpha(0);
  UIView::animateWithDuration(kAnimationDuration, [dim] { dim->setAlpha(kDimmingAlpha); });
}
