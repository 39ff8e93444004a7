/*
 * Fills a two-section table from paged replies and reacts to scrolling and taps. requestData goes
 * through paging(), whose outcome arrives in refreshAnswered, nextPageAnswered or requestFailed. A
 * refresh replaces manager_, while a next page is parsed into the existing one. The table reads
 * sliderItems_ and rowCount_, which are derived from manager_, so they must be brought up to date
 * before the table is told to reload or insert.
 */
#include "catalogue/store/StoreColumnPage.h"

#include <algorithm>

#include "catalogue/store/BookStoreCustomPreviewView.h"
#include "catalogue/store/BookStoreSliderView.h"
#include "catalogue/store/BookStoreVerticalPreviewView.h"
#include "catalogue/store/ColumnManager.h"
#include "catalogue/store/ColumnPageRequest.h"
#include "catalogue/store/StoreListParts.h"
#include "common/PagedJsonRequest.h"
#include "common/ScreenParts.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/JsonReading.h"
#include "net/HttpRequest.h"
#include "shell/AppContext.h"
#include "ui/UIScreen.h"

namespace {
constexpr char kSliderCell[] = "sliderCell";
constexpr char kTileCell[] = "customCell";
constexpr double kColumnCaptionSeconds = 1.0;
constexpr double kScrollCaptionSeconds = 0.5;
}  // namespace

// manager_ starts as an empty item rather than null, so the methods that dereference it work
// before the first reply has come.
StoreColumnPage::StoreColumnPage(std::string nibName, std::string cateId)
    : StatisticsViewController(std::move(nibName)),
      cateId_(std::move(cateId)),
      manager_(std::make_shared<CustomColumnItem>()) {
  ThemeImageView::registerWithLayoutLoader();
}

StoreColumnPage::~StoreColumnPage() = default;

// Callbacks get this weak pointer because the page owns paging_: a strong one stored in there
// would keep the page alive for good.
std::weak_ptr<StoreColumnPage> StoreColumnPage::weakPage() {
  return std::static_pointer_cast<StoreColumnPage>(sharedController());
}

std::map<std::string, LayoutOwner::OutletSetter> StoreColumnPage::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["tableView"] = bind(tableView_);
  return bindings;
}

// Rounds up so that a partly filled row counts. Seven items give (7 + 1) / 2 = 4 rows for layout
// type 1 and (7 + 2) / 3 = 3 rows otherwise; no items give 0.
int StoreColumnPage::rowsFor(std::size_t items, int imageType) {
  const std::size_t perRow = imageType == 1 ? 2 : 3;
  return static_cast<int>((items + perRow - 1) / perRow);
}

// Needs the loaded view, whose width is passed on, and the bound tableView_. The observer token is
// kept in a member so that it lives as long as the page.
void StoreColumnPage::setUpTable() {
  auto weak = weakPage();
  themeObserver_ = ScreenParts::observeTheme(weak, &StoreColumnPage::themeChanged);
  paging().attachList(weak.lock(), tableView_, view()->bounds().size.width);
}

bool StoreColumnPage::hasContent() const {
  return !manager_->chapterDataArray().empty() || !manager_->pageDataArray().empty() || !sliderItems_.empty();
}

bool StoreColumnPage::takeFirstPage(const std::string& reply) {
  return takeFirstPageObject(JsonReading::parse(reply));
}

// The new item is installed before parsing, so old tiles never mix with new ones. The former
// content is therefore gone even when the parse answers false, and the banner and row count follow
// whatever the new item holds.
bool StoreColumnPage::takeFirstPageObject(const Json& reply) {
  manager_ = std::make_shared<CustomColumnItem>();
  const bool parsed = manager_->parseCustomColumnObject(reply);
  sliderItems_ = manager_->chapterDataArray();
  rowCount_ = rowsFor(manager_->pageDataArray().size(), manager_->getImageType());
  return parsed;
}

// ---- Requests ----

