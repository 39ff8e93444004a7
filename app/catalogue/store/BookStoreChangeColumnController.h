#pragma once
// One column page of the store channel (the first, second and added
// columns): the banner and tiles of one category, filled from its cached
// first page before the answer, paged as the user scrolls once the column
// list has arrived, with pull-to-refresh, separate empty and error
// backgrounds, a refresh mark its container sets, and the block-click
// report after each tapped picture or tile.
//
// The cache of the last refreshed first page is the file named by the MD5
// of "changeColumnCateId<category id>" in Caches/bookStore, holding the
// reply as received.

#include <memory>
#include <string>

#include "catalogue/store/StoreColumnPage.h"

class BookStoreViewController;

class BookStoreChangeColumnController : public StoreColumnPage {
 public:
  using Ptr = std::shared_ptr<BookStoreChangeColumnController>;
  static constexpr double kCaptionSeconds = 1.0;

  static Ptr initWithParentVC(const std::shared_ptr<BookStoreViewController>& parent, const std::string& cateId);
  BookStoreChangeColumnController(std::weak_ptr<BookStoreViewController> parent, const std::string& cateId);
  std::string className() const override { return "BookStoreChangeColumnController"; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  // Sent when the page became the column on show: the captions slide in,
  // and a page marked stale reloads from its first page.
  void isRefreshCurrentView();
  bool isNeedRefresh() const { return isNeedRefresh_; }
  void setIsNeedRefresh(bool stale) { isNeedRefresh_ = stale; }

  void itemEventByPos(const PageData& item) override;
  // POST "/index.php/phclient/setPhclientBlock" on the statistics host:
  // the default form fields, "block_id" (1 banner, 2 tile) and "cat_id".
  void sendClickBlockStatisticsWithType(int type);
  std::optional<std::string> cacheName() const override;
  void themeChanged() override;

 protected:
  int pageSize() const override;
  bool waitsForColumnList() const override { return true; }
  void backgroundsAfterRefresh(bool parsed) override;
  void backgroundsBeforeFailure() override;
  void backgroundsAfterFailure() override;
  void afterItemTap(int blockType) override;

 private:
  std::weak_ptr<BookStoreViewController> parentVC_;
  bool isNeedRefresh_ = false;
};
