// The detail page's table: its five sections and their rows, the folding
// description, the chapter order, and reading (the read button and the
// title buttons of chapter rows).

#include <cmath>

#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "catalogue/detail/SummaryViewController.h"
#include "common/ThemeManager.h"
#include "foundation/NSBundle.h"
#include "graphics/NSStringDrawing.h"
#include "library/download/DownloadManager.h"
#include "library/download/DownloadRecords.h"
#include "services/Analytics.h"
#include "shell/ReaderServices.h"
#include "ui/LayoutLoader.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIWindow.h"
#include "widgets/ProgressHUD.h"

namespace {

// Finds a subview by tag and casts it to the wanted class. A null root, an unknown tag and a view
// of another class all give null, so the fill methods below test each result and skip a control
// that the layout lacks.
template <class T>
std::shared_ptr<T> tagged(const UIView::Ptr& root, int tag) {
  return root ? std::dynamic_pointer_cast<T>(root->viewWithTag(tag)) : nullptr;
}

// The handle is tested before its row is asked anything, so an empty handle stops here. A row that
// was invalidated or deleted counts as absent, and its fields are not read.
bool rowIsLive(const ManagedEntity& entity) { return entity && entity.isValid() && !entity.isDeleted(); }

// The chapter's queue entry, or an empty one.
ChapterDownloadItem entryOf(const SummaryChapterItem& chapter) {
  // The query result may refer to a dead row. Turning that into an empty entry lets openReader
  // decide with a plain truth test before it reads the download state.
  ChapterDownloadItem entry = DownloadManager::sharedManager()->queryChapterItemWithChapterId(chapter.chapterId());
  return rowIsLive(entry) ? entry : ChapterDownloadItem();
}

void styleLabel(const std::shared_ptr<UILabel>& label) {
  if (!label) return;
  auto& theme = ThemeManager::sharedInstance();
  label->setTextColor(theme.labelColor());
  theme.setShadowInfo(*label);
}

// The title has the same colour in both states, so a press shows through the background image
// alone. fillSortCell passes the sort images here with the pressed look as "selected".
void setButtonBackgrounds(const UIButton::Ptr& button, const char* normal, const char* highlighted) {
  if (!button) return;
  auto& theme = ThemeManager::sharedInstance();
  button->setBackgroundImage(theme.imageNamed(normal), UIControlStateNormal);
  button->setBackgroundImage(theme.imageNamed(highlighted), UIControlStateHighlighted);
  button->setTitleColor(theme.buttonColor(), UIControlStateNormal);
  button->setTitleColor(theme.buttonColor(), UIControlStateHighlighted);
}

// Draws a count below an icon by shifting both with edge insets, since a button places its image
// and title side by side. A missing or empty count reads "0", and a missing icon is treated as
// having no size.
void setVoteButton(const UIButton::Ptr& button, const std::optional<std::string>& count, const char* image) {
  if (!button) return;
  auto& theme = ThemeManager::sharedInstance();
  auto icon = theme.imageNamed(image);
  button->setImage(icon, UIControlStateNormal);
  button->setTitle(count && !count->empty() ? *count : "0", UIControlStateNormal);
  button->setTitleColor(theme.buttonColor(), UIControlStateNormal);
  // The title sits under the image; the image moves over the title's middle.
  const CGSize size = icon ? icon->size() : CGSizeZero;
  // The negative left inset takes back the width the icon occupies, and the top inset pushes the
  // title below it. A 20 by 20 icon gives a top of 24 and a left of -20.
  button->setTitleEdgeInsets(UIEdgeInsetsMake(size.height + 4, -size.width, 2, 0));
  // Measured after setTitle above, so the width belongs to the new count and not to the one a
  // reused cell showed before.
  const CGSize title = NSStringDrawing::sizeWithFont(button->currentTitle(), button->titleLabel()->font());
  const double lift = title.height / 2 + 2;
  // Opposite insets move the image without resizing it. A title 10 wide and 14 high gives a lift
  // of 14 / 2 + 2 = 9, so the icon goes up by 9 and right by 5.
  button->setImageEdgeInsets(UIEdgeInsetsMake(-lift, title.width / 2, lift, -title.width / 2));
  button->titleLabel()->setTextAlignment(NSTextAlignmentCenter);
}

}  // namespace

