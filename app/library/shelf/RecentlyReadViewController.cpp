// The Recently Read page: loading, the history requests and their answers,
// the refresh timer, the empty picture and edit mode. Rows, continue
// reading and deletion are in RecentlyReadRows.cpp.

#include "library/shelf/RecentlyReadViewController.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeManager.h"
#include "common/UIViewController+DataRequesting.h"
#include "common/Utils.h"
#include "foundation/DelayedPerform.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "library/shelf/BookshelfViewController.h"
#include "library/shelf/ReadingRecord.h"
#include "net/HttpRequest.h"
#include "shell/AppContext.h"
#include "ui/LayoutLoader.h"
#include "widgets/BottomStatusBar.h"

namespace {

// One path segment of a request URL, escaped on its own.
std::string recentSegment(const std::string& text) { return NSURL::percentEscape(text, "/?#[]@!$&'()*+,;=:%"); }

// A static array lets lists() return a reference even when there is no list; a local one would be
// gone on return.
const Json& emptyList() {
  static const Json empty = Json::array();
  return empty;
}

}  // namespace

RecentlyReadViewController::Ptr RecentlyReadViewController::initWithParentVC(
    const std::shared_ptr<BookshelfViewController>& parent) {
  auto page = std::make_shared<RecentlyReadViewController>();
  page->parentVC_ = parent;
  return page;
}

RecentlyReadViewController::RecentlyReadViewController() : StatisticsViewController("RecentlyReadViewController") {}

// Stops whatever could still call into the page: the waiting refresh, the running history request
// and the table, which may outlive the page if someone else holds it.
RecentlyReadViewController::~RecentlyReadViewController() {
  DelayedPerform::cancelPreviousPerformRequests(this);
  if (historyDataReq_) historyDataReq_->clearDelegatesAndCancel();
  if (tableView_) {
    tableView_->setDelegate({});
    tableView_->setDataSource({});
  }
}

// Blocks that outlive a call capture this pointer and lock it when they run. A strong one would
// keep the page alive as long as the block, for example in a running request.
std::weak_ptr<RecentlyReadViewController> RecentlyReadViewController::weakSelf() {
  return std::static_pointer_cast<RecentlyReadViewController>(sharedController());
}

// The layout may supply both views. viewDidLoad creates a table when it does not, but there is no
// such substitute for the picture, hence the null checks wherever it is used.
std::map<std::string, LayoutOwner::OutletSetter> RecentlyReadViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["tableView"] = bind(tableView_);
  bindings["emptyHintImgVw"] = bind(emptyHintImgVw_);
  return bindings;
}

// ---------------------------------------------------------------- loading

void RecentlyReadViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakSelf();
  auto& center = NSNotificationCenter::defaultCenter();
  themeObserver_ = center.addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) {
      self->setThemeInfo();
      if (self->tableView_) self->tableView_->reloadData();
    }
  });
  isInEditing_ = false;
  if (!tableView_) {
    tableView_ = UITableView::create(view()->bounds());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(tableView_);
  }
  tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
  tableView_->setBackgroundColor(UIColor::clearColor());
  auto self = weak.lock();
  if (!refreshHeader()) {
    const CGRect b = tableView_->bounds();
    // The header lies directly above the content: with a table 400 high its frame starts at -400,
    // so it comes into view when the list is pulled down.
    auto header = RefreshTableHeaderView::create(CGRectMake(0, -b.size.height, view()->bounds().size.width,
                                                            b.size.height));
    header->setDelegate(std::static_pointer_cast<RefreshTableHeaderDelegate>(self));
    header->setTag(RefreshTableHeaderViewTag);
    tableView_->addSubview(header);
  }
  // The height is measured on a sample cell, before the data source is attached and rows are asked
  // for; if the layout yields no cell, the earlier height stays.
  if (auto cell = makeCell()) cellHeight_ = cell->frame().size.height;
  tableView_->setRowHeight(cellHeight_);
  tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  tableView_->setEditing(false);
  // The first load comes after the table, header and data source are in place, because the request
  // changes the header's state and its answer inserts rows.
  requestRecentlyReadData(true);
  viewRefreshObserver_ = center.addObserver(NotifyViewRefresh, [weak](const NSNotification&) {
    auto self = weak.lock();
    // Without a login the request would fetch nothing and merely restart the refresh timer, so the
    // notice is ignored.
    if (self && !LoginState::userID().empty()) self->requestRecentlyReadData(true);
  });
  setThemeInfo();
}

