#pragma once
// What a store column page and a custom column page share: a table of a
// banner row (section 0) and rows of tiles (section 1) filled page by page
// from "/qz/men", pull-to-refresh, the loading footer, the captions that
// slide in, and the store item dispatch of a tapped picture or tile. The
// two screens differ in page size, cache, backgrounds and what a tap
// reports; they answer the hooks below.
//
// Sound behaviour kept over the plain algorithm:
// - the next page's offset grows by the size asked last time, so a first
//   page of 10 followed by pages of 12 asks at 10 (no comic skipped); a
//   failed page gives back exactly what it added;
// - the banner row keeps the first page's slider items until the next
//   refresh, so the later pages (which carry none) only add tile rows;
// - a last tile row that was not full is redrawn when rows are added;
// - a reply that is not a JSON object is a failed request: the content
//   (and the cache file) stay;
// - a banner index or tile tag outside the lists is ignored.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/store/BookStoreTileDelegates.h"
#include "catalogue/store/CustomColumnItem.h"
#include "common/PagedListScreen.h"
#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/ReaderServices.h"

inline constexpr int StoreErrorBackgroundTag = 10001;
inline constexpr int StoreEmptyBackgroundTag = 10002;

class StoreColumnPage : public StatisticsViewController,
                        public PagedListScreen,
                        public BookStoreSliderViewDelegate,
                        public BookStoreCustomPreviewDelegate,
                        public BookStoreVerticalPreviewDelegate,
                        public CartoonViewCtlDelegate {
 public:
  static constexpr double kSliderRowHeight = 154;
  static constexpr double kLandscapeRowHeight = 120;
  static constexpr double kPortraitRowHeight = 142;

  StoreColumnPage(std::string nibName, std::string cateId);
  ~StoreColumnPage() override;

  // true: reload from the first page; false: the next page.
  void requestData(bool refresh);
  // Parses a reply (cached or fresh) as a new first page: new content, the
  // banner and the row count (the table is not reloaded). Answers the parse
  // result.
  bool takeFirstPage(const std::string& reply);
  bool takeFirstPageObject(const Json& reply);
  // Drops the running request, if any, as if it had never been sent (a
  // next page gives its offset back); no handler of it runs.
  void cancelRequest();
  // Every visible banner and tile of the current layout slides its caption in.
  void checkTableViewCellToShowTextView(double duration);
  void showTextViewByCell(const std::shared_ptr<UITableViewCell>& cell, double duration);

  // ---- Taps ----
  void checkSliderImgViewEventByPos(int pos) override;
  void checkCustomPreviewEventByTag(int tag) override;
  void checkVerticalPreviewEventByTag(int tag) override;
  virtual void itemEventByPos(const PageData& item) = 0;

  // ---- Table ----
  long numberOfSectionsInTableView(UITableView& tableView) override;
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  const std::string& cateId() const { return cateId_; }
  void setCateId(const std::string& cateId) { cateId_ = cateId; }
  const std::shared_ptr<CustomColumnItem>& manager() const { return manager_; }
  // The banner on show: the slider items of the last refreshed first page.
  const std::vector<std::shared_ptr<PageData>>& sliderItems() const { return sliderItems_; }
  int rowCount() const { return rowCount_; }
  bool isFrist() const { return isFrist_; }
  const UITableView::Ptr& tableView() const override { return tableView_; }

  std::map<std::string, OutletSetter> outletBindings() override;

  // Rows of `items` tiles, two a row for layout type 1, else three.
  static int rowsFor(std::size_t items, int imageType);

 protected:
  // The table, the header and the theme observer; subclasses then load.
  void setUpTable();
  // Shows the themed background `imageName` with `tag` centred in the
  // view, replacing any view of that tag; hideBackground removes them.
  void showBackground(int tag, const std::string& imageName);
  void hideBackground(int tag);
  bool hasContent() const;

  // ---- Hooks ----
  virtual int pageSize() const = 0;
  // Paging and pull-to-refresh wait for the store's column list.
  virtual bool waitsForColumnList() const = 0;
  // Where refreshed first pages are kept; nullopt: nowhere.
  virtual std::optional<std::string> cacheName() const { return std::nullopt; }
  virtual void backgroundsAfterRefresh(bool parsed) = 0;
  virtual void backgroundsBeforeFailure() {}
  virtual void backgroundsAfterFailure() = 0;
  // After a tapped item was dispatched: 1 a banner picture, 2 a tile.
  virtual void afterItemTap(int blockType) { (void)blockType; }
  virtual void themeChanged() = 0;

 private:
  std::weak_ptr<StoreColumnPage> weakPage();
  // A released pull: the first page, or, while the page waits for a column
  // list that failed, that list again.
  void requestFirstPage() override;
  PagedJsonRequest& paging();
  void refreshAnswered(Json reply, std::string_view text);
  void nextPageAnswered(Json reply);
  void requestFailed();
  void tapItem(const std::vector<std::shared_ptr<PageData>>& items, int index, int blockType);
  void buildSliderRow(UIView& content);
  void buildTileRow(UIView& content, long row);

  std::string cateId_;
  std::shared_ptr<CustomColumnItem> manager_;
  std::vector<std::shared_ptr<PageData>> sliderItems_;
  int rowCount_ = 0;
  bool isFrist_ = true;
  UITableView::Ptr tableView_;
  ObserverToken themeObserver_;
};
