/*
 * Shows the comics of one category as a paged list on a modal screen. viewDidLoad attaches the
 * table to a PagedJsonRequest and asks for the first page; scrolling asks for the next ones.
 * Answers come back through three handlers: a first page replaces the record manager, a next page
 * adds to it and inserts rows, and a failure shows the error view only when the list is empty. The
 * table methods read their rows straight from the manager, so records and table rows must change
 * together.
 */
#include "catalogue/store/BookStoreSeniorSortOfTwoController.h"

#include <algorithm>

#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/store/SeniorListRequest.h"
#include "catalogue/store/StoreListParts.h"
#include "common/PagedJsonRequest.h"
#include "common/ScreenParts.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "net/HttpRequest.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/UIBGNavigationController.h"
#include "ui/LayoutLoader.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"

namespace L = StoreListParts;

namespace {
constexpr int kPageSize = SeniorListRequest::kSortOfTwoPageSize;
}  // namespace

BookStoreSeniorSortOfTwoController::BookStoreSeniorSortOfTwoController(std::string cateId, std::string cateName)
    : StatisticsViewController("BookStoreSeniorSortOfTwoController"),
      cateId_(std::move(cateId)),
      cateName_(std::move(cateName)),
      manager_(std::make_shared<BookStoreSeniorSortOfTwoItem>()) {
  // Done at construction, ahead of the layout loads this screen makes later.
  ThemeImageView::registerWithLayoutLoader();
}

BookStoreSeniorSortOfTwoController::Ptr BookStoreSeniorSortOfTwoController::initCateId(const std::string& cateId,
                                                                                     const std::string& cateName) {
  return std::make_shared<BookStoreSeniorSortOfTwoController>(cateId, cateName);
}

BookStoreSeniorSortOfTwoController::~BookStoreSeniorSortOfTwoController() = default;

std::weak_ptr<BookStoreSeniorSortOfTwoController> BookStoreSeniorSortOfTwoController::weakSelf() {
  return std::static_pointer_cast<BookStoreSeniorSortOfTwoController>(sharedController());
}

std::map<std::string, LayoutOwner::OutletSetter> BookStoreSeniorSortOfTwoController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["tableView"] = bind(tableView_);
  bindings["backButton"] = bind(backButton_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> BookStoreSeniorSortOfTwoController::actionBindings() {
  return {{"backBtnEvent:", ScreenParts::action(weakSelf(), &BookStoreSeniorSortOfTwoController::backBtnEvent)}};
}

void BookStoreSeniorSortOfTwoController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  // The theme observer and the request callbacks get a weak reference, so neither keeps a closed
  // screen alive.
  auto weak = weakSelf();
  themeObserver_ = ScreenParts::observeTheme(weak, &BookStoreSeniorSortOfTwoController::themeChanged);
  ScreenParts::setListBackButton(*this, backButton_);
  // The list is attached before the first request, so the table is ready when the answer comes.
  paging().attachList(weak.lock(), tableView_, view()->bounds().size.width);
  requestSortOfTwoData(true);
  themeChanged();
}

void BookStoreSeniorSortOfTwoController::themeChanged() {
  ScreenParts::applyListBarTheme(*this, NSLocalizedString(cateName_), backButton_);
  // Separator images and label styles are applied in fillCell, so visible rows take on a new theme
  // only through a reload.
  if (tableView_) tableView_->reloadData();
}

void BookStoreSeniorSortOfTwoController::backBtnEvent() { ScreenParts::closeModalScreen(*this); }

// ---- Requests ----

PagedJsonRequest& BookStoreSeniorSortOfTwoController::paging() {
  // Created on first use and then kept, so that all pages go through the same request object. The
  // page builder runs later and locks the weak reference each time; if the screen has gone, it
  // uses an empty category id instead of touching a destroyed object.
  if (paging_) return *paging_;
  auto weak = weakSelf();
  paging_ = PagedJsonRequest::forScreen(
      "category list", weak,
      [weak](int offset, int) {
        auto self = weak.lock();
        return SeniorListRequest::sortOfTwoRequest(self ? self->cateId_ : std::string(), offset);
      },
      &BookStoreSeniorSortOfTwoController::firstPageAnswered,
      &BookStoreSeniorSortOfTwoController::nextPageAnswered,
      &BookStoreSeniorSortOfTwoController::requestFailed,
      kPageSize);
  return *paging_;
}

void BookStoreSeniorSortOfTwoController::requestSortOfTwoData(bool firstPage) {
  paging().requestPage(firstPage, kPageSize);
}

void BookStoreSeniorSortOfTwoController::firstPageAnswered(const Json& reply) {
  // A new manager drops the old records. Parsing into the existing one, as nextPageAnswered does,
  // would put the refreshed page after the old rows.
  manager_ = std::make_shared<BookStoreSeniorSortOfTwoItem>();
  manager_->parseSortOfTwoObject(reply);
  L::hideStatusView(*view(), L::kErrorViewTag);
  if (tableView_) tableView_->reloadData();
}

