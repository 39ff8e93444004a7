// The download manager's lists: table data source and delegate, section
// headers and rows, the row's action with the integrity prompt, opening and
// closing sections, deletions, and the download notification.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "graphics/NSStringDrawing.h"
#include "library/download/ChapterIntegrityPrompt.h"
#include "library/download/DownloadManager.h"
#include "library/download/DownloadManagerViewController.h"
#include "library/download/DownloadNotifications.h"
#include "library/download/DownloadProgressView.h"
#include "library/shelf/BookshelfManager.h"
#include "ui/CAAnimation.h"
#include "ui/LayoutLoader.h"
#include "ui/UIAlertView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"

namespace {

// Angle of the arrow on a closed section, 90 degrees from the open position, which is the identity
// transform. Both parseSectionHeader and the tap animation use it, so a redrawn header matches the
// end of the animation.
constexpr double kQuarterTurn = -M_PI / 2;

// Yields null when the root is null, when no view carries the tag, or when the tagged view is of
// another class. Callers test each result, so a view absent from the layout is skipped and the
// rest is still filled.
template <class T>
std::shared_ptr<T> tagged(const UIView::Ptr& root, int tag) {
  return root ? std::dynamic_pointer_cast<T>(root->viewWithTag(tag)) : nullptr;
}

void styleLabel(const UILabel::Ptr& label, const UIColor::Ptr& color) {
  if (!label) return;
  label->setTextColor(color);
  ThemeManager::sharedInstance().setShadowInfo(*label);
}

// The cached lists, header references and row tags can keep an entity after its record was
// deleted. This test therefore comes before its attributes are read.
bool isLive(const ManagedEntity& entity) { return entity && entity.isValid() && !entity.isDeleted(); }

// A dead book and a book without an id both give "". sectionOfBook refuses an empty id, so two
// such books are not taken for the same one.
std::string bookIdOf(const BookDownloadItem& book) { return isLive(book) ? book.bookId().value_or("") : ""; }

}  // namespace

// ---------------------------------------------------------------- helpers

std::vector<ChapterDownloadItem> DownloadManagerViewController::chaptersOf(const BookDownloadItem& book,
                                                                           bool downloaded) {
  // The chapters are read from the book on each call and not cached here, so a row index holds
  // only until the book's chapters next change.
  if (!isLive(book)) return {};
  auto chapters = downloaded ? book.downloadedChapterItems() : book.downloadingChapterItems();
  return chapters.value_or(std::vector<ChapterDownloadItem>{});
}

// A book has one flag for each table, so opening it among the downloads in progress leaves it as
// it was in the downloaded table.
bool DownloadManagerViewController::isExpanded(const BookDownloadItem& book, bool downloaded) {
  if (!isLive(book)) return false;
  return downloaded ? book.isSectionExpandedInDownloaded() : book.isSectionExpandedInDownloading();
}

// The position in the cached list is the table's section number. It is good until that list is
// next rebuilt, so callers look it up by book id at the moment they need it.
std::optional<long> DownloadManagerViewController::sectionOfBook(const std::string& bookId, bool downloaded) const {
  const auto& list = downloaded ? cachedDownloadedBookItems_ : cachedDownloadingBookItems_;
  if (bookId.empty()) return std::nullopt;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (bookIdOf(list[i]) == bookId) return static_cast<long>(i);
  }
  return std::nullopt;
}

// Gives "done/total", or nullopt while the total is still 0, in which case parseCell hides the
// label.
std::optional<std::string> DownloadManagerViewController::sizeTextOfChapter(const ChapterDownloadItem& chapter) {
  const std::int64_t total = chapter.totalPageSize();
  if (total == 0) return std::nullopt;
  // A complete chapter shows its total on both sides, whatever its downloaded counter holds.
  const std::int64_t shown =
      chapter.downloadState() == ChapterDownloadStateComplete ? total : chapter.downloadedPageSize();
  // Negative counts become 0 before the unsigned cast; -1 would otherwise turn into
  // 18446744073709551615 bytes.
  auto bytes = [](std::int64_t value) { return static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0)); };
  return NSStringAdditions::fileSizeByteToString(bytes(shown)) + "/" + NSStringAdditions::fileSizeByteToString(bytes(total));
}