// ---------------------------------------------------------------- sections and heights

void SummaryViewController::refreshRowStates() {
  // Takes one snapshot of the download records, keyed by chapter id, from which fillChapterCell
  // draws icons and progress without a query per row. The map is cleared first, so a failed query
  // leaves rows without a state instead of with old ones.
  rowStates_.clear();
  const auto records = DownloadRecords::queryAllChapterItems();
  if (!records) return;
  for (const auto& record : *records) {
    if (!rowIsLive(record)) continue;
    // A record without a chapter id lands under the empty key. If two records share an id, the
    // later one replaces the earlier.
    rowStates_[record.chapterId().value_or("")] = RowState{record.downloadState(), record.downloadPercent()};
  }
}

// The snapshot has to be renewed before reloadData, because the cells read rowStates_ while they
// are filled. Calling reloadData alone would redraw the previous download states.
void SummaryViewController::reloadTable() {
  if (!tableView_) return;
  refreshRowStates();
  tableView_->reloadData();
}

// The table has no sections until showSummaryData has set isHaveData_, so no cell is built from a
// reply that has not come yet.
long SummaryViewController::numberOfSectionsInTableView(UITableView&) { return isHaveData_ ? static_cast<long>(kSectionCount) : 0L; }

// Outside the chapter section there is one fixed row per section. The history section keeps its
// row even without a history; heightForRowAtIndexPath and cellForRowAtIndexPath then collapse and
// hide it.
long SummaryViewController::numberOfRowsInSection(UITableView&, long section) {
  if (section == kChapterSection) return static_cast<long>(manager_->chaptersArray().size());
  return section >= kBasicSection && section < kSectionCount ? 1 : 0;
}

// Missing and empty descriptions both become the localized placeholder. Measuring and drawing go
// through this method, so the row height fits the text that is really shown.
std::string SummaryViewController::descriptionText() const {
  const std::string text = manager_->description().value_or("");
  return text.empty() ? NSLocalizedString("NoHaveComment") : text;
}

// The height limit of 1e6 is there so that the text is measured in full, not cut. The wrapping
// mode has to match the one fillBriefCell gives the unfolded label, or the measured height would
// not fit the drawn lines.
CGSize SummaryViewController::descriptionSize(const std::shared_ptr<UIFont>& font) const {
  return NSStringDrawing::sizeWithFont(descriptionText(), font, CGSizeMake(kDescriptionWidth, 1e6),
                                       NSLineBreakByCharWrapping);
}

// Must agree with fillBriefCell about when the description is folded. With a line height of 17, a
// text 51 high counts as 3 lines: folded the row is 2 * 17 + 24 = 58, unfolded 51 + 24 = 75. A
// folded single line gives 17 + 14 = 31.
CGFloat SummaryViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
  switch (indexPath.section) {
    case kBasicSection: return kBasicRowHeight;
    case kBriefSection: {
      // This font stands in for the label's, since no cell is at hand here. fillBriefCell measures
      // with the label's own font, so a change of that font in the layout has to be repeated here
      // and in didSelectRowAtIndexPath.
      auto font = UIFont::systemFontOfSize(14);
      const CGSize size = descriptionSize(font);
      const int lines = static_cast<int>(size.height / font->lineHeight());
      if (isOpenDropDown_) return size.height + 24;
      if (lines > 2) return 2 * font->lineHeight() + 24;
      return size.height + 14;
    }
    // Without a history id the row takes no space; its cell is hidden under the same condition.
    case kHistorySection: return manager_->historyId().value_or("").empty() ? 0 : kHistoryRowHeight;
    case kSortSection: return kSortRowHeight;
    default: return kChapterRowHeight;
  }
}

