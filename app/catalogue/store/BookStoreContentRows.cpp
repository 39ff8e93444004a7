// The rows of a senior content list: grid rows of category tiles, ranking
// and other-category rows from the "BookStoreCustomCell" layout, the
// detail page a comic row opens, and paging and pull-to-refresh by scroll.

#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/store/BookStoreContentController.h"
#include "catalogue/store/BooksSetView.h"
#include "catalogue/store/StoreListParts.h"
#include "common/PagedJsonRequest.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "graphics/UIColor.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/UIBGNavigationController.h"
#include "ui/LayoutLoader.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace L = StoreListParts;

namespace {
constexpr char kSortCell[] = "sortCell";
constexpr char kRankingCell[] = "rankingCell";
constexpr char kOtherCell[] = "boutiqueCell";
// Left edge of each tile in a grid row. buildGridRow indexes this with 0 to 2, and rowsForItems
// divides by the same three, so a different number of tiles per row means changing all of them
// together.
constexpr double kTileX[] = {1, 91, 181};
// Used when scrolling comes to rest; half the length of kCaptionSeconds.
constexpr double kScrollCaptionSeconds = 0.5;

// Does nothing when the view is null or is not a label. Cells built without the layout have no
// tagged views, so they stay blank instead of failing.
void setText(const std::shared_ptr<UIView>& view, const std::string& text) {
  if (auto label = std::dynamic_pointer_cast<UILabel>(view)) label->setText(text);
}
}  // namespace

// Grid rows hold three tiles, so the count rounds up: 18 items give 6 rows, 19 give (19 + 2) / 3 =
// 7, and none give 0. The other kinds use one row per item.
long BookStoreContentController::rowsForItems(std::size_t items) const {
  if (contentType_ == SortType) return static_cast<long>((items + 2) / 3);
  return static_cast<long>(items);
}

long BookStoreContentController::numberOfRowsInSection(UITableView&, long) { return rowsForItems(itemCount()); }

CGFloat BookStoreContentController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
  if (itemCount() == 0) return 0;
  return contentType_ == SortType ? kGridRowHeight : kComicRowHeight;
}

// Loads the whole layout and takes the one cell at layoutIndex: 0 for the ranking, 1 for the
// other-category list. If the load fails, the layout is too short or the entry is not a cell, a
// plain cell stands in. The identifier goes only to that plain cell; a loaded one is reused only
// if the layout itself gives it the identifier that cellForRowAtIndexPath asks for.
std::shared_ptr<UITableViewCell> BookStoreContentController::makeComicCell(std::size_t layoutIndex,
                                                                         const char* identifier) {
  std::shared_ptr<UITableViewCell> cell;
  auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
  if (loaded.ok() && loaded.value().size() > layoutIndex)
    cell = std::dynamic_pointer_cast<UITableViewCell>(loaded.value()[layoutIndex]);
  if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, identifier);
  cell->setSelectedBackgroundView(Utils::makeCellSelectBgWithHeight(kComicRowHeight));
  return cell;
}

std::shared_ptr<UITableViewCell> BookStoreContentController::cellForRowAtIndexPath(UITableView& tableView,
                                                                                 const NSIndexPath& indexPath) {
  if (contentType_ == SortType) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kSortCell);
    if (!cell) {
      cell = UITableViewCell::create(UITableViewCellStyleDefault, kSortCell);
      cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
      cell->setBackgroundColor(UIColor::clearColor());
    }
    // A reused row still holds the tiles of its former position, so they go before new ones are
    // added. The list is copied first because removing a view changes the parent's own list during
    // the loop.
    const auto old = cell->contentView()->subviews();
    for (const auto& sub : old) sub->removeFromSuperview();
    buildGridRow(*cell->contentView(), indexPath.row);
    return cell;
  }
  const bool ranking = contentType_ == RankingType;
  const char* identifier = ranking ? kRankingCell : kOtherCell;
  auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
  if (!cell) cell = makeComicCell(ranking ? 0 : 1, identifier);
  // A negative row turns into a huge unsigned index here, which the range check in fillComicCell
  // rejects.
  fillComicCell(cell, static_cast<std::size_t>(indexPath.row));
  return cell;
}

// Builds up to three tiles from index row * 3 on. With 8 items, row 2 covers indexes 6 to 8 and
// stops at 8, leaving two tiles. A row is therefore only as full as the list was when it was
// drawn.
void BookStoreContentController::buildGridRow(UIView& content, long row) {
  if (!sortMgr_) return;
  const auto& items = sortMgr_->itemArray();
  for (int i = 0; i < 3; ++i) {
    const std::size_t index = static_cast<std::size_t>(row) * 3 + i;
    if (index >= items.size()) break;
    const SortItem& item = items[index];
    auto tile = BooksSetView::initWithFrame(CGRectMake(kTileX[i], 1, BooksSetView::kSide, BooksSetView::kSide),
                                            item.imgUrl, item.cateName, item.cateId);
    // The tag is the position in the whole list, not the column within the row.
    tile->setTag(static_cast<int>(index));
    content.addSubview(tile);
  }
}