PagedJsonRequest& StoreColumnPage::paging() {
  // Created on first use and not in the constructor, because weakPage() needs the shared owner
  // that exists only once construction is over.
  if (paging_) return *paging_;
  auto weak = weakPage();
  paging_ = PagedJsonRequest::forScreen(
      "column page", weak,
      [weak](int offset, int size) {
        // cateId_ is read when a request is built, so setCateId takes effect from the next request
        // on. Mind the order: this callback receives offset before size, while requestWithCateId
        // takes size before offset.
        auto self = weak.lock();
        return ColumnPageRequest::requestWithCateId(self ? self->cateId_ : std::string(), size, offset);
      },
      &StoreColumnPage::refreshAnswered, &StoreColumnPage::nextPageAnswered, &StoreColumnPage::requestFailed);
  return *paging_;
}

void StoreColumnPage::requestData(bool refresh) {
  // One request at a time: a call made while another runs is dropped, even a refresh during a
  // next-page load. The check precedes the change to isFrist_, so a dropped call leaves the
  // running request's caption handling alone.
  if (isRequesting()) return;
  if (refresh) isFrist_ = true;
  paging().requestPage(refresh, pageSize());
}

void StoreColumnPage::cancelRequest() {
  // Tests the member instead of calling paging(), which would create the pager just to cancel
  // nothing.
  if (paging_) paging_->cancel();
}

// The order matters: the content is replaced before reloadData reads it, and the captions come
// after the reload because they work on visible cells. backgroundsAfterRefresh still sees the old
// value of isFrist_, which is cleared last.
void StoreColumnPage::refreshAnswered(Json reply, std::string_view text) {
  if (auto name = cacheName()) StoreListParts::writeCache(*name, text);
  const bool parsed = takeFirstPageObject(reply);
  if (tableView_) tableView_->reloadData();
  if (isFrist_) checkTableViewCellToShowTextView(kColumnCaptionSeconds);
  backgroundsAfterRefresh(parsed);
  isFrist_ = false;
}

void StoreColumnPage::nextPageAnswered(Json reply) {
  // Both old counts are taken before the parse, since it changes the same manager_ they are
  // compared with. The row count comes from the table itself, as the insertion must start after
  // the rows it already has.
  const std::size_t oldItems = manager_->pageDataArray().size();
  const long oldRows = tableView_ ? tableView_->numberOfRowsInSection(1) : 0;
  if (manager_->parseCustomColumnObject(reply) && tableView_) {
    const int imageType = manager_->getImageType();
    // With three tiles a row, going from 10 to 22 items takes the table from 4 rows to 8: rows 4
    // to 7 are inserted and, as 10 % 3 is 1, row 3 is redrawn with its two missing tiles.
    const int newRows = rowsFor(manager_->pageDataArray().size(), imageType);
    std::vector<NSIndexPath> added;
    for (long row = oldRows; row < newRows; ++row) added.push_back(NSIndexPath::indexPathForRow(row, 1));
    // Set before the update block, because numberOfRowsInSection answers from rowCount_ and has to
    // agree with the rows being inserted.
    rowCount_ = newRows;
    tableView_->beginUpdates();
    tableView_->insertRowsAtIndexPaths(added, UITableViewRowAnimationFade);
    tableView_->endUpdates();
    // The old last row gains the tiles that fill it.
    const std::size_t perRow = imageType == 1 ? 2 : 3;
    if (oldRows > 0 && oldItems % perRow != 0)
      tableView_->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(oldRows - 1, 1)}, UITableViewRowAnimationNone);
  }
  isFrist_ = false;
}

// The two hooks bracket the caption step. Unlike backgroundsAfterRefresh, backgroundsAfterFailure
// runs with isFrist_ already false, so a subclass can't use it there to recognise a first load.
void StoreColumnPage::requestFailed() {
  backgroundsBeforeFailure();
  if (isFrist_) checkTableViewCellToShowTextView(kColumnCaptionSeconds);
  isFrist_ = false;
  backgroundsAfterFailure();
}

// ---- Backgrounds ----

void StoreColumnPage::showBackground(int tag, const std::string& imageName) {
  StoreListParts::showStatusView(*view(), tag, imageName);
}