// The state wins over the counters: a complete chapter is 1 even with a total of 0. For the others
// a zero total gives 0 instead of a division by zero.
float DownloadManagerViewController::progressOfChapter(const ChapterDownloadItem& chapter) {
  if (chapter.downloadState() == ChapterDownloadStateComplete) return 1.0f;
  const std::int64_t total = chapter.totalPageSize();
  if (total == 0) return 0.0f;
  // Both counts are widened to double before dividing: 512 of 2048 gives 0.25, where integer
  // division would give 0.
  return static_cast<float>(static_cast<double>(chapter.downloadedPageSize()) / static_cast<double>(total));
}

// A state not listed gives nullopt, and parseCell then leaves the button's image untouched.
std::optional<std::string> DownloadManagerViewController::stateIconName(int state) {
  switch (state) {
    case ChapterDownloadStatePaused: return "dlmgr_item_status_icon_pause";
    case ChapterDownloadStateDownloading: return "dlmgr_item_status_icon_downloading";
    case ChapterDownloadStateWaiting: return "dlmgr_item_status_icon_pending";
    case ChapterDownloadStateComplete: return "dlmgr_item_status_icon_complete";
    case ChapterDownloadStateFailed: return "dlmgr_download_failed";
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------- data source

long DownloadManagerViewController::numberOfSectionsInTableView(UITableView& tableView) {
  // The section count comes from the cached list, so that list must be rebuilt before the table is
  // told to reload or to delete a section.
  return static_cast<long>(cachedListOf(isDownloadedTable(tableView)).size());
}

long DownloadManagerViewController::numberOfRowsInSection(UITableView& tableView, long section) {
  const bool downloaded = isDownloadedTable(tableView);
  if (!downloaded) {
    const bool any = !cachedDownloadingBookItems_.empty();
    if (allStartBtn_) allStartBtn_->setEnabled(any);
    if (allPauseBtn_) allPauseBtn_->setEnabled(any);
  }
  const auto& list = cachedListOf(downloaded);
  if (section < 0 || section >= static_cast<long>(list.size())) return 0;
  const auto& book = list[static_cast<std::size_t>(section)];
  // A closed section reports no rows although its chapters exist. onSectionBgTap relies on this:
  // flipping the flag changes the count by exactly the rows it then inserts or deletes.
  if (!isExpanded(book, downloaded)) return 0;
  return static_cast<long>(chaptersOf(book, downloaded).size());
}

UITableViewCell::Ptr DownloadManagerViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                          const NSIndexPath& indexPath) {
  // Tries a reused cell, then one from the layout, then a plain one, so the table gets a cell even
  // if the layout fails to load. An index outside the lists returns the cell unfilled.
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellReuseIdentifier);
  if (!cell) cell = makeCell();
  if (!cell) return UITableViewCell::create(UITableViewCellStyleDefault, kCellReuseIdentifier);
  const bool downloaded = isDownloadedTable(tableView);
  const auto& list = cachedListOf(downloaded);
  if (indexPath.section < 0 || indexPath.section >= static_cast<long>(list.size())) return cell;
  const auto chapters = chaptersOf(list[static_cast<std::size_t>(indexPath.section)], downloaded);
  if (indexPath.row < 0 || indexPath.row >= static_cast<long>(chapters.size())) return cell;
  parseCell(cell, chapters[static_cast<std::size_t>(indexPath.row)]);
  // Only the last row of a section shows this separator: with 3 chapters, rows 0 and 1 hide it and
  // row 2 shows it. It is set both ways because a reused cell may come from another position.
  if (auto separator = cell->viewWithTag(kRowSeparatorTag))
    separator->setHidden(indexPath.row + 1 != static_cast<long>(chapters.size()));
  return cell;
}