// ---------------------------------------------------------------- rows

UITableViewCell::Ptr SummaryViewController::cellFromLayout(UITableView& tableView, const char* identifier,
                                                           const char* layout) {
  // A waiting cell is reused before the layout is loaded again. The caller must refill whatever
  // the cell shows, as it still carries the content of its former row.
  if (auto reused = tableView.dequeueReusableCellWithIdentifier(identifier)) return reused;
  auto loaded = LayoutLoader::load(layout, nullptr);
  UITableViewCell::Ptr cell;
  if (loaded.ok() && !loaded.value().empty()) cell = std::dynamic_pointer_cast<UITableViewCell>(loaded.value()[0]);
  // If the layout fails to load or its first object is not a cell, a plain cell takes its place,
  // so the table gets a cell in either case. The tag lookups then find nothing and the fill
  // methods leave it blank.
  if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, identifier);
  // Dequeuing goes by this identifier, so a cell loaded from a layout has to carry the name that
  // the next call asks for.
  cell->setReuseIdentifier(identifier);
  return cell;
}

UITableViewCell::Ptr SummaryViewController::cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  UITableViewCell::Ptr cell;
  switch (indexPath.section) {
    case kBasicSection:
      cell = cellFromLayout(tableView, "basicCell", "BasicInformation");
      fillBasicCell(cell);
      break;
    case kBriefSection:
      cell = cellFromLayout(tableView, "bfiefCell", "BriefIntroduction");
      {
        // The label is sized for the row's height: the cell (and its content
        // view) take that height first, so that sizing the row afterwards
        // does not stretch the label again.
        CGRect frame = cell->frame();
        frame.size.height = heightForRowAtIndexPath(tableView, indexPath);
        cell->setFrame(frame);
        cell->layoutIfNeeded();  // the content view takes that height too
      }
      fillBriefCell(cell);
      break;
    case kHistorySection: {
      cell = cellFromLayout(tableView, "itemCell", "bookItemCell");
      const std::string name = manager_->historyName().value_or("");
      // The name is shown only when both the id and the name are present; otherwise the prefix is
      // followed by the localized "None".
      const std::string title =
          NSLocalizedString("SummaryHistory") + (manager_->historyId().value_or("").empty() || name.empty()
                                                     ? NSLocalizedString("None")
                                                     : name);
      // The title is passed separately because historyChapter may return null for a chapter no
      // longer listed. The row can then still name it, while its buttons carry no chapter.
      fillChapterCell(cell, historyChapter(), title);
      cell->setHidden(manager_->historyId().value_or("").empty());
      break;
    }
    case kSortSection:
      cell = cellFromLayout(tableView, "sortByCell", "SortBy");
      fillSortCell(cell);
      break;
    default:
      cell = cellFromLayout(tableView, "itemCell", "bookItemCell");
      fillChapterCell(cell, chapterAtDisplayRow(indexPath.row), std::nullopt);
      // History and chapter rows share the "itemCell" identifier. A cell last used for a hidden
      // history row would stay invisible here without this reset.
      cell->setHidden(false);
      break;
  }
  // The description row keeps its selection style because tapping it folds the text; taps on other
  // rows do nothing beyond deselecting them.
  if (indexPath.section != kBriefSection) cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
  return cell;
}

