/*
 * Runs a paged keyword search and keeps its table in step with the answers. Scrolling or a refresh
 * asks the paging object for a page, and the reply ends in firstPageAnswered, nextPageAnswered or
 * requestFailed. Those three change the shared state: the parsed items in manager_, the row count
 * the table is told, and the two background pictures. rowCount_ is held apart from the item array
 * because inserted rows must be announced at the moment the count changes.
 */
#include "catalogue/search/PlazaSearchResultController.h"

#include <algorithm>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "catalogue/search/SearchResultRequest.h"
#include "common/PagedJsonRequest.h"
#include "common/ScreenParts.h"
#include "common/ThemeImageView.h"
#include "foundation/NSBundle.h"
#include "net/HttpRequest.h"
#include "shell/AppContext.h"
#include "widgets/BottomStatusBar.h"

// An empty result is there from the start, so table and scroll callbacks can read manager_ before
// the first reply.
PlazaSearchResultController::PlazaSearchResultController(std::string nibName, std::string searchResultStr)
    : StatisticsViewController(std::move(nibName)),
      searchResultStr_(std::move(searchResultStr)),
      manager_(std::make_shared<SearchResult>()) {
  ThemeImageView::registerWithLayoutLoader();
}

PlazaSearchResultController::Ptr PlazaSearchResultController::initWithNibName(const std::string& nibName,
                                                                             const std::string& searchResultStr) {
  return std::make_shared<PlazaSearchResultController>(nibName, searchResultStr);
}

PlazaSearchResultController::~PlazaSearchResultController() = default;

std::weak_ptr<PlazaSearchResultController> PlazaSearchResultController::weakSelf() {
  return std::static_pointer_cast<PlazaSearchResultController>(sharedController());
}

// Starts from the base class's bindings, so its outlets stay connected beside the two added here.
std::map<std::string, LayoutOwner::OutletSetter> PlazaSearchResultController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["tableView"] = bind(tableView_);
  bindings["backBtn"] = bind(backBtn_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> PlazaSearchResultController::actionBindings() {
  return {{"backBtnEvent:", ScreenParts::action(weakSelf(), &PlazaSearchResultController::backBtnEvent)}};
}

void PlazaSearchResultController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakSelf();
  themeObserver_ = ScreenParts::observeTheme(weak, &PlazaSearchResultController::setThemeInfo);
  ScreenParts::setListBackButton(*this, backBtn_);
  // The list is attached before the first page is asked for, so the paging object knows its table
  // when the answer comes.
  paging().attachList(weak.lock(), tableView_, view()->bounds().size.width);
  requestSearchResultData(true);
  setThemeInfo();
}

void PlazaSearchResultController::setThemeInfo() {
  ScreenParts::applyListBarTheme(*this, NSLocalizedString("SearchResult"), backBtn_);
  // Cells take their colours when they are filled, so a theme change shows in the rows only after
  // a reload.
  if (tableView_) tableView_->reloadData();
}

void PlazaSearchResultController::backBtnEvent() {
  if (searchResultDelegate_) searchResultDelegate_();
  ScreenParts::closeModalScreen(*this);
}

// ---- Requests ----

PagedJsonRequest& PlazaSearchResultController::paging() {
  // Built on first use and kept, so first pages, next pages and scroll checks share one paging
  // state.
  if (paging_) return *paging_;
  auto weak = weakSelf();
  paging_ = PagedJsonRequest::forScreen(
      "search", weak,
      [weak](int offset, int) {
        // The controller is held weakly and may be gone when a request is made; the keyword is
        // then empty. The second argument is ignored because the page size is fixed.
        auto self = weak.lock();
        return SearchResultRequest::requestWithKeyword(self ? self->searchResultStr_ : std::string(), offset);
      },
      &PlazaSearchResultController::firstPageAnswered,
      &PlazaSearchResultController::nextPageAnswered,
      &PlazaSearchResultController::requestFailed,
      SearchResultRequest::kPageSize);
  return *paging_;
}

void PlazaSearchResultController::requestSearchResultData(bool firstPage) {
  paging().requestPage(firstPage, SearchResultRequest::kPageSize);
}

void PlazaSearchResultController::firstPageAnswered(const Json& reply) {
  // A fresh result replaces the old one before parsing, so a refresh does not add the first page
  // to rows already loaded.
  manager_ = std::make_shared<SearchResult>();
  rowCount_ = 0;
  const bool found = manager_->parseSearchResultObject(reply);
  removeBackground(kErrorBackgroundTag);
  if (found) {
    removeBackground(kNotFoundBackgroundTag);
    rowCount_ = static_cast<int>(manager_->itemArray().size());
    if (tableView_) tableView_->reloadData();
    return;
  }
  // The rows of an earlier result go with it.
  if (tableView_) tableView_->reloadData();
  // The reply's own "code" text is preferred for the notice; the localized wording stands in when
  // it is absent or empty.
  std::string text = NSDictionaryAdditions::stringValueForKey(reply, "code", "");
  if (text.empty()) text = NSLocalizedString("SearchNull");
  BottomStatusBar::shared()->showError(text, kNoticeSeconds);
  showBackground(kNotFoundBackgroundTag, "seach_results_empty");
}

// Parses into the same result and finds the new rows by comparing sizes: with 10 rows shown and 17
// items afterwards, rows 10 to 16 are inserted. A page that adds nothing leaves the table alone.
void PlazaSearchResultController::nextPageAnswered(const Json& reply) {
  const int shown = rowCount_;
  manager_->parseSearchResultObject(reply);
  const int now = static_cast<int>(manager_->itemArray().size());
  if (tableView_ && now > shown) {
    std::vector<NSIndexPath> added;
    for (int row = shown; row < now; ++row) added.push_back(NSIndexPath::indexPathForRow(row, 0));
    // Set before the update block ends, because the table then expects the old count plus the
    // inserted rows to equal the reported count.
    rowCount_ = now;
    tableView_->beginUpdates();
    tableView_->insertRowsAtIndexPaths(added, UITableViewRowAnimationFade);
    tableView_->endUpdates();
  }
  rowCount_ = now;
}

// The error picture appears only when there is nothing to show; a failed later page leaves the
// loaded rows in view.
void PlazaSearchResultController::requestFailed() {
  removeBackground(kNotFoundBackgroundTag);
  if (manager_->itemArray().empty()) showBackground(kErrorBackgroundTag, "data_loading_error");
}

// ---- Backgrounds ----

void PlazaSearchResultController::showBackground(int tag, const std::string& imageName) {
  if (!tableView_) return;
  removeBackground(tag);
  auto background = ThemeImageView::initWithNamed(imageName);
  if (!background) return;
  background->setTag(tag);
  const CGRect b = view()->bounds();
  background->setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
  tableView_->addSubview(background);
}

// Removes matches one by one, since viewWithTag returns a single view. That search can also return
// the table itself, which must end the loop and not be removed.
void PlazaSearchResultController::removeBackground(int tag) {
  if (!tableView_) return;
  for (;;) {
    auto found = tableView_->viewWithTag(tag);
    if (!found || found == tableView_) return;
    found->removeFromSuperview();
  }
}

// ---- Scrolling and pull-to-refresh ----

void PlazaSearchResultController::scrollViewDidScroll(UIScrollView& scrollView) {
  if (paging().wantsNextPage(scrollView, manager_->itemArray().size(), manager_->totalCount(),
                             AppContext::sharedContext()->isNetAvailable()))
    requestSearchResultData(false);
  // The refresh header hears of each scroll, whether or not a page was requested.
  if (auto header = refreshHeader()) header->notifyScrollViewDidScroll(scrollView);
}