CGFloat DownloadManagerViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return rowHeight_; }

CGFloat DownloadManagerViewController::heightForHeaderInSection(UITableView&, long) { return headerHeight_; }

UIView::Ptr DownloadManagerViewController::viewForHeaderInSection(UITableView& tableView, long section) {
  const bool downloaded = isDownloadedTable(tableView);
  const auto& list = cachedListOf(downloaded);
  if (section < 0 || section >= static_cast<long>(list.size())) return nullptr;
  auto header = makeSectionHeader();
  if (!header) return nullptr;
  const BookDownloadItem book = list[static_cast<std::size_t>(section)];
  auto table = std::static_pointer_cast<UITableView>(tableView.sharedView());
  // Ties the header's controls to the book itself and not to a section number, which would shift
  // once a book above is removed. The table and header inside are weak, so a control that owns
  // this reference does not keep its own header alive.
  auto ref = std::make_shared<SectionRef>(SectionRef{table, book, header});
  auto weak = weakSelf();
  if (auto control = tagged<UIControl>(header, kHeaderControlTag)) {
    NSObjectRefTag::setStrongRefTag(control, ref);
    std::weak_ptr<UIControl> weakControl = control;
    // The action captures weak pointers: a strong one to the control would make the control own
    // itself through its handler, and one to the controller would prolong its life.
    control->addTarget(this, [weak, weakControl]() {
      auto self = weak.lock();
      auto sender = weakControl.lock();
      if (self && sender) self->onSectionBgTap(sender);
    }, UIControlEventTouchUpInside);
  }
  if (auto button = tagged<UIButton>(header, kHeaderDeleteTag)) {
    NSObjectRefTag::setStrongRefTag(button, ref);
    std::weak_ptr<UIButton> weakButton = button;
    button->addTarget(this, [weak, weakButton]() {
      auto self = weak.lock();
      auto sender = weakButton.lock();
      if (self && sender) self->onSectionDeleteButtonTap(sender);
    }, UIControlEventTouchUpInside);
  }
  parseSectionHeader(header, book, downloaded);
  return header;
}

void DownloadManagerViewController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  // Holds the controller until the method returns, in case something the action sets off drops the
  // last other reference to it.
  auto keepAlive = sharedController();
  // The chapter comes from the tag parseCell left on the cell, so the action hits what the row
  // displays even if the cached list has changed since.
  if (auto cell = tableView.cellForRowAtIndexPath(indexPath)) {
    if (auto chapter = chapterOfRowView(cell)) operateChapter(*chapter);
  }
  tableView.deselectRowAtIndexPath(indexPath, true);
}

// ---------------------------------------------------------------- headers and rows

UIView::Ptr DownloadManagerViewController::makeSectionHeader() {
  // The layout holds the header as its first view and the row cell as its second; makeCell relies
  // on the same order. Each call loads a new copy, so headers are not shared between sections.
  auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
  if (!loaded.ok() || loaded.value().empty()) return nullptr;
  auto header = loaded.value()[0];
  if (auto bg = ThemeManager::sharedInstance().imageNamed("dlmgr_section_bg"))
    header->setBackgroundColor(UIColor::colorWithPatternImage(bg));
  return header;
}

UITableViewCell::Ptr DownloadManagerViewController::makeCell() {
  auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
  if (!loaded.ok() || loaded.value().size() < 2) return nullptr;
  auto cell = std::dynamic_pointer_cast<UITableViewCell>(loaded.value()[1]);
  if (!cell) return nullptr;
  // Without this identifier the dequeue in cellForRowAtIndexPath could not find the cell again.
  cell->setReuseIdentifier(kCellReuseIdentifier);
  cell->setSelectedBackgroundView(Utils::makeCellSelectBgWithHeight(cell->frame().size.height));
  return cell;
}