void StoreColumnPage::hideBackground(int tag) {
  // Asking for view() would load it in a controller that has none yet, and an unloaded view has no
  // background to remove.
  if (isViewLoaded()) StoreListParts::hideStatusView(*view(), tag);
}

// ---- Captions ----

void StoreColumnPage::checkTableViewCellToShowTextView(double duration) {
  if (!tableView_) return;
  // Only rows on screen are handled; rows scrolled in later get their captions from the scroll
  // handlers below.
  for (const auto& path : tableView_->indexPathsForVisibleRows()) {
    auto cell = tableView_->cellForRowAtIndexPath(path);
    if (!cell) continue;
    if (path.section == 1) {
      showTextViewByCell(cell, duration);
    } else {
      for (const auto& sub : cell->contentView()->subviews())
        if (auto slider = std::dynamic_pointer_cast<BookStoreSliderView>(sub)) slider->showlableView(duration);
    }
  }
}

void StoreColumnPage::showTextViewByCell(const std::shared_ptr<UITableViewCell>& cell, double duration) {
  // The current layout type selects the tile class to look for. Subviews of the other class, such
  // as tiles built before a refresh changed the layout, are passed over.
  const bool landscape = manager_->getImageType() == 1;
  for (const auto& sub : cell->contentView()->subviews()) {
    if (landscape) {
      if (auto tile = std::dynamic_pointer_cast<BookStoreCustomPreviewView>(sub)) tile->showlableView(duration);
    } else if (auto tile = std::dynamic_pointer_cast<BookStoreVerticalPreviewView>(sub)) {
      tile->showlableView(duration);
    }
  }
}

// ---- Taps ----

void StoreColumnPage::tapItem(const std::vector<std::shared_ptr<PageData>>& items, int index, int blockType) {
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  const auto item = items[index];  // the dispatch may replace the lists
  itemEventByPos(*item);
  afterItemTap(blockType);
}

void StoreColumnPage::checkSliderImgViewEventByPos(int pos) { tapItem(sliderItems_, pos, 1); }
// The tag is an index into the whole pageDataArray, as set by buildTileRow, and not a position
// within a row.
void StoreColumnPage::checkCustomPreviewEventByTag(int tag) { tapItem(manager_->pageDataArray(), tag, 2); }
void StoreColumnPage::checkVerticalPreviewEventByTag(int tag) { tapItem(manager_->pageDataArray(), tag, 2); }

// ---- Table ----

long StoreColumnPage::numberOfSectionsInTableView(UITableView&) {
  // Both sections exist as soon as the total is not 0, even without a banner: section 0 then has
  // no rows. Tiles thus stay in section 1, which the index paths in nextPageAnswered rely on.
  return manager_ && manager_->totalCount() != 0 ? 2 : 0;
}

long StoreColumnPage::numberOfRowsInSection(UITableView&, long section) {
  if (section == 0) return sliderItems_.empty() ? 0 : 1;
  return manager_->pageDataArray().empty() ? 0 : rowCount_;
}

CGFloat StoreColumnPage::heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
  if (indexPath.section == 0) return kSliderRowHeight;
  return manager_->getImageType() == 1 ? kLandscapeRowHeight : kPortraitRowHeight;
}

std::shared_ptr<UITableViewCell> StoreColumnPage::cellForRowAtIndexPath(UITableView& tableView,
                                                                       const NSIndexPath& indexPath) {
  const char* identifier = indexPath.section == 0 ? kSliderCell : kTileCell;
  auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    cell = UITableViewCell::create(UITableViewCellStyleDefault, identifier);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    // The page's themed background shows between the pictures (a cell is
    // white by default, which framed them at night).
    cell->setBackgroundColor(UIColor::clearColor());
  }
  // A reused cell still holds the views of the row it showed before, so its content is emptied and
  // rebuilt each time.
  const auto old = cell->contentView()->subviews();  // a copy: removing changes the list
  for (const auto& sub : old) sub->removeFromSuperview();
  if (indexPath.section == 0) buildSliderRow(*cell->contentView());
  else buildTileRow(*cell->contentView(), indexPath.row);
  return cell;
}

