#pragma once
// The plaza channel (channel 3 of the root screen): the comic service's
// interactive items as a grid of picture tiles, two a row, with
// pull-to-refresh and error and empty backgrounds. A tapped tile leads by
// its click type to a screen of the program, a web page or another channel.
//
// The item request, observers and tiles hold the plaza weakly; the request
// is cancelled when the plaza goes away.

#include <memory>
#include <string>

#include "catalogue/search/PlazaCustomSearchBar.h"
#include "catalogue/search/PlazaSearchBarDelegate.h"
#include "catalogue/search/SearchManagerDelegate.h"
#include "common/RefreshTableHeaderView.h"
#include "common/StatisticsViewController.h"
#include "community/plaza/InteractiveItem.h"
#include "community/plaza/PlazaInteractiveDelegate.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/ContentRefreshing.h"
#include "shell/ReaderServices.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

class HttpRequest;

class PlazaViewController : public StatisticsViewController,
                            public ContentRefreshing,
                            public PlazaInteractiveDelegate,
                            public PlazaSearchBarDelegate,
                            public SearchManagerDelegate,
                            public CartoonViewCtlDelegate,
                            public RefreshTableHeaderDelegate,
                            public UITableViewDataSource,
                            public UITableViewDelegate {
 public:
  using Ptr = std::shared_ptr<PlazaViewController>;
  static constexpr double kSearchBarHeight = 44;
  static constexpr double kRowHeight = 120;
  static constexpr double kTileHeight = 118;
  static constexpr int kBackgroundTag = 10001;
  static constexpr double kNoticeSeconds = 1.5;
  static constexpr double kReaderDelaySeconds = 0.4;
  static constexpr char kCellIdentifier[] = "plazaCell";
  static constexpr char kSearchCellIdentifier[] = "searchCell";
  static constexpr int kHotWordsTag = 100;
  static constexpr double kBlackBgAlpha = 0.4;
  static constexpr char kClickEvent[] = "PlazaClickItem";
  enum Mode : int { PlazaMode = 0, SearchMode = 1 };

  PlazaViewController();
  ~PlazaViewController() override;
  std::string className() const override { return "PlazaViewController"; }
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // The tab was tapped again: the grid asks for its items again (not in search mode).
  void performRefreshContent() override;
  void requestInteractive();

  // A tile was tapped: only picture tiles (type 0) act.
  void PlazaInteractiveEvent(const std::string& interactiveId, int tag, int type) override;
  // The reader opened over a detail page was left: that page shows again.
  void showSummaryView() override;

  // ---- Search (PlazaSearchMode.cpp) ----
  void notifySearchWithKeyword(const std::string& keyword, UITextField& textField) override;
  void setNavBarIsHidden(bool hidden) override;
  void addBlackBgView() override;
  void removeBlackBgView() override {}
  void onSearchHotKeyBeforeRequest() override;
  void onSearchHotFaild() override;
  void onSearchHotKeyResponse() override;
  // Opens the result page for the keyword on the root navigation controller.
  void openSearchResult(const std::string& keyword);

  // ---- Table ----
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

  // ---- Pull-to-refresh ----
  void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& header) override;
  bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& header) override;

  // ---- Backgrounds ----
  void showLoadErrBgView(const UITableView::Ptr& table, bool emptyData);
  static void hiddenLoadErrBgView(const UITableView::Ptr& table);
  // Every tile of the visible rows slides its caption in.
  void showVisibleCaptions();

  // ---- Inspection ----
  int currentType() const { return currentType_; }
  bool plazaIsRequesting() const { return plazaIsRequesting_; }
  const UITableView::Ptr& plazaTableView() const { return plazaTableView_; }
  RefreshTableHeaderView::Ptr plazaHeader() const;
  // The theme image of the grid's background, "" when none shows.
  std::string plazaBackgroundName() const;
  const std::shared_ptr<HttpRequest>& req() const { return req_; }
  const PlazaCustomSearchBar::Ptr& searchBar() const { return searchBar_; }
  const UITableView::Ptr& searchTableView() const { return searchTableView_; }
  bool searchIsRequesting() const { return searchIsRequesting_; }
  const UIControl::Ptr& blackBgView() const { return blackBgView_; }

 private:
  std::weak_ptr<PlazaViewController> weakSelf();
  UITableView::Ptr makeTable(CGRect frame);
  // Gives each table a clear footer as high as the part of it that lies
  // below the channel's visible area (under the root screen's tab bar), so
  // that its last row scrolls fully into sight, and the search table a
  // clear header as high as the search bar covers its top, so that the
  // panel's first heading is not hidden under the bar.
  void fitTablesToVisibleArea();
  void showTitle();
  void interactiveAnswered(const std::shared_ptr<HttpRequest>& request);
  void interactiveFailed();
  void finishPlazaLoading();
  void openReader(const InteractiveItem& item);
  void observeSearchPanel();
  bool hasSearchWords() const;
  RefreshTableHeaderView::Ptr searchHeader() const;
  // The hot-words panel of row 0 is laid out again and the table reloaded.
  void reloadSearchPanel();
  void ensureBlackBgView();

  PlazaCustomSearchBar::Ptr searchBar_;
  UITableView::Ptr plazaTableView_;
  UITableView::Ptr searchTableView_;
  UIControl::Ptr blackBgView_;
  int currentType_ = PlazaMode;
  std::shared_ptr<HttpRequest> req_;
  bool searchIsRequesting_ = false;
  bool plazaIsRequesting_ = false;
  UILabel::Ptr titleLabel_;
  ObserverToken themeObserver_;
  ObserverToken wordObserver_;
  ObserverToken clearAllObserver_;
};