// Fills a header for the state its table is in: while editing, the delete button takes the place
// of the chapter count. The name's width is worked out last because it depends on which of the two
// is showing.
void DownloadManagerViewController::parseSectionHeader(const UIView::Ptr& header, const BookDownloadItem& book,
                                                       bool isDownloadedSection) {
  if (!header || !isLive(book)) return;
  auto& theme = ThemeManager::sharedInstance();
  if (auto separator = tagged<UIImageView>(header, kHeaderSeparatorTag))
    separator->setImage(theme.imageNamed("tableviewcell_sepline"));
  auto dropDown = tagged<UIImageView>(header, kHeaderDropDownTag);
  if (dropDown) dropDown->setImage(theme.imageNamed("dlmgr_section_dropdown_icon"));
  auto name = tagged<UILabel>(header, kHeaderNameTag);
  auto count = tagged<UILabel>(header, kHeaderCountTag);
  styleLabel(name, theme.labelColor());
  styleLabel(count, theme.labelColor());
  if (dropDown) {
    dropDown->setTransform(isExpanded(book, isDownloadedSection) ? CGAffineTransformIdentity
                                                                 : CGAffineTransformMakeRotation(kQuarterTurn));
  }
  if (name) name->setText(NSStringHTML::stringByConvertingHTMLToPlainText(book.bookName().value_or("")));
  // Ample room: the two characters take 3 bytes each in UTF-8 and an int at most 11, so with the
  // terminator 18 bytes are enough.
  char text[64];
  std::snprintf(text, sizeof text, "共%d集", static_cast<int>(chaptersOf(book, isDownloadedSection).size()));
  const auto& table = isDownloadedSection ? downloadedView_ : downloadingView_;
  const bool editing = table && table->isEditing();
  if (count) {
    count->setText(text);
    count->setHidden(editing);
  }
  auto deleteButton = tagged<UIButton>(header, kHeaderDeleteTag);
  if (deleteButton) {
    if (auto bg = theme.imageNamed("delete_button_bg"))
      deleteButton->setBackgroundImage(bg->stretchableImageWithLeftCapWidth(6, 6), UIControlStateNormal);
    deleteButton->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    deleteButton->setHidden(!editing);
  }
  // The name gets what is left beside the delete button or the count text, less a gap of 20. With
  // a header 320 wide, the name at x = 30 and a button 60 wide, that is 320 - 30 - 80 = 210. The
  // count is measured from its label, so its text must be set before this step.
  if (name) {
    CGFloat right = 0;
    if (editing && deleteButton) {
      right = deleteButton->frame().size.width;
    } else if (count) {
      right = NSStringDrawing::sizeWithFont(count->text(), count->font()).width;
    }
    CGRect frame = name->frame();
    frame.size.width = header->frame().size.width - frame.origin.x - (right + 20);
    name->setFrame(frame);
  }
}

