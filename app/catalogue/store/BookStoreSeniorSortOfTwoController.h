#pragma once
// The comics of one category chosen on a tile of the senior column's grid,
// a modal screen paged ten at a time from "/qz/con", with pull-to-refresh,
// the loading footer and the load-error view; a row opens the comic's
// detail page. Nothing is cached: every opening starts empty.
//
// Sound behaviour kept over the plain algorithm:
// - a reply that is not a JSON object is a failed request: the rows stay
//   (the load-error view shows only on an empty list) and the notice shows;
// - the status label (tag 188) is its layout width plus 30 points for a
//   finished comic and its layout width otherwise, whatever row the cell
//   showed before, instead of growing at every reuse;
// - a row index outside the list is ignored.

#include <memory>
#include <string>

#include "catalogue/store/BookStoreSeniorSortOfTwoItem.h"
#include "common/PagedListScreen.h"
#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"

class BookStoreSeniorSortOfTwoController : public StatisticsViewController, public PagedListScreen {
 public:
  using Ptr = std::shared_ptr<BookStoreSeniorSortOfTwoController>;
  static constexpr double kRowHeight = 107;
  static constexpr double kFinishedWidening = 30;
  static constexpr char kCellsLayout[] = "BookStoreCustomCell";
  static constexpr char kFinishedText[] = "已完结";
  static constexpr char kUpdateText[] = "更新:";
  enum CellTag : int {
    kCoverTag = 100,
    kNameTag = 101,
    kNickNameTag = 102,
    kChapterTag = 103,
    kSeparatorTag = 105,
    kStatusTag = 188,
    kCaptionTag = 200,
  };

  static Ptr initCateId(const std::string& cateId, const std::string& cateName);
  BookStoreSeniorSortOfTwoController(std::string cateId, std::string cateName);
  ~BookStoreSeniorSortOfTwoController() override;
  std::string className() const override { return "BookStoreSeniorSortOfTwoController"; }

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // true: the first page; false: the next.
  void requestSortOfTwoData(bool firstPage);
  void backBtnEvent();
  void themeChanged();

  const std::string& cateId() const { return cateId_; }
  const std::string& cateName() const { return cateName_; }
  const std::shared_ptr<BookStoreSeniorSortOfTwoItem>& manager() const { return manager_; }
  const UITableView::Ptr& tableView() const override { return tableView_; }
  const UIButton::Ptr& backButton() const { return backButton_; }

  // ---- Table ----
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;

  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

 private:
  std::weak_ptr<BookStoreSeniorSortOfTwoController> weakSelf();
  void requestFirstPage() override { requestSortOfTwoData(true); }
  void firstPageAnswered(const Json& reply);
  void nextPageAnswered(const Json& reply);
  void requestFailed();
  PagedJsonRequest& paging();
  void fillCell(const std::shared_ptr<UITableViewCell>& cell, const SortOfTwoItem& item);
  std::shared_ptr<UITableViewCell> makeCell();

  std::string cateId_;
  std::string cateName_;
  std::shared_ptr<BookStoreSeniorSortOfTwoItem> manager_;
  double statusLabelWidth_ = 0;  // the status label's width in the layout
  UITableView::Ptr tableView_;
  UIButton::Ptr backButton_;
  ObserverToken themeObserver_;
};