void BookStoreSeniorSortOfTwoController::nextPageAnswered(const Json& reply) {
  // The row count is taken from the table before parsing, because the manager's count grows with
  // the parse. With 10 rows shown and 14 records afterwards, rows 10 to 13 are inserted. The table
  // requires the old count plus the inserted rows to equal what numberOfRowsInSection answers at
  // endUpdates.
  const long shown = tableView_ ? tableView_->numberOfRowsInSection(0) : 0;
  manager_->parseSortOfTwoObject(reply);
  const long now = static_cast<long>(manager_->itemArray().size());
  // A page that brought no records leaves the table alone.
  if (tableView_ && now > shown) {
    std::vector<NSIndexPath> added;
    for (long row = shown; row < now; ++row) added.push_back(NSIndexPath::indexPathForRow(row, 0));
    tableView_->beginUpdates();
    tableView_->insertRowsAtIndexPaths(added, UITableViewRowAnimationNone);
    tableView_->endUpdates();
  }
}

void BookStoreSeniorSortOfTwoController::requestFailed() {
  // Rows already loaded stay visible and usable after a failed refresh or next page.
  if (manager_->itemArray().empty()) L::showStatusView(*view(), L::kErrorViewTag, L::kErrorImage);
}

// ---- Rows ----

std::shared_ptr<UITableViewCell> BookStoreSeniorSortOfTwoController::makeCell() {
  std::shared_ptr<UITableViewCell> cell;
  auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
  // This screen's row is the third cell of the layout, hence the check for more than two entries.
  // A plain cell takes its place when that one cannot be loaded.
  if (loaded.ok() && loaded.value().size() > 2) cell = std::dynamic_pointer_cast<UITableViewCell>(loaded.value()[2]);
  if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, "sortOfRowCell");
  cell->setSelectedBackgroundView(Utils::makeCellSelectBgWithHeight(kRowHeight));
  // Records the status label's layout width once, from a new cell that fillCell has not yet
  // widened. fillCell uses it as the base for every row.
  if (statusLabelWidth_ <= 0) {
    if (auto status = cell->viewWithTag(kStatusTag)) statusLabelWidth_ = status->frame().size.width;
  }
  return cell;
}

long BookStoreSeniorSortOfTwoController::numberOfRowsInSection(UITableView&, long) {
  return static_cast<long>(manager_->itemArray().size());
}

CGFloat BookStoreSeniorSortOfTwoController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
  return kRowHeight;
}

std::shared_ptr<UITableViewCell> BookStoreSeniorSortOfTwoController::cellForRowAtIndexPath(
    UITableView& tableView, const NSIndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier("sortOfRowCell");
  if (!cell) cell = makeCell();
  const auto row = static_cast<std::size_t>(indexPath.row);
  // A row outside the list returns the cell without filling it.
  if (row < manager_->itemArray().size()) fillCell(cell, manager_->itemArray()[row]);
  return cell;
}

// Writes every field on each call, including an empty chapter for a finished comic, because a
// reused cell still shows its previous one.
void BookStoreSeniorSortOfTwoController::fillCell(const std::shared_ptr<UITableViewCell>& cell,
                                                  const SortOfTwoItem& item) {
  auto text = [&cell](int tag, const std::string& value) {
    if (auto label = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(tag))) label->setText(value);
  };
  text(kNameTag, item.bookName);
  text(kNickNameTag, item.koluNickName);
  text(kChapterTag, item.isEnd ? "" : item.updataChapter);
  text(kStatusTag, item.isEnd ? kFinishedText : kUpdateText);
  if (auto status = cell->viewWithTag(kStatusTag)) {
    CGRect f = status->frame();
    // Computed from the recorded width, not the current one; adding to the current width would
    // widen the label again each time a finished comic reused the cell.
    f.size.width = statusLabelWidth_ + (item.isEnd ? kFinishedWidening : 0);
    status->setFrame(f);
  }
  if (auto line = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kSeparatorTag)))
    line->setImage(ThemeManager::sharedInstance().imageNamed("tableviewcell_sepline"));
  for (int tag : {kNameTag, kNickNameTag, kChapterTag, kCaptionTag}) L::styleLabel(cell->viewWithTag(tag), false);
  L::loadCover(std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kCoverTag)), item.cover);
}

// Opens the detail page for a row within the list. Without an app, a navigation controller or a
// visible screen nothing opens, but the row is deselected in every case.
void BookStoreSeniorSortOfTwoController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row < manager_->itemArray().size()) {
    const SortOfTwoItem& item = manager_->itemArray()[row];
    auto app = AppDelegate::shared();
    auto nav = app ? app->navController() : nullptr;
    // Presented from the controller now on screen, since this list is itself shown modally above
    // the navigation controller.
    auto visible = nav ? nav->visibleViewController() : nullptr;
    if (visible) {
      visible->presentModalViewController(
          UIBGNavigationController::initWithRootViewController(
              SummaryViewController::initWithBookName(item.bookName, item.bookId)),
          true);
    }
  }
  tableView.deselectRowAtIndexPath(indexPath, true);
}

// ---- Scrolling and pull-to-refresh ----

void BookStoreSeniorSortOfTwoController::scrollViewDidScroll(UIScrollView& scrollView) {
  // The loaded count, the server's total and the network state together decide whether another
  // page is due. The refresh header is told of the scroll either way.
  if (paging().wantsNextPage(scrollView, manager_->itemArray().size(), manager_->total(),
                             AppContext::sharedContext()->isNetAvailable()))
    requestSortOfTwoData(false);
  if (auto header = refreshHeader()) header->notifyScrollViewDidScroll(scrollView);
}