void SummaryViewController::fillBasicCell(const UITableViewCell::Ptr& cell) {
  // Remembered so that setButtonsEnabled can reach the buttons of this cell later. The reference
  // is weak, so it does not keep a discarded cell alive.
  basicCell_ = cell;
  auto& theme = ThemeManager::sharedInstance();
  auto weak = weakSelf();
  if (auto cover = tagged<UIImageView>(cell, kCoverTag)) loadCoverImage(cover);
  if (auto author = tagged<UILabel>(cell, kAuthorTag)) {
    author->setText(NSLocalizedString("SummaryAuthor") + manager_->author());
    styleLabel(author);
  }
  if (auto reads = tagged<UILabel>(cell, kReadCountTag)) {
    reads->setText(NSLocalizedString("SummaryReadCount") + manager_->readCount().value_or("0"));
    styleLabel(reads);
  }
  if (auto bg = tagged<UIImageView>(cell, kVoteBgTag)) bg->setImage(theme.imageNamed("voted_red_black_tickets_bg"));
  const std::pair<int, const char*> votes[] = {{kRedVoteTag, "summary_red_tickets"}, {kBlackVoteTag, "summary_black_tickets"}};
  for (const auto& [tag, image] : votes) {
    auto button = tagged<UIButton>(cell, tag);
    if (!button) continue;
    setVoteButton(button, tag == kRedVoteTag ? manager_->redTicketCount() : manager_->blackTicketCount(), image);
    // A reused cell still has the handler of its last filling. Without the removal one tap would
    // call voteEvent once for each time the cell was filled. The other buttons on this page follow
    // the same pattern.
    button->removeTarget(this);
    // The handler runs long after this loop, so it gets its own copy of the tag instead of leaning
    // on a binding into the local array.
    const int voteTag = tag;
    // The button is held by the table and the table by the page, so the handler takes the page
    // weakly. A strong capture would close a circle and keep the page from being destroyed.
    button->addTarget(this, [weak, voteTag]() {
      if (auto self = weak.lock()) self->voteEvent(voteTag);
    }, UIControlEventTouchUpInside);
  }
  if (auto read = tagged<UIButton>(cell, kReadTag)) {
    setButtonBackgrounds(read, "common_button_normal_bg", "common_button_highlight_bg");
    read->setTitle(NSLocalizedString("SummaryRead"), UIControlStateNormal);
    read->removeTarget(this);
    read->addTarget(this, [weak]() {
      if (auto self = weak.lock()) self->readEvent();
    }, UIControlEventTouchUpInside);
  }
  if (auto shelf = tagged<UIButton>(cell, kShelfTag)) {
    setButtonBackgrounds(shelf, "common_button_normal_bg", "common_button_highlight_bg");
    // The flag comes from the latest reply through showSummaryData, so this title changes on the
    // next reload after a reply and not by itself.
    shelf->setTitle(NSLocalizedString(shelfShowsRemove_ ? "RemoveFromBookShalf" : "AddToBookShalf"), UIControlStateNormal);
    shelf->removeTarget(this);
    shelf->addTarget(this, [weak]() {
      if (auto self = weak.lock()) self->addToBookShalf();
    }, UIControlEventTouchUpInside);
  }
  if (auto status = tagged<UIImageView>(cell, kStatusTag))
    status->setImage(theme.imageNamed(manager_->isFinished() ? "book_status_finished" : "book_status_serial"));
  if (auto line = tagged<UIImageView>(cell, kBasicSeparatorTag)) line->setImage(theme.imageNamed("tableviewcell_sepline"));
  // A newly loaded cell starts with the state its layout gives it. Applying the remembered state
  // again works only after basicCell_ has been set above.
  setButtonsEnabled(buttonsEnabled_);
}

