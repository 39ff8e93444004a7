/*
 * Runs one list page of the senior screen, whose content type selects the record that holds the
 * items, the request that is sent and the way rows are refreshed. The view starts with the cached
 * reply, and a first-page request follows when it appears. Paged answers come back through
 * firstPageAnswered, which replaces the record, or nextPageAnswered, which extends it;
 * requestFailed handles the rest. The flag isFrist_ marks a running first page of the sort grid
 * and is cleared by each of these three.
 */
#include "catalogue/store/BookStoreContentController.h"

#include "catalogue/store/BookStoreSeniorViewController.h"
#include "catalogue/store/SeniorListRequest.h"
#include "catalogue/store/StoreListParts.h"
#include "common/PagedJsonRequest.h"
#include "common/ScreenParts.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/JsonReading.h"
#include "graphics/UIColor.h"
#include "net/HttpRequest.h"

namespace L = StoreListParts;

BookStoreContentController::BookStoreContentController(std::weak_ptr<BookStoreSeniorViewController> parent,
                                                       std::string cateId, int contentType)
    : UIViewController("BookStoreContentController"),
      parentVC_(std::move(parent)),
      cateId_(std::move(cateId)),
      contentType_(contentType) {
  ThemeImageView::registerWithLayoutLoader();
  // Needs contentType_ already set, and gives the cached reply read in viewDidLoad a record to go
  // into.
  resetRecords();
}

BookStoreContentController::Ptr BookStoreContentController::initWithParentVC(
    const std::shared_ptr<BookStoreSeniorViewController>& parent, const std::string& cateId, int contentType) {
  return std::make_shared<BookStoreContentController>(parent, cateId, contentType);
}

BookStoreContentController::~BookStoreContentController() = default;

// Callbacks get a weak pointer so that the paging object, which this controller owns, does not
// keep its owner alive in a cycle.
std::weak_ptr<BookStoreContentController> BookStoreContentController::weakSelf() {
  return std::static_pointer_cast<BookStoreContentController>(sharedController());
}

std::map<std::string, LayoutOwner::OutletSetter> BookStoreContentController::outletBindings() {
  auto bindings = UIViewController::outletBindings();
  bindings["tableView"] = bind(tableView_);
  return bindings;
}

// Leaves at most one record in place, and a new one is empty. For an unknown content type none
// exists: the item count is then 0, parsing returns false and requestTagData sends nothing.
void BookStoreContentController::resetRecords() {
  sortMgr_.reset();
  rankingMgr_.reset();
  customMgr_.reset();
  switch (contentType_) {
    case SortType: sortMgr_ = std::make_shared<BookStoreSeniorSortItem>(); break;
    case RankingType: rankingMgr_ = std::make_shared<BookStoreSeniorRankingItem>(); break;
    case OtherType: customMgr_ = std::make_shared<BookStoreSeniorCustomItem>(); break;
    default: break;
  }
}

std::size_t BookStoreContentController::itemCount() const {
  if (sortMgr_) return sortMgr_->itemArray().size();
  if (rankingMgr_) return rankingMgr_->itemArray().size();
  if (customMgr_) return customMgr_->itemArray().size();
  return 0;
}

// The ranking reports 0 here, as it is loaded as a single page and has no further items to count
// towards.
int BookStoreContentController::total() const {
  if (sortMgr_) return sortMgr_->total();
  if (customMgr_) return customMgr_->total();
  return 0;
}

int BookStoreContentController::pageSize() const {
  return contentType_ == SortType ? SeniorListRequest::kSortPageSize : SeniorListRequest::kOtherPageSize;
}

bool BookStoreContentController::parseDataByTag(const std::string& reply) {
  return parseObjectByTag(JsonReading::parse(reply));
}

// Cached text, first pages and later pages all pass through here into the current record. Items
// are added to those it holds, so a caller that wants a replacement must call resetRecords first.
bool BookStoreContentController::parseObjectByTag(const Json& reply) {
  if (sortMgr_) return sortMgr_->parseSeniorSortData(reply);
  if (rankingMgr_) return rankingMgr_->parseRankingData(reply);
  if (customMgr_) return customMgr_->parseSeniorCustomData(reply);
  return false;
}

void BookStoreContentController::writeToCache(std::string_view reply) { L::writeCache(cacheName(), reply); }

// ---- Life cycle ----

void BookStoreContentController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto weak = weakSelf();
  themeObserver_ = ScreenParts::observeTheme(weak, &BookStoreContentController::setThemeInfo);
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  // The list is attached before the cache is read, and a missing table counts as width 0.
  paging().attachList(weak.lock(), tableView_, tableView_ ? tableView_->bounds().size.width : 0);
  std::string cached;
  // The result is not needed: without usable cached data the record stays empty until the request
  // made on appearing is answered.
  if (L::readCache(cacheName(), cached)) parseDataByTag(cached);
  if (tableView_) tableView_->reloadData();
}

void BookStoreContentController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  // The first load happens only while isInfo_ is set, and the flag is used up at once. Coming back
  // to the page therefore does not ask again by itself; later reloads go through
  // isRefreshCurrentView.
  if (!isInfo_) return;
  isInfo_ = false;
  requestTagData(true);
  checkTableViewCellToShowTextView(kCaptionSeconds);
}

void BookStoreContentController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  isInfo_ = false;
}