void StoreColumnPage::buildSliderRow(UIView& content) {
  auto slider = BookStoreSliderView::initByDelegate(std::static_pointer_cast<BookStoreSliderViewDelegate>(weakPage().lock()));
  slider->setScrollViewImageByImgArray(sliderItems_);
  content.addSubview(slider);
}

void StoreColumnPage::buildTileRow(UIView& content, long row) {
  const auto& items = manager_->pageDataArray();
  const bool landscape = manager_->getImageType() == 1;
  const int perRow = landscape ? 2 : 3;
  const double screenWidth = UIScreen::mainScreen().bounds().size.width;
  // Each tile is inset by 1 in its column. At a width of 320 with two a row, step is 160: the
  // tiles start at 1 and 161 and are 158 wide, leaving a gap of 2 between them.
  const double step = screenWidth / perRow;
  auto self = weakPage().lock();
  for (int i = 0; i < perRow; ++i) {
    // Row 3 with three a row covers items 9 to 11; if there are only 10 items, item 9 is built and
    // the loop stops, leaving the rest of the row empty.
    const std::size_t index = static_cast<std::size_t>(row) * perRow + i;
    if (index >= items.size()) break;
    const auto& item = *items[index];
    std::shared_ptr<StorePreviewTile> tile;
    if (landscape) {
      tile = BookStoreCustomPreviewView::initWithFrame(
          CGRectMake(1 + i * step, 1, step - 2, BookStoreCustomPreviewView::kCoverHeight),
          std::static_pointer_cast<BookStoreCustomPreviewDelegate>(self));
    } else {
      tile = BookStoreVerticalPreviewView::initWithFrame(
          CGRectMake(1 + i * step, 1, step - 2, BookStoreVerticalPreviewView::kCoverHeight),
          std::static_pointer_cast<BookStoreVerticalPreviewDelegate>(self));
    }
    tile->setTag(static_cast<int>(index));
    tile->loadPreviewByImgUrl(item.imgUrl_s(), item.comic_name(), item.passChapterNum());
    content.addSubview(tile);
  }
}

// ---- Scrolling ----

void StoreColumnPage::scrollViewDidScroll(UIScrollView& scrollView) {
  // While the column list is awaited, no next page is asked for. This runs on every scroll step,
  // and the check in requestData keeps repeated calls from starting a second request.
  const bool listReady = !waitsForColumnList() || ColumnManager::sharedManager()->isRequestSuccess();
  if (listReady && paging().wantsNextPage(scrollView, manager_->pageDataArray().size(), manager_->totalCount(),
                                          AppContext::sharedContext()->isNetAvailable())) {
    requestData(false);
  }
  if (auto header = refreshHeader()) header->notifyScrollViewDidScroll(scrollView);
}

// Captions are started at release and again when deceleration ends, because a drag without
// momentum has no deceleration and one with momentum brings in other rows. The explicit base call
// keeps the shared list handling that this override would otherwise replace.
void StoreColumnPage::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
  checkTableViewCellToShowTextView(kScrollCaptionSeconds);
  PagedListScreen::scrollViewDidEndDragging(scrollView, willDecelerate);
}

void StoreColumnPage::scrollViewDidEndDecelerating(UIScrollView&) {
  checkTableViewCellToShowTextView(kScrollCaptionSeconds);
}

// ---- Pull-to-refresh ----

void StoreColumnPage::requestFirstPage() {
  if (!waitsForColumnList() || ColumnManager::sharedManager()->isRequestSuccess()) {
    requestData(true);
    return;
  }
  // Without a column list the page waits for one: ask for it again; its
  // arrival reloads the page shown.
  ColumnManager::sharedManager()->requestColumnUnlessAnswered();
  // No page request starts on this path, so the header is told here that loading is over; no page
  // answer will come to do it.
  if (auto header = refreshHeader()) header->notifyDataSourceDidFinishedLoading(*tableView_);
}