void SummaryViewController::fillBriefCell(const UITableViewCell::Ptr& cell) {
  auto& theme = ThemeManager::sharedInstance();
  auto label = tagged<UILabel>(cell, kBriefTextTag);
  auto fold = tagged<UIButton>(cell, kBriefFoldTag);
  if (auto line = tagged<UIImageView>(cell, kBriefSeparatorTag)) line->setImage(theme.imageNamed("tableviewcell_sepline"));
  if (!label) return;
  styleLabel(label);
  label->setText(descriptionText());
  auto font = label->font();
  // The line count below decides between three looks: short text shown whole, long text unfolded,
  // and long text cut to two lines. A text 34 high with a line height of 17 counts as 2 lines and
  // is short.
  const CGSize size = descriptionSize(font);
  const int lines = static_cast<int>(size.height / font->lineHeight());
  CGRect frame = label->frame();
  if (lines <= 2) {
    label->setNumberOfLines(2);
    label->setLineBreakMode(NSLineBreakByCharWrapping);
    frame.size.height = size.height;
  } else if (isOpenDropDown_) {
    // Zero means no line limit for a label, so the whole measured height gets filled.
    label->setNumberOfLines(0);
    label->setLineBreakMode(NSLineBreakByCharWrapping);
    frame.size.height = size.height;
  } else {
    label->setNumberOfLines(2);
    // The ellipsis at the end tells the reader that text is left out. The frame is two line
    // heights, matching the folded branch of heightForRowAtIndexPath.
    label->setLineBreakMode(NSLineBreakByTruncatingTail);
    frame.size.height = 2 * font->lineHeight();
  }
  label->setFrame(frame);
  if (!fold) return;
  // There is nothing to unfold at two lines or fewer. The value is set both ways because a reused
  // cell may come with the button hidden from a shorter text.
  fold->setHidden(lines <= 2);
  fold->setBackgroundImage(theme.imageNamed(isOpenDropDown_ ? "summary_up_arrow" : "summary_down_arrow"),
                           UIControlStateNormal);
  auto weak = weakSelf();
  fold->removeTarget(this);
  fold->addTarget(this, [weak]() {
    if (auto self = weak.lock()) self->toggleDescription();
  }, UIControlEventTouchUpInside);
}

// Kept apart from fillSortCell so that changeOrder can recolour the two buttons on a visible cell
// without refilling it.
void SummaryViewController::setSortButtonBackgrounds(const UITableViewCell::Ptr& cell) {
  auto& theme = ThemeManager::sharedInstance();
  for (int tag : {kServerOrderTag, kReversedOrderTag}) {
    auto button = tagged<UIButton>(cell, tag);
    if (!button) continue;
    // The two tests agree for exactly one button. At status_ 0 the server order button compares
    // true with true and is selected; at status_ 1 the reversed button compares false with false
    // and is selected.
    const bool selected = (tag == kServerOrderTag) == (status_ == 0);
    button->setBackgroundImage(theme.imageNamed(selected ? "summary_sort_btn_selected" : "summary_sort_btn_normal"),
                               UIControlStateNormal);
  }
}

void SummaryViewController::fillSortCell(const UITableViewCell::Ptr& cell) {
  auto& theme = ThemeManager::sharedInstance();
  auto weak = weakSelf();
  const std::pair<int, const char*> orders[] = {{kServerOrderTag, "summary_btn_up_arrow"},
                                                {kReversedOrderTag, "summary_btn__down_arrow"}};
  for (const auto& [tag, image] : orders) {
    auto button = tagged<UIButton>(cell, tag);
    if (!button) continue;
    button->setImage(theme.imageNamed(image), UIControlStateNormal);
    button->setTitleColor(theme.buttonColor(), UIControlStateNormal);
    button->removeTarget(this);
    const int orderTag = tag;
    button->addTarget(this, [weak, orderTag]() {
      if (auto self = weak.lock()) self->changeOrder(orderTag);
    }, UIControlEventTouchUpInside);
  }
  setSortButtonBackgrounds(cell);
  if (auto line = tagged<UIImageView>(cell, kSortSeparatorTag)) {
    line->setImage(theme.imageNamed("tableviewcell_sepline"));
    // The line is made transparent, not hidden, when there is no history id, and has to be
    // restored to 1 when a later reply brings one.
    line->setAlpha(manager_->historyId().value_or("").empty() ? 0 : 1);
  }
  const std::pair<int, const char*> actions[] = {{kDownloadAllTag, "SummaryDownloadAll"},
                                                 {kDownloadManagerTag, "SummaryDownloadManager"}};
  for (const auto& [tag, title] : actions) {
    auto button = tagged<UIButton>(cell, tag);
    if (!button) continue;
    setButtonBackgrounds(button, "summary_sort_btn_normal", "summary_sort_btn_selected");
    button->setTitle(NSLocalizedString(title), UIControlStateNormal);
    button->removeTarget(this);
    const bool all = tag == kDownloadAllTag;
    button->addTarget(this, [weak, all]() {
      auto self = weak.lock();
      if (!self) return;
      if (all) {
        self->downLoadWholeBook();
      } else {
        self->infoDownLoadManagerBtnEvent();
      }
    }, UIControlEventTouchUpInside);
  }
}