void BookStoreContentController::setThemeInfo() {
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  if (contentType_ != SortType && tableView_) tableView_->reloadData();
}

// Showing the page again only slides the captions in. A reload needs the stale mark, and one call
// uses it up.
void BookStoreContentController::isRefreshCurrentView() {
  checkTableViewCellToShowTextView(kCaptionSeconds);
  if (!isNeedRefresh_) return;
  requestTagData(true);
  isNeedRefresh_ = false;
}

// ---- Requests ----

void BookStoreContentController::requestTagData(bool firstPage) {
  switch (contentType_) {
    case SortType: return requestSortData(firstPage);
    case RankingType: return requestRankingData(firstPage);
    case OtherType: return requestOtherData(firstPage);
    default: return;
  }
}

void BookStoreContentController::requestSortData(bool firstPage) { sendPaged(firstPage); }
void BookStoreContentController::requestOtherData(bool firstPage) { sendPaged(firstPage); }

// Created on first use, because weakSelf needs a shared pointer to this controller and none exists
// yet while the constructor runs.
PagedJsonRequest& BookStoreContentController::paging() {
  if (paging_) return *paging_;
  auto weak = weakSelf();
  // The request builder copies the type and the category instead of reaching into the controller.
  // The ranking ignores the offset, and only the custom list needs the category.
  paging_ = PagedJsonRequest::forScreen(
      "senior list", weak,
      [type = contentType_, cateId = cateId_](int offset, int) {
        if (type == RankingType) return SeniorListRequest::rankingRequest();
        return type == SortType ? SeniorListRequest::sortRequest(offset)
                                : SeniorListRequest::otherRequest(cateId, offset);
      },
      &BookStoreContentController::firstPageAnswered,
      &BookStoreContentController::nextPageAnswered,
      &BookStoreContentController::requestFailed,
      pageSize());
  return *paging_;
}

void BookStoreContentController::requestRankingData(bool firstPage) {
  // Checked first so that a scroll or refresh during a running request does not start a second
  // one.
  if (isRequesting()) return;
  // The ranking is one page: a later page is never asked.
  if (!firstPage) return;
  paging().requestPage(true, pageSize());
}

void BookStoreContentController::sendPaged(bool firstPage) {
  if (isRequesting()) return;
  // Set only after the check above: a refresh dropped because a later page is still loading must
  // not make that page look like a first one to requestFailed.
  if (firstPage && contentType_ == SortType) isFrist_ = true;
  paging().requestPage(firstPage, pageSize());
}

void BookStoreContentController::firstPageAnswered(Json reply, std::string_view text) {
  // Without a new record the answer would be appended behind the cached or previously loaded items
  // and show them twice.
  resetRecords();
  // Written before parsing and as received, so the cache follows the last answered first page even
  // when no items are found in it.
  writeToCache(text);
  const bool parsed = parseObjectByTag(reply);
  if (tableView_) tableView_->reloadData();
  if (contentType_ == SortType) checkTableViewCellToShowTextView(kCaptionSeconds);
  L::hideStatusView(*view(), L::kErrorViewTag);
  // An answer without items is a valid empty list here, so it gets the empty picture and not the
  // error one.
  if (parsed) L::hideStatusView(*view(), L::kEmptyViewTag);
  else L::showStatusView(*view(), L::kEmptyViewTag, L::kEmptyImage);
  if (contentType_ == SortType) isFrist_ = false;
}

void BookStoreContentController::nextPageAnswered(Json reply) {
  // Both counts must be taken before parsing, which enlarges the record that the table's rows are
  // derived from.
  const std::size_t oldItems = itemCount();
  const long oldRows = tableView_ ? tableView_->numberOfRowsInSection(0) : 0;
  if (parseObjectByTag(reply) && tableView_) {
    // Growing the three-column grid from 10 to 20 items takes it from 4 rows to 7, so rows 4, 5
    // and 6 are inserted. Row 3 held a single tile (10 % 3 = 1) and is reloaded afterwards. With 9
    // old items the last row was full and stays as it is.
    const long newRows = rowsForItems(itemCount());
    std::vector<NSIndexPath> added;
    for (long row = oldRows; row < newRows; ++row) added.push_back(NSIndexPath::indexPathForRow(row, 0));
    // The inserted rows have to match the growth of the data exactly, since a table view compares
    // its row count with the data source when the updates end.
    tableView_->beginUpdates();
    tableView_->insertRowsAtIndexPaths(added, UITableViewRowAnimationNone);
    tableView_->endUpdates();
    // The grid's old last row gains the tiles that fill it.
    if (contentType_ == SortType && oldRows > 0 && oldItems % 3 != 0)
      tableView_->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(oldRows - 1, 0)}, UITableViewRowAnimationNone);
  }
  if (contentType_ == SortType) isFrist_ = false;
}

void BookStoreContentController::requestFailed() {
  L::hideStatusView(*view(), L::kEmptyViewTag);
  if (contentType_ == SortType) {
    // A failed first page leaves the old rows on show, so their captions slide in now; after a
    // failed later page they are left alone.
    if (isFrist_) checkTableViewCellToShowTextView(kCaptionSeconds);
    isFrist_ = false;
  }
  // The error picture is for a bare page only; cached or earlier items stay visible without it.
  if (itemCount() == 0) L::showStatusView(*view(), L::kErrorViewTag, L::kErrorImage);
}