void RecentlyReadViewController::setThemeInfo() {
  // Uses the name of the picture last shown, so a theme change replaces it with the same picture
  // from the new theme.
  if (emptyHintImgVw_) emptyHintImgVw_->setImage(ThemeManager::sharedInstance().imageNamed(emptyHintImageName_));
  if (auto image = Utils::backgroundImage()) view()->setBackgroundColor(UIColor::colorWithPatternImage(image));
}

void RecentlyReadViewController::viewDidAppear(bool animated) {
  StatisticsViewController::viewDidAppear(animated);
  // Each appearance starts the waiting time afresh.
  startSyncDataRequest();
}

RefreshTableHeaderView::Ptr RecentlyReadViewController::refreshHeader() const {
  return tableView_ ? RefreshTableHeaderView::attachedTo(*tableView_) : nullptr;
}

// Read access to the entries. A missing "lists", or one that is not an array, reads as an empty
// history, so callers can take the size without checks.
const Json& RecentlyReadViewController::lists() const {
  auto found = jsonObj_.find("lists");
  return found != jsonObj_.end() && found->is_array() ? *found : emptyList();
}

// Write access: puts the object and its array in place first if they are missing. The reference is
// good until jsonObj_ is replaced, as a refresh does.
Json& RecentlyReadViewController::mutableLists() {
  if (!jsonObj_.is_object()) jsonObj_ = Json::object();
  auto& list = jsonObj_["lists"];
  if (!list.is_array()) list = Json::array();
  return list;
}

// ---------------------------------------------------------------- channel

void RecentlyReadViewController::performRefreshContent() { requestRecentlyReadData(true); }

void RecentlyReadViewController::chechAndRefreshWhenEmpty() {
  if (isRecentlyReadEmpty()) requestRecentlyReadData(true);
}

bool RecentlyReadViewController::isRecentlyReadEmpty() const { return lists().empty(); }

void RecentlyReadViewController::setScrollToTop(bool on) {
  if (tableView_) tableView_->setScrollsToTop(on);
}

void RecentlyReadViewController::askChannelForEditButton() {
  if (auto parent = parentVC()) parent->determineAndSetEditBtnVisible();
}

void RecentlyReadViewController::beginEditingMode() {
  isInEditing_ = true;
  // A reload would pull the rows from under the user's finger: the refresh
  // waits until editing ends.
  cancelSyncDataRequest();
  if (!tableView_) return;
  tableView_->setEditing(true, true);
  // The reload makes fillCell hide the continue buttons of the visible rows.
  tableView_->reloadData();
}

void RecentlyReadViewController::cancelEditingMode() {
  // Must be cleared before startSyncDataRequest below, which returns without a timer while it is
  // set.
  isInEditing_ = false;
  if (tableView_) {
    tableView_->setEditing(false, true);
    tableView_->reloadData();
  }
  startSyncDataRequest();
}

// ---------------------------------------------------------------- refresh timer

void RecentlyReadViewController::startSyncDataRequest() {
  // Removing the waiting refresh first means that there is at most one, however often this is
  // called.
  cancelSyncDataRequest();
  if (isInEditing_) return;
  auto weak = weakSelf();
  // Fires once. The rhythm goes on because the end of a request, good or failed, calls
  // startSyncDataRequest again; if a request is running when the timer fires, its end does so.
  DelayedPerform::perform(this, kRefreshPerformName, kRefreshInterval, [weak] {
    if (auto self = weak.lock()) self->performRefreshContent();
  });
}

void RecentlyReadViewController::cancelSyncDataRequest() { DelayedPerform::cancelPreviousPerformRequests(this); }

// ---------------------------------------------------------------- history requests

