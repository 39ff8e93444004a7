#pragma once
// UISearchDisplayController: runs a search over a contents controller's
// screen with a search bar and a results table.
//
// It becomes active when its search bar begins editing (or setActive): the
// bar shows its Cancel button, the contents controller's navigation bar (if
// any) hides, and a dimming view covers the contents below the bar. While
// the bar holds text, the results table (searchResultsTableView, with the
// results data source and delegate) covers the contents instead, and each
// text change reloads it unless the delegate says not to. Cancel clears the
// text and ends the search.
//
// The creator keeps the controller (usually the contents controller, as a
// member); it holds its search bar and refers to the contents controller and
// the delegates weakly. searchDisplayControllerFor finds the one made for a
// contents controller.

#include <memory>
#include <string>

#include "ui/UISearchBar.h"
#include "ui/UITableView.h"
#include "ui/UIViewController.h"

class UISearchDisplayController;

// Every method is optional; the delegate is held weakly.
class UISearchDisplayDelegate {
 public:
  virtual ~UISearchDisplayDelegate() = default;
  virtual void searchDisplayControllerWillBeginSearch(UISearchDisplayController& controller) { (void)controller; }
  virtual void searchDisplayControllerDidBeginSearch(UISearchDisplayController& controller) { (void)controller; }
  virtual void searchDisplayControllerWillEndSearch(UISearchDisplayController& controller) { (void)controller; }
  virtual void searchDisplayControllerDidEndSearch(UISearchDisplayController& controller) { (void)controller; }
  virtual void didLoadSearchResultsTableView(UISearchDisplayController& controller, UITableView& tableView) {
    (void)controller;
    (void)tableView;
  }
  virtual void willShowSearchResultsTableView(UISearchDisplayController& controller, UITableView& tableView) {
    (void)controller;
    (void)tableView;
  }
  virtual void didShowSearchResultsTableView(UISearchDisplayController& controller, UITableView& tableView) {
    (void)controller;
    (void)tableView;
  }
  virtual void willHideSearchResultsTableView(UISearchDisplayController& controller, UITableView& tableView) {
    (void)controller;
    (void)tableView;
  }
  virtual void didHideSearchResultsTableView(UISearchDisplayController& controller, UITableView& tableView) {
    (void)controller;
    (void)tableView;
  }
  // Whether a change of the search text reloads the results table.
  virtual bool shouldReloadTableForSearchString(UISearchDisplayController& controller, const std::string& searchString) {
    (void)controller;
    (void)searchString;
    return true;
  }
};

class UISearchDisplayController : public std::enable_shared_from_this<UISearchDisplayController> {
 public:
  using Ptr = std::shared_ptr<UISearchDisplayController>;
  static constexpr double kAnimationDuration = 0.25;
  static constexpr double kDimmingAlpha = 0.8;

  // initWithSearchBar:contentsController:. Becomes the bar's display listener.
  static Ptr create(const UISearchBar::Ptr& searchBar, const UIViewController::Ptr& contentsController);
  ~UISearchDisplayController();

  // The live controller made for `contentsController`, or nullptr.
  static Ptr searchDisplayControllerFor(const UIViewController* contentsController);

  const UISearchBar::Ptr& searchBar() const { return searchBar_; }
  UIViewController::Ptr searchContentsController() const { return contents_.lock(); }

  bool isActive() const { return active_; }
  void setActive(bool active) { setActive(active, false); }
  void setActive(bool active, bool animated);

  // Made on first use (plain style); the delegate hears didLoadSearchResultsTableView.
  UITableView::Ptr searchResultsTableView();
  // Whether the results table shows now.
  bool isShowingSearchResults() const { return tableShown_; }
  // The dimming view while it shows, nullptr otherwise.
  UIView::Ptr dimmingView() const { return dimmingShown_ ? dimmingView_ : nullptr; }

  std::shared_ptr<UITableViewDataSource> searchResultsDataSource() const { return resultsDataSource_.lock(); }
  void setSearchResultsDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
  std::shared_ptr<UITableViewDelegate> searchResultsDelegate() const { return resultsDelegate_.lock(); }
  void setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate);
  std::shared_ptr<UISearchDisplayDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UISearchDisplayDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::string& searchResultsTitle() const { return searchResultsTitle_; }
  void setSearchResultsTitle(std::string title) { searchResultsTitle_ = std::move(title); }

  UISearchDisplayController(const UISearchBar::Ptr& searchBar, const UIViewController::Ptr& contentsController);

 private:
  class BarListener;
  friend class BarListener;
  void searchTextChanged(const std::string& text);
  void cancelClicked();
  // The area of the contents view below the search bar, in that view.
  CGRect coveredArea() const;
  // Shows the results table or the dimming view to match the search text.
  void updateCover(bool animated);
  void showTable(bool show);
  void showDimming(bool show, bool animated);

  UISearchBar::Ptr searchBar_;
  std::weak_ptr<UIViewController> contents_;
  std::shared_ptr<BarListener> listener_;
  std::weak_ptr<UITableViewDataSource> resultsDataSource_;
  std::weak_ptr<UITableViewDelegate> resultsDelegate_;
  std::weak_ptr<UISearchDisplayDelegate> delegate_;
  UITableView::Ptr table_;
  UIView::Ptr dimmingView_;
  std::string searchResultsTitle_;
  bool active_ = false;
  bool tableShown_ = false;
  bool dimmingShown_ = false;
  bool hidNavigationBar_ = false;
  unsigned generation_ = 0;
};