// Fills both history and chapter rows. A given title overrides the chapter's name, and a null
// chapter is allowed: the row then has no download state and its buttons hand null to their
// handlers.
void SummaryViewController::fillChapterCell(const UITableViewCell::Ptr& cell,
                                            const std::shared_ptr<SummaryChapterItem>& chapter,
                                            std::optional<std::string> title) {
  auto& theme = ThemeManager::sharedInstance();
  auto weak = weakSelf();
  if (auto bg = tagged<UIImageView>(cell, kRowBgTag)) bg->setImage(theme.imageNamed("summary_item_bg"));
  auto titleButton = tagged<UIButton>(cell, kRowTitleTag);
  auto download = tagged<UIButton>(cell, kRowDownloadTag);
  if (titleButton) {
    titleButton->setTitle(title ? *title : (chapter ? chapter->chapterName() : ""), UIControlStateNormal);
    titleButton->setTitleColor(theme.labelColor(), UIControlStateNormal);
    titleButton->setTitleColor(theme.labelColor(), UIControlStateHighlighted);
    titleButton->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    // The handlers read the chapter from the button when it is tapped. Storing it even when null
    // matters, since a reused button would otherwise still point to the chapter of its former row.
    NSObjectRefTag::setStrongRefTag(titleButton, chapter);
    titleButton->removeTarget(this);
    // The handler is stored inside this button, so holding the button strongly in it would keep
    // the button alive for good.
    std::weak_ptr<UIButton> weakButton = titleButton;
    titleButton->addTarget(this, [weak, weakButton]() {
      auto self = weak.lock();
      auto sender = weakButton.lock();
      if (self && sender) self->readChapter(NSObjectRefTag::strongRefTagAs<SummaryChapterItem>(sender));
    }, UIControlEventTouchUpInside);
  }
  if (download) {
    NSObjectRefTag::setStrongRefTag(download, chapter);
    download->removeTarget(this);
    std::weak_ptr<UIButton> weakButton = download;
    download->addTarget(this, [weak, weakButton]() {
      auto self = weak.lock();
      auto sender = weakButton.lock();
      if (self && sender) self->bookItemDownLoadEvent(NSObjectRefTag::strongRefTagAs<SummaryChapterItem>(sender), sender);
    }, UIControlEventTouchUpInside);
  }
  // Stays empty for a null chapter and for one without a download record. The icon and the bar
  // below both take that as "no download".
  std::optional<RowState> entry;
  if (chapter) {
    const auto found = rowStates_.find(chapter->chapterId());
    if (found != rowStates_.end()) entry = found->second;
  }
  if (download) {
    const std::string icon = stateIconName(entry ? std::optional<int>(entry->state) : std::nullopt);
    // An empty name clears the image on purpose, because a reused cell would go on showing the
    // icon of another chapter.
    download->setImage(icon.empty() ? nullptr : theme.imageNamed(icon), UIControlStateNormal);
  }
  if (auto bar = tagged<UIImageView>(cell, kRowProgressTag)) {
    bar->setImage(theme.imageNamed("summary_progress_bar"));
    CGRect frame = bar->frame();
    // The percent is used as a fraction: 0.5 fills half of kRowProgressWidth. Without an entry the
    // width is set to 0, which also wipes the bar left by a former row.
    frame.size.width = entry ? entry->percent * kRowProgressWidth : 0;
    bar->setFrame(frame);
  }
}

