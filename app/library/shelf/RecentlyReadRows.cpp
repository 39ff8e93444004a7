// The Recently Read page's rows: cells from the "RecentlyReadCells" layout,
// covers, selection (the detail page), continue reading, edit mode per row
// and the deletion of entries from the history.

#include "QuoralSDK/Additions/NSDate+Additions.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "common/ListRowParts.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "library/download/DownloadManager.h"
#include "library/shelf/LibraryShellHooks.h"
#include "library/shelf/RecentlyReadEntry.h"
#include "library/shelf/RecentlyReadViewController.h"
#include "net/HttpRequest.h"
#include "shell/AppDelegate.h"
#include "shell/CatalogueServices.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "widgets/BottomStatusBar.h"

namespace {

// The download state a chapter must have before continue reading opens it from its folder; a
// chapter in another state is treated as not downloaded.
constexpr int kCompleteState = 4;

// Presents `screen`, wrapped or not, on the visible screen of the
// application delegate's navigation controller.
void presentOnVisibleScreen(const UIViewController::Ptr& screen) {
  // Each link of the chain may be null, and then nothing is presented.
  auto app = AppDelegate::shared();
  auto nav = app ? app->navController() : nullptr;
  auto visible = nav ? nav->visibleViewController() : nullptr;
  if (visible) visible->presentViewController(screen, true);
}

// Accepts the bare result of viewWithTag: a null view or one that is not a label is passed over,
// so fillCell need not check its lookups.
void styleLabel(const std::shared_ptr<UIView>& view) {
  auto label = std::dynamic_pointer_cast<UILabel>(view);
  if (!label) return;
  auto& theme = ThemeManager::sharedInstance();
  label->setTextColor(theme.titleColor());
  theme.setShadowInfo(*label);
}

// The detail page of the entry's comic, as the catalogue makes it.
UIViewController::Ptr summaryViewController(const Json& entry) {
  // Gives nullptr when no catalogue is available. Both callers test for that: a row tap then
  // merely deselects, and continue reading stops.
  auto catalogue = CatalogueServices::shared();
  return catalogue ? catalogue->summaryViewController(RecentlyReadEntry::name(entry), RecentlyReadEntry::comicId(entry),
                                                      std::nullopt)
                   : nullptr;
}

}  // namespace

// Builds a cell outside the table's reuse; viewDidLoad uses one to measure the row height.
std::shared_ptr<UITableViewCell> RecentlyReadViewController::makeCell() { return ListRowParts::layoutCell(kCellsLayout); }

long RecentlyReadViewController::numberOfRowsInSection(UITableView&, long) {
  return static_cast<long>(lists().size());
}

std::shared_ptr<UITableViewCell> RecentlyReadViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                                  const NSIndexPath& indexPath) {
  auto cell = ListRowParts::dequeueLayoutCell(tableView, kCellsLayout, kCellReuseIdentifier, cellHeight_);
  const auto row = static_cast<std::size_t>(indexPath.row);
  // A row past the end of the list gets a cell that is not filled, so an index that no longer fits
  // the list is never used to read from it.
  if (row < lists().size()) fillCell(cell, lists()[row]);
  return cell;
}

// Fills a new or reused cell from the entry. Colours and images are taken from the theme on every
// fill, which is why reloading the table is enough to show a changed theme.
void RecentlyReadViewController::fillCell(const std::shared_ptr<UITableViewCell>& cell, const Json& entry) {
  // The cell owns its own copy of the entry. The continue button reads this copy, so a tap still
  // finds the right comic after the list has been replaced or its rows have moved.
  NSObjectRefTag::setStrongRefTag(cell, std::make_shared<Json>(entry));
  auto& theme = ThemeManager::sharedInstance();
  if (auto name = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(kNameTag)))
    name->setText(RecentlyReadEntry::name(entry));
  if (auto date = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(kDateTag))) {
    date->setText(NSDateAdditions::stringWithFormat(
        NSDate(static_cast<double>(RecentlyReadEntry::historyTime(entry))), NSDateAdditions::dateFormatString()));
  }
  if (auto chapter = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(kChapterTag)))
    chapter->setText(RecentlyReadEntry::chapterName(entry));
  for (int tag : {kNameTag, kDateTag, kChapterTag, kCaptionTag}) styleLabel(cell->viewWithTag(tag));
  if (auto line = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kSeparatorTag)))
    line->setImage(theme.imageNamed("tableviewcell_sepline"));

  if (auto button = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(kContinueButtonTag))) {
    button->setBackgroundImage(theme.imageNamed("common_button_normal_bg"), UIControlStateNormal);
    button->setBackgroundImage(theme.imageNamed("common_button_highlight_bg"), UIControlStateHighlighted);
    button->setTitleColor(theme.buttonColor(), UIControlStateNormal);
    // The button's visibility follows the table's edit mode at the time of the fill;
    // beginEditingMode and cancelEditingMode reload the table after switching so that this line
    // runs again.
    button->setHidden(tableView_ && tableView_->isEditing());
    // A reused cell's button still has the action of its earlier fill. Without the removal the
    // actions would pile up and one tap would start reading several times.
    button->removeTarget(nullptr, UIControlEventTouchUpInside);
    button->removeTarget(this, UIControlEventTouchUpInside);
    auto weak = weakSelf();
    // The button stores this action, so a strong pointer to itself in the capture would be a cycle
    // that keeps the button alive for good.
    std::weak_ptr<UIButton> weakButton = button;
    button->addTarget(this, [weak, weakButton]() {
      auto self = weak.lock();
      auto sender = weakButton.lock();
      if (self && sender) self->onContinueReadButtonTap(sender);
    }, UIControlEventTouchUpInside);
  }

  ListRowParts::loadCover(std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kCoverTag)),
                          Utils::makeBigSizeCoverUrl(RecentlyReadEntry::cover(entry)));
}