// Runs on new cells, on reused cells and again on a visible cell for a progress notice. Each step
// must therefore replace what an earlier fill left behind and not add to it.
void DownloadManagerViewController::parseCell(const UITableViewCell::Ptr& cell, const ChapterDownloadItem& chapter) {
  if (!cell || !isLive(chapter)) return;
  auto& theme = ThemeManager::sharedInstance();
  // The row's tap, its state button and swipe deletion all find their chapter through this tag.
  // Left out, a reused cell would act on the chapter it displayed before.
  NSObjectRefTag::setStrongRefTag(cell, std::make_shared<ChapterDownloadItem>(chapter));
  auto name = tagged<UILabel>(cell, kRowNameTag);
  auto size = tagged<UILabel>(cell, kRowSizeTag);
  styleLabel(name, theme.titleColor());
  styleLabel(size, theme.titleColor());
  if (auto separator = tagged<UIImageView>(cell, kRowSeparatorTag))
    separator->setImage(theme.imageNamed("tableviewcell_sepline"));

  DownloadProgressView::Ptr bar;
  // The progress bar is created once per cell. It is inserted at index 0 because the next fill
  // looks for it as the container's first subview; at another position it would not be found and a
  // second bar would be added.
  if (auto container = cell->viewWithTag(kRowProgressContainerTag)) {
    if (!container->subviews().empty())
      bar = std::dynamic_pointer_cast<DownloadProgressView>(container->subviews().front());
    if (!bar) {
      bar = DownloadProgressView::create(container->bounds());
      bar->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                               UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleTopMargin |
                               UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin);
      container->insertSubviewAtIndex(bar, 0);
    }
    bar->setFrame(container->bounds());
  }

  if (auto button = tagged<UIButton>(cell, kRowStateButtonTag)) {
    if (auto icon = stateIconName(chapter.downloadState()))
      button->setImage(theme.imageNamed(*icon), UIControlStateNormal);
    // Old handlers go before the new one is added, since a cell is filled many times. With two
    // handlers left on the button, one tap on a running chapter could pause it and at once resume
    // it.
    button->removeTarget(nullptr);
    button->removeTarget(this);
    auto weak = weakSelf();
    std::weak_ptr<UIButton> weakButton = button;
    button->addTarget(this, [weak, weakButton]() {
      auto self = weak.lock();
      auto sender = weakButton.lock();
      if (self && sender) self->onCellOperateButtonTap(sender);
    }, UIControlEventTouchUpInside);
  }
  if (name) name->setText(NSStringHTML::stringByConvertingHTMLToPlainText(chapter.chapterName().value_or("")));
  if (size) {
    const auto text = sizeTextOfChapter(chapter);
    // Set in both directions, because a reused cell may have had its size hidden for a chapter
    // with no total yet.
    size->setHidden(!text);
    if (text) size->setText(*text);
  }
  if (bar) bar->setDownloadPercent(progressOfChapter(chapter));
}

// ---------------------------------------------------------------- the row's action

std::optional<ChapterDownloadItem> DownloadManagerViewController::chapterOfRowView(const std::shared_ptr<UIView>& view) const {
  // Climbs from the given view to the nearest enclosing cell, so it serves both the state button
  // inside a row and the cell itself. The search ends at that first cell, even when its tag is
  // missing or its chapter is dead.
  for (auto v = view; v; v = v->superview()) {
    if (!std::dynamic_pointer_cast<UITableViewCell>(v)) continue;
    auto chapter = NSObjectRefTag::strongRefTagAs<ChapterDownloadItem>(v);
    if (chapter && isLive(*chapter)) return *chapter;
    return std::nullopt;
  }
  return std::nullopt;
}

void DownloadManagerViewController::onCellOperateButtonTap(const std::shared_ptr<UIView>& sender) {
  auto keepAlive = sharedController();
  if (auto chapter = chapterOfRowView(sender)) operateChapter(*chapter);
}

// Shared by the row tap and the state button: a paused or failed chapter resumes, a running or
// waiting one pauses, a complete one opens. Other states do nothing.
void DownloadManagerViewController::operateChapter(const ChapterDownloadItem& chapter) {
  const std::string chapterId = chapter.chapterId().value_or("");
  auto manager = DownloadManager::sharedManager();
  switch (chapter.downloadState()) {
    case ChapterDownloadStatePaused:
    case ChapterDownloadStateFailed:
      manager->resumeDownloadChapterWithChapterId(chapterId);
      break;
    case ChapterDownloadStateDownloading:
    case ChapterDownloadStateWaiting:
      manager->pauseDownloadChapterWithChapterId(chapterId);
      break;
    case ChapterDownloadStateComplete:
      // The integrity check is the left operand, so it also runs, and can prompt, while the edit
      // button is selected. A selected edit button merely holds back the reader.
      if (checkChapterIntegratedWithChapterDownloadItem(chapter) && !(editBtn_ && editBtn_->isSelected()))
        openChapterInReader(chapter);
      break;
    default:
      break;
  }
}