// Maps a table row to a chapter without reordering the array itself. With 10 chapters in reversed
// order, row 0 gives index 9 and row 9 gives index 0. A row outside the list gives null.
std::shared_ptr<SummaryChapterItem> SummaryViewController::chapterAtDisplayRow(long row) const {
  const auto& chapters = manager_->chaptersArray();
  const long count = static_cast<long>(chapters.size());
  if (row < 0 || row >= count) return nullptr;
  return chapters[static_cast<std::size_t>(status_ == 1 ? count - 1 - row : row)];
}

// Searches the current list for the history id and returns the first match. The entries are
// dereferenced unchecked, so chaptersArray must not contain null.
std::shared_ptr<SummaryChapterItem> SummaryViewController::historyChapter() const {
  const std::string historyId = manager_->historyId().value_or("");
  if (historyId.empty()) return nullptr;
  for (const auto& chapter : manager_->chaptersArray()) {
    if (chapter->chapterId() == historyId) return chapter;
  }
  // A history chapter that left the list carries no chapter: its buttons
  // must not act on another one.
  return nullptr;
}

// ---------------------------------------------------------------- description and order

void SummaryViewController::toggleDescription() {
  // The flag has to change before the reload, because both the row height and the cell are worked
  // out from it again.
  isOpenDropDown_ = !isOpenDropDown_;
  if (tableView_) tableView_->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(0, kBriefSection)},
                                                     UITableViewRowAnimationAutomatic);
}

void SummaryViewController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.section != kBriefSection) return;
  auto font = UIFont::systemFontOfSize(14);
  const int lines = static_cast<int>(descriptionSize(font).height / font->lineHeight());
  // Folded text of up to two lines has nothing more to show. Unfolded text may still be closed,
  // even if a newer reply made it short.
  if (!isOpenDropDown_ && lines < 3) return;
  toggleDescription();
}

void SummaryViewController::changeOrder(int tag) {
  // A tag other than kServerOrderTag means reversed order. Choosing the order already in use ends
  // below without scrolling or reloading.
  const int wanted = tag == kServerOrderTag ? 0 : 1;
  if (wanted == status_) return;
  status_ = wanted;
  if (!tableView_) return;
  const NSIndexPath sortRow = NSIndexPath::indexPathForRow(0, kSortSection);
  // The sort row may be off screen and have no cell. Nothing is lost then, since fillSortCell
  // colours the buttons from status_ when the row comes back.
  if (auto cell = tableView_->cellForRowAtIndexPath(sortRow)) setSortButtonBackgrounds(cell);
  // The sort row is brought to the top so that the reordered list starts right below it; only the
  // chapter section is then rebuilt.
  tableView_->selectRowAtIndexPath(sortRow, true, UITableViewScrollPositionTop);
  tableView_->reloadSections({kChapterSection}, UITableViewRowAnimationFade);
}

// ---------------------------------------------------------------- reading

void SummaryViewController::showNoChapterOverlay() {
  auto window = UIApplicationAdditions::mainWindow();
  if (!window) return;
  // An overlay still on the window is removed at once and without animation, so that repeated taps
  // do not pile up overlays.
  ProgressHUD::hideHUDForView(window, false);
  auto hud = ProgressHUD::showHUDAddedTo(window, true);
  hud->setMode(ProgressHUDModeText);
  hud->setLabelText(kNoChapterText);
  // Without this the faded overlay would remain a subview of the window after its time is up.
  hud->setRemoveFromSuperViewOnHide(true);
  hud->hide(true, kNoChapterOverlaySeconds);
}