// ---------------------------------------------------------------- selection and reading

void RecentlyReadViewController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  // The conversion to an unsigned type turns a negative row into a huge number, so the single
  // comparison below rejects both ends of the range.
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row < lists().size()) {
    const Json& entry = lists()[row];
    if (auto summary = summaryViewController(entry))
      presentOnVisibleScreen(UIBGNavigationController::initWithRootViewController(summary));
  }
  tableView.deselectRowAtIndexPath(indexPath, true);
}

void RecentlyReadViewController::onContinueReadButtonTap(const std::shared_ptr<UIView>& sender) {
  // The button's cell carries its entry.
  for (auto view = sender; view; view = view->superview()) {
    // The climb ends at the first enclosing cell, whether or not that cell carries an entry; a
    // button outside a cell does nothing.
    if (!std::dynamic_pointer_cast<UITableViewCell>(view)) continue;
    if (auto entry = NSObjectRefTag::strongRefTagAs<Json>(view)) continueReadingEntry(*entry);
    return;
  }
}

// Builds a navigation stack with the comic's detail page at the bottom, lets the reader push the
// chapter on top, and presents the stack. Leaving the reader therefore uncovers the detail page.
// Without a detail page nothing opens.
void RecentlyReadViewController::continueReadingEntry(const Json& entry) {
  auto summary = summaryViewController(entry);
  if (!summary) return;
  auto nav = UIBGNavigationController::initWithRootViewController(summary);
  const std::string chapterId = RecentlyReadEntry::chapterId(entry);
  std::optional<std::string> folder;
  if (!chapterId.empty()) {
    const ChapterDownloadItem record = DownloadManager::sharedManager()->queryChapterItemWithChapterId(chapterId);
    // The folder is set for a complete download alone. A chapter that is half downloaded leaves it
    // empty and is read online, provided the entry has a JsonUrl.
    if (record && record.clearlyDownloadState() == kCompleteState) folder = record.actualDownloadDirectoryPath();
  }
  // Neither downloaded nor readable online: the detail page alone.
  if (folder || RecentlyReadEntry::hasJsonUrl(entry)) {
    const auto start = RecentlyReadEntry::readingStart(entry, folder);
    // With no reader registered the step is skipped, and the stack is still presented with the
    // detail page alone.
    if (auto reader = ReaderServices::shared()) {
      reader->showVCWithProps(start.props, start.online,
                              std::static_pointer_cast<CartoonViewCtlDelegate>(weakSelf().lock()), true, nav);
    }
  }
  // This comes after the reader was given the stack, so the screen slides in with the chapter
  // already on top if the reader has pushed it by then.
  presentOnVisibleScreen(nav);
}

void RecentlyReadViewController::showSummaryView() {
  if (auto shell = LibraryShellHooks::shellNavigation()) shell->showRootModalChainViews();
}

// ---------------------------------------------------------------- edit mode per row

UITableViewCellEditingStyle RecentlyReadViewController::editingStyleForRowAtIndexPath(UITableView& tableView,
                                                                                     const NSIndexPath&) {
  // Outside edit mode the rows offer no editing control; in edit mode they offer deletion, which
  // ends in commitEditingStyle.
  return tableView.isEditing() ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

void RecentlyReadViewController::willBeginEditingRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  auto cell = tableView.cellForRowAtIndexPath(indexPath);
  auto button = cell ? cell->viewWithTag(kContinueButtonTag) : nullptr;
  // The table may have no cell for the row, for instance when it is scrolled out of view, and then
  // there is nothing to fade.
  if (!button) return;
  UIView::animateWithDuration(kFadeSeconds, [button] { button->setAlpha(0); }, nullptr);
}

