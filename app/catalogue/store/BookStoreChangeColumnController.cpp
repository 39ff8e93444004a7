/*
 * Supplies the category-specific parts of a store column on top of the loading and table handling
 * in StoreColumnPage. Loading the view shows the cached first page and then asks for a new one;
 * after that, a stale mark set from outside makes isRefreshCurrentView reload. The background
 * hooks choose between the empty and the error picture after an answer or a failure. A tapped item
 * is dispatched with this page as the reader's delegate, and the tap is reported by block type.
 */
#include "catalogue/store/BookStoreChangeColumnController.h"

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "catalogue/store/ColumnManager.h"
#include "catalogue/store/ColumnPageRequest.h"
#include "catalogue/store/StoreItemDispatch.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "graphics/UIColor.h"
#include "net/HttpRequest.h"
#include "services/Analytics.h"

BookStoreChangeColumnController::BookStoreChangeColumnController(std::weak_ptr<BookStoreViewController> parent,
                                                                 const std::string& cateId)
    : StoreColumnPage("BookStoreChangeColumnController", cateId), parentVC_(std::move(parent)) {}

BookStoreChangeColumnController::Ptr BookStoreChangeColumnController::initWithParentVC(
    const std::shared_ptr<BookStoreViewController>& parent, const std::string& cateId) {
  return std::make_shared<BookStoreChangeColumnController>(parent, cateId);
}

// Category "12" gives "changeColumnCateId12", so columns do not share a cache entry. A name is
// always returned, which is why viewDidLoad dereferences it without a test.
std::optional<std::string> BookStoreChangeColumnController::cacheName() const {
  return "changeColumnCateId" + cateId();
}

// Read from the column manager at each call, so the size follows the image type held there at that
// moment.
int BookStoreChangeColumnController::pageSize() const {
  return ColumnPageRequest::pageSizeForImageType(manager()->getImageType());
}

void BookStoreChangeColumnController::viewDidLoad() {
  StoreColumnPage::viewDidLoad();
  setUpTable();
  Data cached;
  if (NSStringAdditions::isCacheExist(*cacheName(), NSStringAdditions::bookStoreCachePath(), cached)) {
    takeFirstPage(std::string(cached.begin(), cached.end()));
  }
  // Asked for even after a cache hit, because the cached page only bridges the wait for the
  // answer.
  requestData(true);
}

void BookStoreChangeColumnController::viewDidAppear(bool animated) {
  StoreColumnPage::viewDidAppear(animated);
  checkTableViewCellToShowTextView(kCaptionSeconds);
}

// The captions slide in on each call, the reload needs the mark. The mark is cleared once the
// request has been asked for, not when it is answered, so a failed reload is not repeated on the
// next show unless the page is marked again.
void BookStoreChangeColumnController::isRefreshCurrentView() {
  checkTableViewCellToShowTextView(kCaptionSeconds);
  if (!isNeedRefresh_) return;
  requestData(true);
  isNeedRefresh_ = false;
}

void BookStoreChangeColumnController::themeChanged() {
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  if (tableView()) tableView()->reloadData();
  // The reload built the rows afresh with their caption bars (and the
  // banner's page dots) tucked away; a theme change keeps what was shown,
  // so they are put back at once.
  checkTableViewCellToShowTextView(0);
}

// An answer has arrived, so the error picture of an earlier failure goes first. A parsed page then
// shows no picture, and an unparsed one shows the empty picture only if the column list had been
// loaded.
void BookStoreChangeColumnController::backgroundsAfterRefresh(bool parsed) {
  hideBackground(StoreErrorBackgroundTag);
  if (parsed) {
    hideBackground(StoreEmptyBackgroundTag);
  } else if (!ColumnManager::sharedManager()->isRequestSuccess()) {
    // Nothing under the default category while the column list never came:
    // the column's own category is unknown, so this is a failure, not an
    // empty column.
    hideBackground(StoreEmptyBackgroundTag);
    showBackground(StoreErrorBackgroundTag, "data_loading_error");
    Utils::notifyNetworkConnectFailed();
  } else {
    showBackground(StoreEmptyBackgroundTag, "empty_data_prompt");
  }
}

// Taken down before the failure is handled, so that the error picture never lies over the empty
// one.
void BookStoreChangeColumnController::backgroundsBeforeFailure() { hideBackground(StoreEmptyBackgroundTag); }

void BookStoreChangeColumnController::backgroundsAfterFailure() {
  // A page that already has content, for example from the cache, keeps it and gets no error
  // picture.
  if (!hasContent()) showBackground(StoreErrorBackgroundTag, "data_loading_error");
}

void BookStoreChangeColumnController::itemEventByPos(const PageData& item) {
  StoreItemDispatch::Options options;
  // The shared pointer is cast down to this class first, since the delegate interface is reached
  // from here and not from the general controller type.
  options.readerDelegate = std::static_pointer_cast<CartoonViewCtlDelegate>(
      std::static_pointer_cast<BookStoreChangeColumnController>(sharedController()));
  StoreItemDispatch::itemEventByPos(item, options);
}

void BookStoreChangeColumnController::afterItemTap(int blockType) {
  // Type 1 is logged under the first label and any other value under the second, while the
  // statistics request below gets the number unchanged.
  Analytics::sharedInstance().event("Click_Comic_Block", blockType == 1 ? "横图" : "竖图");
  sendClickBlockStatisticsWithType(blockType);
}

void BookStoreChangeColumnController::sendClickBlockStatisticsWithType(int type) {
  auto request = HttpRequest::requestWithURL("http://" + NSBundle::mainBundle().buildSetting("KLStatisticsHost") +
                                             "/index.php/phclient/setPhclientBlock");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  Utils::addDefalutPostDataRequest(*request);
  // A tile tapped in category "12" sends block_id=2 and cat_id=12 beside the default fields.
  request->addPostValue("block_id", std::to_string(type));
  request->addPostValue("cat_id", cateId());
  // The answer and any failure are ignored; the HTTP client keeps the
  // request while it runs.
  request->startAsynchronous();
}