// Resumes from the history if there is one, otherwise starts at the first chapter. A history whose
// chapter has left the list shows the overlay and does not fall back to the first chapter.
void SummaryViewController::readEvent() {
  Analytics::sharedInstance().event("Sum_Read");
  std::shared_ptr<SummaryChapterItem> chapter;
  int page = 1;
  if (!manager_->historyId().value_or("").empty()) {
    chapter = historyChapter();
    // Pages count from 1 and a stored 0 means no page is known, so 0 opens page 1 while 7 opens
    // page 7.
    page = manager_->historyCurrentPage() == 0 ? 1 : manager_->historyCurrentPage();
  } else if (!manager_->chaptersArray().empty()) {
    // This is the first chapter of the array, whichever order the table shows at the moment.
    chapter = manager_->chaptersArray().front();
  }
  if (!chapter) {
    showNoChapterOverlay();
    return;
  }
  openReader(chapter, page, true);
}

// A null chapter comes from a history row whose chapter is not in the list. For the history
// chapter the stored page is used, so tapping it in the chapter list also resumes there; other
// chapters open at page 1.
void SummaryViewController::readChapter(const std::shared_ptr<SummaryChapterItem>& chapter) {
  if (!chapter) {
    showNoChapterOverlay();
    return;
  }
  const bool isHistory = chapter->chapterId() == manager_->historyId().value_or("");
  const int page = isHistory && manager_->historyCurrentPage() != 0 ? manager_->historyCurrentPage() : 1;
  openReader(chapter, page, false);
}

void SummaryViewController::openReader(const std::shared_ptr<SummaryChapterItem>& chapter, int page,
                                       bool fromReadButton) {
  // The chapter is dereferenced here without a test, so both callers rule out null first. The
  // download state is asked afresh instead of taken from rowStates_, which may be older.
  const ChapterDownloadItem entry = entryOf(*chapter);
  const bool complete = entry && entry.downloadState() == ChapterDownloadStateComplete;
  // A chapter row's complete chapter opens only when its files are whole.
  if (complete && !fromReadButton && !checkChapterIntegratedWithChapterDownloadItem(entry)) return;
  Json props = Json::object();
  // Optional values are added only when present, so the reader finds a missing key and not an
  // empty value.
  auto put = [&props](const char* key, const std::optional<std::string>& value) {
    if (value) props[key] = *value;
  };
  props[ReaderPropsKey::bookId] = bookId_;
  props[ReaderPropsKey::bookName] = bookName();
  props[ReaderPropsKey::chapterId] = chapter->chapterId();
  put(ReaderPropsKey::authorId, manager_->authorId());
  props[ReaderPropsKey::shareImgUrl] = manager_->cover();
  props[ReaderPropsKey::commentCount] = manager_->commentCount();
  // A completely downloaded chapter is read from its directory, another one from its address on
  // the network. Just one of the two keys is set.
  if (complete) {
    props[ReaderPropsKey::downloadUrl] = entry.actualDownloadDirectoryPath();
  } else {
    props[ReaderPropsKey::jsonUrl] = chapter->jsonUrl();
  }
  // The list is left out in one case: the read button with a complete chapter. It is sent in the
  // array's order, not in the order the table shows.
  if (!complete || !fromReadButton) {
    Json chapters = Json::array();
    for (const auto& item : manager_->chaptersArray()) chapters.push_back(item->toJson());
    props[ReaderPropsKey::chapterArray] = chapters;
  }
  props[ReaderPropsKey::chapterName] = chapter->chapterName();
  if (fromReadButton) props[ReaderPropsKey::recent] = true;
  props[ReaderPropsKey::pageNo] = page;
  if (fromReadButton) put(ReaderPropsKey::description, manager_->description());
  // Without a registered reader service the tap has no effect. The second argument tells the
  // reader whether the chapter is not fully downloaded.
  if (auto reader = ReaderServices::shared()) reader->showVCWithProps(props, !complete, {}, false, navigationController());
}