void DownloadManagerViewController::openChapterInReader(const ChapterDownloadItem& chapter) {
  auto reader = ReaderServices::shared();
  if (!reader) return;
  // The chapter may have no live book; the book's fields are then passed as empty strings, and the
  // chapter's own fields are still filled.
  const BookDownloadItem book = chapter.inBookDownloadItem();
  auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
  Json props = Json::object();
  props[ReaderPropsKey::bookId] = isLive(book) ? text(book.bookId()) : "";
  props[ReaderPropsKey::bookName] = isLive(book) ? text(book.bookName()) : "";
  props[ReaderPropsKey::chapterId] = text(chapter.chapterId());
  props[ReaderPropsKey::authorId] = isLive(book) ? text(book.authorKoluId()) : "";
  props[ReaderPropsKey::shareImgUrl] = isLive(book) ? text(book.bookCoverUrl()) : "";
  // The reader is given the chapter's download directory under this key, not the address it was
  // fetched from.
  props[ReaderPropsKey::downloadUrl] = chapter.actualDownloadDirectoryPath();
  props[ReaderPropsKey::chapterName] = text(chapter.chapterName());
  reader->showVCWithProps(props, false, {}, false, navigationController());
}

bool DownloadManagerViewController::checkChapterIntegratedWithChapterDownloadItem(const ChapterDownloadItem& chapter) {
  // The answer may arrive after the controller is gone, so the callback holds it weakly and passes
  // on the chapter id, not the record.
  return ChapterIntegrityPrompt::check(chapter, [weak = weakSelf()](const std::string& chapterId, bool downloadAgain) {
    if (auto self = weak.lock()) self->integrityPromptAnswered(chapterId, downloadAgain);
  });
}

void DownloadManagerViewController::integrityPromptAnswered(const std::string& chapterId, bool downloadAgain) {
  auto keepAlive = sharedController();
  // A false result ends the matter here, with the current list left in view. Otherwise the screen
  // moves to the downloading list.
  if (!ChapterIntegrityPrompt::applyAnswer(chapterId, downloadAgain)) return;
  onSwitchToDownloadingButtonTap();
  // The record is looked up again by id, because the answer may come long after the question and
  // the chapter may have been deleted meanwhile.
  ChapterDownloadItem again = DownloadManager::sharedManager()->queryChapterItemWithChapterId(chapterId);
  if (isLive(again)) {
    if (auto context = again.managedObjectContext()) (void)context->save();
  }
}

// ---------------------------------------------------------------- sections

void DownloadManagerViewController::onSectionBgTap(const std::shared_ptr<UIView>& sender) {
  auto ref = NSObjectRefTag::strongRefTagAs<SectionRef>(sender);
  if (!ref) return;
  auto table = ref->table.lock();
  auto header = ref->header.lock();
  if (!table || !isLive(ref->book)) return;
  const bool downloaded = isDownloadedTable(*table);
  // Looked up at the time of the tap, because this header may have been built before books above
  // it were removed. A book no longer in the list ends the tap without any change.
  const auto section = sectionOfBook(bookIdOf(ref->book), downloaded);
  if (!section) return;
  BookDownloadItem book = ref->book;
  // The state the section is about to take, not the present one; the row changes and the arrow
  // below both follow it.
  const bool open = !isExpanded(book, downloaded);
  // The flag must change before the table is told about rows, since numberOfRowsInSection reads
  // it. Opening a book of 3 chapters moves the count from 0 to 3, which matches the 3 inserted
  // rows; in the reverse order the table would find the counts inconsistent.
  if (downloaded) {
    book.setIsSectionExpandedInDownloaded(open);
  } else {
    book.setIsSectionExpandedInDownloading(open);
  }
  std::vector<NSIndexPath> rows;
  const long count = static_cast<long>(chaptersOf(book, downloaded).size());
  for (long row = 0; row < count; ++row) rows.push_back(NSIndexPath::indexPathForRow(row, *section));
  if (open) {
    table->insertRowsAtIndexPaths(rows, UITableViewRowAnimationFade);
  } else {
    table->deleteRowsAtIndexPaths(rows, UITableViewRowAnimationFade);
  }
  auto dropDown = header ? header->viewWithTag(kHeaderDropDownTag) : nullptr;
  if (dropDown) {
    // The arrow turns from the old position to the new one: opening goes from -90 degrees to 0,
    // closing from 0 to -90.
    const double from = open ? kQuarterTurn : 0.0;
    const double to = open ? 0.0 : kQuarterTurn;
    auto turn = CABasicAnimation::animationWithKeyPath("transform");
    turn->setFromValue(CATransform3DMakeRotation(from, 0, 0, 1));
    turn->setToValue(CATransform3DMakeRotation(to, 0, 0, 1));
    turn->setDuration(kSwitchDuration);
    turn->setRemovedOnCompletion(true);
    dropDown->layer()->addAnimation(turn, "transform");
    // The animation is removed when it ends, so the final position must also be set on the view or
    // the arrow would jump back. The exact comparison with 0.0 holds because the value is assigned
    // above, not calculated.
    dropDown->setTransform(to == 0.0 ? CGAffineTransformIdentity : CGAffineTransformMakeRotation(to));
  }
}

