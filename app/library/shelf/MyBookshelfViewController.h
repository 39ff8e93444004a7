#pragma once
// The My Shelf page of the bookshelf channel: hosts the shelf grid and is
// its delegate; shows synchronisation progress and results in the bottom
// status bar while it is what the user sees; opens a tapped comic (a server
// comic on its detail page, a local one in the reader); removes deleted
// server comics on the server; keeps the channel's edit and sync buttons in
// step with the grid; and searches the shelf by comic name or author, also
// by pinyin and pinyin initials.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "library/shelf/BookshelfItem.h"
#include "library/shelf/BookshelfView.h"
#include "library/shelf/BookshelfViewDelegate.h"
#include "ui/UISearchBar.h"
#include "ui/UISearchDisplayController.h"
#include "ui/UITableView.h"

class BookshelfViewController;
class BookshelfChannelControls;

class MyBookshelfViewController : public StatisticsViewController,
                                  public BookshelfViewDelegate,
                                  public BookshelfViewItemEditingDelegate,
                                  public BookshelfViewItemDeletedDelegate,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public UISearchBarDelegate,
                                  public UISearchDisplayDelegate {
 public:
  using Ptr = std::shared_ptr<MyBookshelfViewController>;
  static constexpr double kNoticeSeconds = 1.5;
  static constexpr char kCellId[] = "cellId";

  static Ptr initWithParentVC(const std::shared_ptr<BookshelfViewController>& parent);
  MyBookshelfViewController();
  ~MyBookshelfViewController() override;
  std::string className() const override { return "MyBookshelfViewController"; }

  std::shared_ptr<BookshelfViewController> parentVC() const { return parentVC_.lock(); }
  const BookshelfView::Ptr& bookshelfView() const { return bookshelfView_; }
  const std::vector<BookshelfItem>& searchResults() const { return searchResults_; }
  bool isBookshelfSyncing() const { return isBookshelfSyncing_; }
  const UISearchBar::Ptr& searchBar() const { return searchBar_; }
  const UISearchDisplayController::Ptr& searchController() const { return searchController_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  void performRefreshContent();
  void setScrollToTop(bool on);
  bool isViewActived() const;
  void relayoutAndKeepBookState();
  void performOpenBook(const BookshelfItem& item);
  void setThemeInfo();

  // Shelf notifications.
  void onBookshelfItemsRequestingNotify();
  void onBookshelfItemsRequestedNotify(bool answered);
  void onBookshelfItemsChangedNotify(const NSNotification& notification);

  // BookshelfViewDelegate and its two questions.
  bool bookshelfViewShouldSwitchToEditingMode(BookshelfView& view) override;
  void bookshelfViewSwitchToEditingMode(BookshelfView& view) override;
  void bookshelfViewOnBookCoverTap(BookshelfView& view, BookCoverControl& cover) override;
  void bookshelfViewEndEditingAndEnableEditing(BookshelfView& view, bool enable) override;
  bool bookshelfViewItemShouldSwitchToEditingMode(BookshelfView& view, const BookshelfItem& item) override;
  void bookshelfViewOnBookshelfItemDeleted(BookshelfView& view, BookshelfItem& item) override;

  // Results list.
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  // The row text of an entry: "name(author)" or "name".
  static std::string rowText(const BookshelfItem& item);

  // Search bar and search display.
  void textDidChange(UISearchBar& searchBar, const std::string& searchText) override;
  void searchBarCancelButtonClicked(UISearchBar& searchBar) override;
  void searchDisplayControllerWillBeginSearch(UISearchDisplayController& controller) override;
  void searchDisplayControllerWillEndSearch(UISearchDisplayController& controller) override;
  void willShowSearchResultsTableView(UISearchDisplayController& controller, UITableView& tableView) override;

 private:
  void initComponents();
  void observeShelf();
  std::shared_ptr<BookshelfChannelControls> channelControls() const;
  static bool isUserLogined();
  bool isSearchShowing() const;
  // The results list and its rows in the active theme's table colours.
  static void applyThemeToResultsTable(UITableView& tableView);
  static void applyThemeToResultCell(UITableViewCell& cell);

  std::weak_ptr<BookshelfViewController> parentVC_;
  BookshelfView::Ptr bookshelfView_;
  std::vector<BookshelfItem> searchResults_;
  // The frame of the navigation controller's view when the search began,
  // given back when it ends.
  std::optional<CGRect> frameBeforeSearch_;
  bool isBookshelfSyncing_ = false;
  UISearchBar::Ptr searchBar_;
  UISearchDisplayController::Ptr searchController_;
  std::vector<ObserverToken> observers_;
  ObserverToken themeObserver_;
};