void RecentlyReadViewController::didEndEditingRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  auto cell = tableView.cellForRowAtIndexPath(indexPath);
  auto button = cell ? cell->viewWithTag(kContinueButtonTag) : nullptr;
  if (!button) return;
  // The fade back starts from 0.3, so the button is faintly visible at once instead of growing out
  // of nothing.
  button->setAlpha(0.3);
  UIView::animateWithDuration(kFadeSeconds, [button] { button->setAlpha(1); }, nullptr);
}

// ---------------------------------------------------------------- deletion

void RecentlyReadViewController::commitEditingStyle(UITableView&, UITableViewCellEditingStyle style,
                                                    const NSIndexPath& indexPath) {
  if (style != UITableViewCellEditingStyleDelete) return;
  const auto row = static_cast<std::size_t>(indexPath.row);
  // The list may have become shorter since the row was drawn; an index past its end deletes
  // nothing.
  if (row >= lists().size()) return;
  deleteEntry(lists()[row]);
}

// Asks the service to remove one comic from the history. The row stays in the list until the
// answer arrives, so a failed request leaves nothing to restore.
void RecentlyReadViewController::deleteEntry(const Json& entry) {
  // The id keeps the JSON type in which the service sent it: an entry with the number 12 posts
  // {"lists":[12]}, one with the text "12" posts {"lists":["12"]}. An entry without an id posts an
  // empty text.
  const Json ids{{"lists", Json::array({entry.is_object() && entry.contains("comic_id") ? entry["comic_id"]
                                                                                        : Json("")})}};
  const std::string host = NSBundle::mainBundle().buildSetting("KLApiHost");
  auto request = HttpRequest::requestWithURL("http://" + host + "/qz/del_history");
  RequestFailureLog::nameRequest(*request, "history delete");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  request->addRequestHeader("referer", host);
  request->addPostValue("comic_id", ids.dump());
  Utils::addDefalutPostDataRequest(*request);
  auto weak = weakSelf();
  // The notice ends with the answer even when the page has gone by then.
  request->setCompletionBlock([weak, entry](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) {
      self->deleteAnswered(entry, done->responseString());
    } else {
      showDeleteNotice(isDeleteAnswer(done->responseString()));
    }
  });
  // Needs no page, because it touches shared services alone: it ends the progress notice and
  // reports the network failure.
  request->setFailedBlock([](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    BottomStatusBar::shared()->dismiss();
    Utils::notifyNetworkConnectFailed();
  });
  request->startAsynchronous();
  // This notice stays up until one of the two blocks above replaces or dismisses it.
  BottomStatusBar::shared()->showProgress(NSLocalizedString("RecentlyReadDeleting"));
}

// An answer counts as a deletion when it is an object with the key "result"; the value under that
// key is not looked at.
bool RecentlyReadViewController::isDeleteAnswer(const std::string& body) {
  const Json answer = JsonReading::parse(body);
  return answer.is_object() && answer.contains("result");
}

void RecentlyReadViewController::showDeleteNotice(bool deleted) {
  if (deleted) {
    BottomStatusBar::shared()->showSuccess(NSLocalizedString("RecentlyReadDeletedSuccessed"), kNoticeSeconds);
  } else {
    BottomStatusBar::shared()->showError(NSLocalizedString("RecentlyReadDeletedFaild"), kNoticeSeconds);
  }
}

// Takes the deleted comic out of the list and the table, then loads the history anew, since the
// removal shifts the later entries and changes the total that paging relies on.
void RecentlyReadViewController::deleteAnswered(const Json& entry, const std::string& body) {
  if (!isDeleteAnswer(body)) {
    showDeleteNotice(false);
    return;
  }
  // The row is found again by its comic: the list may have been reloaded
  // while the request ran.
  auto& list = mutableLists();
  const std::string comicId = RecentlyReadEntry::comicId(entry);
  for (std::size_t row = 0; row < list.size(); ++row) {
    if (RecentlyReadEntry::comicId(list[row]) != comicId) continue;
    // Asked before the list shrinks, so that the table is told to delete only a row it has.
    const bool shown = tableView_ && static_cast<long>(row) < tableView_->numberOfRowsInSection(0);
    // The list is shortened before the table is told, because the table compares its new row count
    // with the data source when rows are deleted.
    list.erase(list.begin() + static_cast<long>(row));
    if (shown) tableView_->deleteRowsAtIndexPaths({NSIndexPath{0, static_cast<long>(row)}}, UITableViewRowAnimationFade);
    // Stops at the first match; the erase has moved the later entries down by one, so the index no
    // longer fits the loop.
    break;
  }
  if (list.empty()) showEmptyHint("recently_read_empty_img");
  showDeleteNotice(true);
  // Clears the flag of a history request that may still be running, as requestRecentlyReadData
  // would otherwise return at once. That method cancels the older request before it starts the new
  // one.
  isRequesting_ = false;
  requestRecentlyReadData(true);
}