void DownloadManagerViewController::onSectionDeleteButtonTap(const std::shared_ptr<UIView>& sender) {
  auto ref = NSObjectRefTag::strongRefTagAs<SectionRef>(sender);
  if (!ref) return;
  auto table = ref->table.lock();
  if (!table || !isLive(ref->book)) return;
  const bool downloaded = isDownloadedTable(*table);
  const std::string bookId = bookIdOf(ref->book);
  auto alert = UIAlertView::create(NSLocalizedString("Tips"), "是否删除整本漫画？", {}, NSLocalizedString("NO"),
                                   {NSLocalizedString("YES")});
  auto weak = weakSelf();
  // Captures the book id and the table's side, not the section number: lists may change while the
  // question is on screen, and deleteComicConfirmed finds the section anew.
  alert->setClickedButtonBlock([weak, bookId, downloaded](UIAlertView& shown, int index) {
    if (index == shown.cancelButtonIndex()) return;
    if (auto self = weak.lock()) self->deleteComicConfirmed(bookId, downloaded);
  });
  alert->show();
}

void DownloadManagerViewController::deleteComicConfirmed(const std::string& bookId, bool downloaded) {
  auto keepAlive = sharedController();
  // Must come before the deletion: once the cached list is rebuilt, the book can no longer be
  // found in it. A book that has left the list since the question was asked is ignored.
  const auto section = sectionOfBook(bookId, downloaded);
  if (!section) return;
  auto manager = DownloadManager::sharedManager();
  const auto& table = downloaded ? downloadedView_ : downloadingView_;
  // The order is records, cached list, table. With 3 books the list is down to 2 when
  // deleteSections makes the table count again, which agrees with the one section taken out.
  if (downloaded) {
    manager->deleteDownloadedItemsWithBookId(bookId);
    prepareDownloadedCachedItems();
  } else {
    manager->deleteDownloadingItemsWithBookId(bookId);
    prepareDownloadingCachedItems();
  }
  if (table) table->deleteSections({*section}, UITableViewRowAnimationAutomatic);
  if (downloaded) {
    checkDownloadedEmptyHintView();
  } else {
    checkDownloadingEmptyHintView();
  }
}

