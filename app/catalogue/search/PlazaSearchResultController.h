#pragma once
// The comics matching a keyword, ten a page, the next page asked as the
// list nears its end; the keyword is red in each title and author, a row
// opens the comic's detail page, and back runs the host's block before the
// screen goes. Pull-to-refresh starts over from the first page.
//
// Sound behaviour kept over the plain algorithm:
// - a reply that is not a JSON object is a failed request, never a search
//   without result;
// - a first page that finds nothing also empties the table, so no row of an
//   earlier result stays to be tapped;
// - showing a background first removes any older one of its tag.

#include <functional>
#include <memory>
#include <string>

#include "catalogue/search/SearchResult.h"
#include "common/PagedListScreen.h"
#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"

class PlazaSearchResultController : public StatisticsViewController, public PagedListScreen {
 public:
  using Ptr = std::shared_ptr<PlazaSearchResultController>;
  using BackBlock = std::function<void()>;
  static constexpr double kRowHeight = 107;
  static constexpr double kNoticeSeconds = 1.5;
  static constexpr double kPagingReach = 1.25;
  static constexpr int kErrorBackgroundTag = 10001;
  static constexpr int kNotFoundBackgroundTag = 10002;
  static constexpr char kCellsLayout[] = "PlazaSearchResultItemCell";
  static constexpr char kCellReuseIdentifier[] = "Cell";
  enum CellTag : int {
    kCoverTag = 100,
    kTitleTag = 101,
    kAuthorTag = 102,
    kReadNumTag = 103,
    kSeparatorTag = 105,
    kCaptionTag = 106,        // the layout's word before the read count
    kAuthorCaptionTag = 107,  // the layout's word before the author
  };

  static Ptr initWithNibName(const std::string& nibName, const std::string& searchResultStr);
  PlazaSearchResultController(std::string nibName, std::string searchResultStr);
  ~PlazaSearchResultController() override;
  std::string className() const override { return "PlazaSearchResultController"; }

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  void setSearchResultDelegate(BackBlock block) { searchResultDelegate_ = std::move(block); }
  // true: the first page; false: the next.
  void requestSearchResultData(bool firstPage);
  void backBtnEvent();
  void setThemeInfo();

  // ---- Table ----
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;

  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  const std::string& searchResultStr() const { return searchResultStr_; }
  const std::shared_ptr<SearchResult>& manager() const { return manager_; }
  int rowCount() const { return rowCount_; }
  const UITableView::Ptr& tableView() const override { return tableView_; }
  const UIButton::Ptr& backBtn() const { return backBtn_; }

  // Fills a row's views from an item (the labels of tags 101 and 102 made
  // anew, the keyword coloured).
  void fillCell(const std::shared_ptr<UITableViewCell>& cell, const SearchResultItem& item);

 private:
  std::weak_ptr<PlazaSearchResultController> weakSelf();
  void requestFirstPage() override { requestSearchResultData(true); }
  void firstPageAnswered(const Json& reply);
  void nextPageAnswered(const Json& reply);
  void requestFailed();
  PagedJsonRequest& paging();
  void showBackground(int tag, const std::string& imageName);
  void removeBackground(int tag);

  std::string searchResultStr_;
  std::shared_ptr<SearchResult> manager_;
  int rowCount_ = 0;
  BackBlock searchResultDelegate_;
  UITableView::Ptr tableView_;
  UIButton::Ptr backBtn_;
  ObserverToken themeObserver_;
};
