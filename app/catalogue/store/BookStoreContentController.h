#pragma once
// The list behind one tag of the senior column, of one of three kinds
// fixed at creation: 0 the category grid (three tiles a row, 18 a page),
// 1 the weekly ranking (one comic a row, never paged), 2 an other-category
// list (one comic a row, 10 a page). The first page of every answer is
// kept in the store's reply cache under "senior<category id>" and shown
// the next time the list is built, before it refreshes. Pull-to-refresh,
// the loading footer, the load-error and no-data views, and a row of the
// ranking or other list opens the comic's detail page.
//
// Sound behaviour kept over the plain algorithm:
// - a reply that is not a JSON object is a failed request: the rows and
//   the cache file stay, the error view shows only on an empty list and
//   the network notice shows;
// - a grid page appended after a row that was not full redraws that row,
//   so no category is left out;
// - a row index outside the list is ignored.

#include <memory>
#include <string>
#include <string_view>

#include "catalogue/store/BookStoreSeniorCustomItem.h"
#include "catalogue/store/BookStoreSeniorRankingItem.h"
#include "catalogue/store/BookStoreSeniorSortItem.h"
#include "common/PagedListScreen.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIViewController.h"

class BookStoreSeniorViewController;

class BookStoreContentController : public UIViewController, public PagedListScreen {
 public:
  using Ptr = std::shared_ptr<BookStoreContentController>;
  enum ContentType : int { SortType = 0, RankingType = 1, OtherType = 2 };
  static constexpr double kGridRowHeight = 90;
  static constexpr double kComicRowHeight = 107;
  static constexpr double kCaptionSeconds = 1.0;
  static constexpr char kCellsLayout[] = "BookStoreCustomCell";
  enum CellTag : int {
    kCoverTag = 100,
    kNameTag = 101,
    kAuthorTag = 102,
    kChapterTag = 103,
    kUpdateCaptionTag = 104,
    kFinishedTag = 105,
    kCaptionTag = 200,
    kSeparatorTag = 201,
  };

  static Ptr initWithParentVC(const std::shared_ptr<BookStoreSeniorViewController>& parent, const std::string& cateId,
                              int contentType);
  BookStoreContentController(std::weak_ptr<BookStoreSeniorViewController> parent, std::string cateId, int contentType);
  ~BookStoreContentController() override;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // true: the first page; false: the next (grid and other lists only).
  void requestTagData(bool firstPage);
  void requestSortData(bool firstPage);
  void requestRankingData(bool firstPage);
  void requestOtherData(bool firstPage);
  // The tile names slide in; a list marked stale then reloads once.
  void isRefreshCurrentView();
  // Grid only: every tile of every visible row slides its name in.
  void checkTableViewCellToShowTextView(double duration);
  std::string cacheName() const { return "senior" + cateId_; }
  void writeToCache(std::string_view reply);
  // Parses into the record list of the kind; false when it added nothing.
  bool parseDataByTag(const std::string& reply);
  bool parseObjectByTag(const Json& reply);
  void setThemeInfo();

  bool isNeedRefresh() const { return isNeedRefresh_; }
  void setIsNeedRefresh(bool stale) { isNeedRefresh_ = stale; }
  const std::string& cateId() const { return cateId_; }
  int contentType() const { return contentType_; }
  bool isInfo() const { return isInfo_; }
  bool isFrist() const { return isFrist_; }
  std::size_t itemCount() const;
  const std::shared_ptr<BookStoreSeniorSortItem>& sortMgr() const { return sortMgr_; }
  const std::shared_ptr<BookStoreSeniorRankingItem>& rankingMgr() const { return rankingMgr_; }
  const std::shared_ptr<BookStoreSeniorCustomItem>& customMgr() const { return customMgr_; }
  const UITableView::Ptr& tableView() const override { return tableView_; }

  // ---- Table ----
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void willDisplayCell(UITableView& tableView, const std::shared_ptr<UITableViewCell>& cell,
                       const NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

  std::map<std::string, OutletSetter> outletBindings() override;

 private:
  std::weak_ptr<BookStoreContentController> weakSelf();
  void requestFirstPage() override { requestTagData(true); }
  void resetRecords();
  int pageSize() const;
  int total() const;
  long rowsForItems(std::size_t items) const;
  void sendPaged(bool firstPage);
  PagedJsonRequest& paging();
  void firstPageAnswered(Json reply, std::string_view text);
  void nextPageAnswered(Json reply);
  void requestFailed();
  void buildGridRow(UIView& content, long row);
  void fillComicCell(const std::shared_ptr<UITableViewCell>& cell, std::size_t index);
  std::shared_ptr<UITableViewCell> makeComicCell(std::size_t layoutIndex, const char* identifier);

  std::weak_ptr<BookStoreSeniorViewController> parentVC_;
  std::string cateId_;
  int contentType_;
  std::shared_ptr<BookStoreSeniorSortItem> sortMgr_;
  std::shared_ptr<BookStoreSeniorRankingItem> rankingMgr_;
  std::shared_ptr<BookStoreSeniorCustomItem> customMgr_;
  bool isInfo_ = true;
  bool isNeedRefresh_ = false;
  bool isFrist_ = true;
  UITableView::Ptr tableView_;
  ObserverToken themeObserver_;
};