void DownloadManagerViewController::commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style,
                                                       const NSIndexPath& indexPath) {
  if (style != UITableViewCellEditingStyleDelete) return;
  auto keepAlive = sharedController();
  const bool downloaded = isDownloadedTable(tableView);
  std::optional<ChapterDownloadItem> chapter;
  if (auto cell = tableView.cellForRowAtIndexPath(indexPath)) chapter = chapterOfRowView(cell);
  if (!chapter) return;
  // Read before the deletion, because afterwards the chapter's record can no longer lead to its
  // book.
  const std::string bookId = bookIdOf(chapter->inBookDownloadItem());
  DownloadManager::sharedManager()->deleteItemWithChapterId(chapter->chapterId().value_or(""));
  if (downloaded) {
    prepareDownloadedCachedItems();
  } else {
    prepareDownloadingCachedItems();
  }
  // The rebuilt list tells which change to announce. If the book still has chapters on this side,
  // one row goes; if this was its last one, the book has left the list and its whole section must
  // go.
  if (sectionOfBook(bookId, downloaded)) {
    tableView.deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimationFade);
  } else {
    tableView.deleteSections({indexPath.section}, UITableViewRowAnimationFade);
  }
  if (downloaded) {
    checkDownloadedEmptyHintView();
  } else {
    checkDownloadingEmptyHintView();
  }
  // The neighbours need refilling too: the header's chapter count has dropped, and if the last row
  // was deleted, the row above it must now show the separator.
  tableView.reloadData();
}

// ---------------------------------------------------------------- the download notification

void DownloadManagerViewController::onChapterDownloadChangedNotification(const NSNotification& notification) {
  auto keepAlive = sharedController();
  const Json& info = notification.userInfo;
  if (!info.is_object()) return;
  // A missing key or a value that is not a number reads as -1, so a malformed notice does not
  // throw here.
  auto number = [&info](const char* key) -> long {
    const auto it = info.find(key);
    return it != info.end() && it->is_number() ? it->get<long>() : -1;
  };
  const long type = number(DownloadUserInfoKeyNotificationType);
  const long state = number(DownloadUserInfoKeyDownloadState);
  const auto idIt = info.find(DownloadUserInfoKeyChapterId);
  const std::string chapterId = idIt != info.end() && idIt->is_string() ? idIt->get<std::string>() : "";
  if (type == 2) return;
  // A completed chapter moves from one list to the other, so both are rebuilt before either table
  // reloads. The empty hints are checked last, against the new lists.
  if (type == DownloadNotificationTypeStateChanged && state == ChapterDownloadStateComplete) {
    prepareDownloadedCachedItems();
    prepareDownloadingCachedItems();
    if (downloadedView_) downloadedView_->reloadData();
    if (downloadingView_) downloadingView_->reloadData();
    checkDownloadedEmptyHintView();
    checkDownloadingEmptyHintView();
    return;
  }
  // A chapter that starts waiting may bring a new row or a new book to the downloading list, so
  // refilling one row is not enough. The downloaded table is left alone.
  if (type == DownloadNotificationTypeStateChanged && state == ChapterDownloadStateWaiting) {
    prepareDownloadingCachedItems();
    if (downloadingView_) downloadingView_->reloadData();
    checkDownloadingEmptyHintView();
    return;
  }
  if (type != DownloadNotificationTypeStateChanged && type != DownloadNotificationTypeProgress) return;
  // Progress and other state changes: refill the one row, when on screen.
  ChapterDownloadItem chapter = DownloadManager::sharedManager()->queryChapterItemWithChapterId(chapterId);
  // The row is filled from the stored record and not from the notice, whose values merely choose
  // the branch. A chapter deleted in the meantime is skipped.
  if (!isLive(chapter) || !downloadingView_) return;
  const auto section = sectionOfBook(bookIdOf(chapter.inBookDownloadItem()), false);
  if (!section) return;
  const auto chapters = chaptersOf(cachedDownloadingBookItems_[static_cast<std::size_t>(*section)], false);
  for (std::size_t row = 0; row < chapters.size(); ++row) {
    if (chapters[row].chapterId().value_or("") != chapterId) continue;
    const NSIndexPath path = NSIndexPath::indexPathForRow(static_cast<long>(row), *section);
    // No cell comes back for a row scrolled out of view; it gets its current values from
    // cellForRowAtIndexPath when it next appears.
    if (auto cell = downloadingView_->cellForRowAtIndexPath(path)) parseCell(cell, chapter);
    return;
  }
}