// Fills a comic row from whichever record list exists, the ranking being tried first. An index
// past the end leaves the cell as it was. Views are looked up by tag, and text for a tag that is
// absent is dropped.
void BookStoreContentController::fillComicCell(const std::shared_ptr<UITableViewCell>& cell, std::size_t index) {
  if (index >= itemCount()) return;
  auto& theme = ThemeManager::sharedInstance();
  if (auto line = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kSeparatorTag)))
    line->setImage(theme.imageNamed("tableviewcell_sepline"));
  std::string cover;
  if (rankingMgr_) {
    const RankingItem& item = rankingMgr_->itemArray()[index];
    setText(cell->viewWithTag(kNameTag), item.bookName);
    setText(cell->viewWithTag(kAuthorTag), item.upLoader);
    setText(cell->viewWithTag(kChapterTag), item.readNum);
    cover = item.cover;
  } else if (customMgr_) {
    const SeniorCustomItem& item = customMgr_->itemArray()[index];
    setText(cell->viewWithTag(kNameTag), item.bookName);
    setText(cell->viewWithTag(kAuthorTag), item.author);
    setText(cell->viewWithTag(kChapterTag), item.updataChapter);
    // Both states are set on every fill because a reused cell keeps the visibility of its last
    // comic. A finished comic hides the chapter and its caption and shows the finished mark; an
    // ongoing one does the reverse.
    for (int tag : {kChapterTag, kUpdateCaptionTag}) {
      if (auto view = cell->viewWithTag(tag)) view->setHidden(item.isEnd);
    }
    if (auto finished = cell->viewWithTag(kFinishedTag)) finished->setHidden(!item.isEnd);
    cover = item.cover;
  }
  for (int tag : {kNameTag, kAuthorTag, kChapterTag, kCaptionTag}) L::styleLabel(cell->viewWithTag(tag), true);
  L::loadCover(std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kCoverTag)), cover);
}

void BookStoreContentController::willDisplayCell(UITableView&, const std::shared_ptr<UITableViewCell>& cell,
                                                 const NSIndexPath&) {
  if (contentType_ == SortType) cell->setSelected(false);
}

// Grid rows ignore row selection. For the other kinds the index is checked against the record
// list, and a row outside it, or a comic without an id, leaves id empty: nothing opens, but the
// row is still deselected.
void BookStoreContentController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  if (contentType_ == SortType) return;
  const auto row = static_cast<std::size_t>(indexPath.row);
  std::string name, id;
  if (rankingMgr_ && row < rankingMgr_->itemArray().size()) {
    name = rankingMgr_->itemArray()[row].bookName;
    id = rankingMgr_->itemArray()[row].bookId;
  } else if (customMgr_ && row < customMgr_->itemArray().size()) {
    name = customMgr_->itemArray()[row].bookName;
    id = customMgr_->itemArray()[row].bookId;
  }
  auto app = AppDelegate::shared();
  if (!id.empty() && app && app->navController()) {
    app->navController()->presentModalViewController(
        UIBGNavigationController::initWithRootViewController(SummaryViewController::initWithBookName(name, id)), true);
  }
  tableView.deselectRowAtIndexPath(indexPath, true);
}

// Walks the visible cells only and skips any subview that is not a tile. Rows scrolled in later
// get their names when the scroll next comes to rest, through the two scroll end handlers below.
void BookStoreContentController::checkTableViewCellToShowTextView(double duration) {
  if (contentType_ != SortType || !tableView_) return;
  for (const auto& cell : tableView_->visibleCells()) {
    for (const auto& sub : cell->contentView()->subviews())
      if (auto tile = std::dynamic_pointer_cast<BooksSetView>(sub)) tile->showlableView(duration);
  }
}

// ---- Scrolling ----

void BookStoreContentController::scrollViewDidScroll(UIScrollView& scrollView) {
  // The ranking is tested first, so it never asks for a further page. The refresh header hears
  // about every scroll, whether or not a page was requested.
  if (contentType_ != RankingType &&
      paging().wantsNextPage(scrollView, itemCount(), total(), AppContext::sharedContext()->isNetAvailable()))
    requestTagData(false);
  if (auto header = refreshHeader()) header->notifyScrollViewDidScroll(scrollView);
}

void BookStoreContentController::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
  // If the list keeps gliding after the finger lifts, the names wait for
  // scrollViewDidEndDecelerating, so they slide in on rows that have stopped. The base handler has
  // to be called explicitly, since this override replaces it.
  if (!willDecelerate) checkTableViewCellToShowTextView(kScrollCaptionSeconds);
  PagedListScreen::scrollViewDidEndDragging(scrollView, willDecelerate);
}

void BookStoreContentController::scrollViewDidEndDecelerating(UIScrollView&) {
  checkTableViewCellToShowTextView(kScrollCaptionSeconds);
}