void RecentlyReadViewController::requestRecentlyReadData(bool fromFirstPage) {
  if (isRequesting_) return;
  const std::string uid = LoginState::userID();
  if (uid.empty()) {
    // Nobody to ask for: the refresh keeps its rhythm for a later login.
    if (auto header = refreshHeader(); header && tableView_ && header->state() == RefreshTableHeaderView::Loading)
      header->notifyDataSourceDidFinishedLoading(*tableView_);
    startSyncDataRequest();
    return;
  }
  isRequesting_ = true;
  isRefresh_ = fromFirstPage;
  hideEmptyHintImgVwAnimated();
  int pageIndex = 0;
  if (fromFirstPage) {
    if (auto header = refreshHeader(); header && tableView_) header->becomeRefreshState(*tableView_);
  } else {
    // The list is complete, for example 45 entries of a total of 45. The flag set above has to be
    // cleared again, or later requests would be refused.
    if (static_cast<long>(lists().size()) >= totalItemsCount_) {
      isRequesting_ = false;
      return;
    }
    UIViewControllerDataRequesting::displayBannerInTableViewFooter(sharedController(), tableView_);
    // pageOffset_ is the number of the last page asked for, from 0. After page 1 this gives 2, and
    // the request starts at entry 2 * kPageSize.
    pageIndex = pageOffset_ + 1;
  }
  pageOffset_ = pageIndex;
  // A request can still be running here when deleteAnswered has cleared the flag; cancelling it
  // keeps its outdated answer from being mixed into the new list.
  if (historyDataReq_) historyDataReq_->clearDelegatesAndCancel();

  // The path holds the user, the page size, the index of the first entry, the device id and the
  // source tag. Each text is escaped on its own, so a slash inside an id cannot add a segment.
  const std::string url = "http://" + NSBundle::mainBundle().buildSetting("KLApiHost") + "/data_api/my/history/" +
                          recentSegment(uid) + "/" + std::to_string(kPageSize) + "/" +
                          std::to_string(pageIndex * kPageSize) + "/" + recentSegment(Utils::getIphoneUDID()) + "/" +
                          recentSegment(PostSourceTag);
  auto request = HttpRequest::requestWithURL(url);
  RequestFailureLog::nameRequest(*request, "reading history");
  Utils::addCommonHeaderWithRequest(*request);
  auto weak = weakSelf();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) self->historyAnswered(*done);
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (auto self = weak.lock()) self->historyFailed();
  });
  historyDataReq_ = request;
  request->startAsynchronous();
}

// Takes in a page: a refresh replaces the list, a further page is appended. List and table are
// changed in step, and parseRecentlyReadDataWithOrgSize inserts the new rows.
void RecentlyReadViewController::historyAnswered(const HttpRequest& done) {
  const Data& body = done.responseData();
  Json answer = JsonReading::parse(body.begin(), body.end());
  const bool isObject = answer.is_object();
  if (!isObject || !NSDictionaryAdditions::arrayValueForKey(answer, "lists")) {
    // A reply that holds no history is a failed request, not an empty
    // history: the user sees the error picture and the network notice.
    RequestFailureLog::unusable(done, "the reply is not a history list");
    return historyFailed();
  }
  historyDataReq_.reset();
  // Ends the progress notice that the reload after a changed total put up.
  if (isNeedDismissBar_) {
    BottomStatusBar::shared()->dismiss();
    isNeedDismissBar_ = false;
  }
  long earlier = 0;
  long added = 0;
  if (isRefresh_) {
    const Json* list = isObject ? NSDictionaryAdditions::arrayValueForKey(answer, "lists") : nullptr;
    if (list) {
      const long old = static_cast<long>(lists().size());
      // The old rows leave the table while the list is empty, and the new ones are inserted later.
      // With 30 old and 20 new entries the table goes from 30 to 0 to 20 and agrees with the list
      // at both steps.
      mutableLists() = Json::array();
      if (old > 0 && tableView_) {
        std::vector<NSIndexPath> rows;
        for (long r = 0; r < old; ++r) rows.push_back(NSIndexPath{0, r});
        tableView_->deleteRowsAtIndexPaths(rows, UITableViewRowAnimationAutomatic);
      }
      // Counted before the move below, since the pointer leads into the answer that is about to be
      // moved away.
      added = static_cast<long>(list->size());
      jsonObj_ = std::move(answer);  // the list is read once and kept, never copied
    }
    if (auto header = refreshHeader(); header && tableView_) header->notifyDataSourceDidFinishedLoading(*tableView_);
  } else {
    const int total = isObject ? NSDictionaryAdditions::intValueForKey(answer, "total", 0) : 0;
    // Pages are cut by position, so a changed total, say 46 after 45, means that entries may have
    // shifted and appending could repeat or skip some.
    if (total != totalItemsCount_) {
      // The history changed since the first page: everything again.
      UIViewControllerDataRequesting::hideBanner(sharedController());
      // The new request would be turned away while this flag is set.
      isRequesting_ = false;
      requestRecentlyReadData(true);
      BottomStatusBar::shared()->showProgress(NSLocalizedString("UpdateRecentlyRead"));
      // Tells the next answer or failure to take the notice down.
      isNeedDismissBar_ = true;
      return;
    }
    earlier = static_cast<long>(lists().size());
    if (auto more = answer.find("lists"); more != answer.end() && more->is_array()) {
      auto& list = mutableLists();
      for (auto& entry : *more) list.push_back(std::move(entry));
      // Moving the entries out leaves the array's length as it was, so the count is still right
      // here.
      added = static_cast<long>(more->size());
    }
    UIViewControllerDataRequesting::hideBanner(sharedController());
  }
  // Runs while isRequesting_ is still set, so scrolling caused by the inserted rows cannot start
  // the next page in between.
  parseRecentlyReadDataWithOrgSize(earlier, added);
  isRequesting_ = false;
  startSyncDataRequest();
}

// Brings the table, the total and the picture in line with the list. With 20 earlier entries and 5
// added ones it inserts rows 20 to 24; after a refresh the earlier count is 0.
void RecentlyReadViewController::parseRecentlyReadDataWithOrgSize(long earlier, long added) {
  if (added > 0) {
    hideEmptyHintImgVwAnimated();
    // After a further page jsonObj_ still holds the first page's total, which historyAnswered has
    // just found equal to the new one.
    totalItemsCount_ = NSDictionaryAdditions::intValueForKey(jsonObj_, "total", 0);
    if (tableView_) {
      std::vector<NSIndexPath> rows;
      for (long r = earlier; r < earlier + added; ++r) rows.push_back(NSIndexPath{0, r});
      tableView_->insertRowsAtIndexPaths(rows, UITableViewRowAnimationAutomatic);
    }
  } else if (lists().empty()) {
    showEmptyHint("recently_read_empty_img");
  }
  askChannelForEditButton();
}

// Ends a request that failed or brought no usable list. Entries already loaded stay on screen; the
// error picture appears only over an empty list.
void RecentlyReadViewController::historyFailed() {
  historyDataReq_.reset();
  if (isNeedDismissBar_) {
    BottomStatusBar::shared()->dismiss();
    isNeedDismissBar_ = false;
  }
  if (lists().empty()) showEmptyHint("data_loading_error");
  if (isRefresh_) {
    if (auto header = refreshHeader(); header && tableView_) header->notifyDataSourceDidFinishedLoading(*tableView_);
  } else {
    // Steps back so that the next attempt asks for the same page: when page 2 fails, 1 is stored
    // and the next request takes 2 again.
    pageOffset_ = std::max(0, pageOffset_ - 1);
    UIViewControllerDataRequesting::hideBanner(sharedController());
  }
  isRequesting_ = false;
  askChannelForEditButton();
  Utils::notifyNetworkConnectFailed();
  startSyncDataRequest();
}

// ---------------------------------------------------------------- empty picture

void RecentlyReadViewController::showEmptyHint(const std::string& imageName) {
  if (!emptyHintImgVw_) return;
  // Kept for setThemeInfo, which loads the picture again when the theme changes.
  emptyHintImageName_ = imageName;
  emptyHintImgVw_->setImage(ThemeManager::sharedInstance().imageNamed(imageName));
  emptyHintImgVw_->setHidden(false);
  emptyHintImgVw_->setAlpha(0);
  // The animation block shares ownership of the view, so it does not depend on the page.
  auto hint = emptyHintImgVw_;
  UIView::animateWithDuration(kFadeSeconds, [hint] { hint->setAlpha(1); }, nullptr);
}

void RecentlyReadViewController::hideEmptyHintImgVwAnimated() {
  // Hiding lowers the alpha to 0 and leaves the hidden flag alone, so both are checked; otherwise
  // setting the alpha to 1 below would make an invisible picture flash.
  if (!emptyHintImgVw_ || emptyHintImgVw_->isHidden() || emptyHintImgVw_->alpha() == 0) return;
  emptyHintImgVw_->setAlpha(1);
  auto hint = emptyHintImgVw_;
  UIView::animateWithDuration(kFadeSeconds, [hint] { hint->setAlpha(0); }, nullptr);
}

// ---------------------------------------------------------------- scrolling and the header

void RecentlyReadViewController::scrollViewDidScroll(UIScrollView& scrollView) {
  const double tableHeight = scrollView.bounds().size.height;
  const double contentHeight = scrollView.contentSize().height;
  auto context = AppContext::sharedContext();
  // Loads ahead of the end. With a table 400 high and content of 1000, the next page is asked for
  // once the offset passes 500, when less than 100 is left below the visible part. A list that
  // fits the table asks for nothing.
  if (!isRequesting_ && contentHeight > tableHeight &&
      contentHeight - scrollView.contentOffset().y < 1.25 * tableHeight && context && context->isNetAvailable()) {
    requestRecentlyReadData(false);
  }
  if (auto header = refreshHeader()) header->notifyScrollViewDidScroll(scrollView);
}

void RecentlyReadViewController::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
  if (auto header = refreshHeader()) header->notifyScrollViewDidEndDragging(scrollView);
}

void RecentlyReadViewController::refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) {
  requestRecentlyReadData(true);
}

bool RecentlyReadViewController::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) {
  // Covers requests started by the timer or by scrolling as well as those from a pull, because
  // they share the one flag.
  return isRequesting_;
}
