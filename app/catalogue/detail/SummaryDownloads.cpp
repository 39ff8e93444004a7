// The shelf button and the downloads of the detail page: adding to and
// removing from the shelf, download all, a chapter row's download button,
// the live state and progress of the rows, the download manager button and
// the integrity check before a complete chapter is read.

#include <algorithm>
#include <cstdint>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "catalogue/detail/SummaryActionRequest.h"
#include "catalogue/detail/SummaryViewController.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSTimer.h"
#include "library/download/ChapterIntegrityPrompt.h"
#include "library/download/DownloadManager.h"
#include "library/download/DownloadManagerViewController.h"
#include "library/download/DownloadNotifications.h"
#include "library/shelf/BookshelfManager.h"
#include "net/HttpRequest.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIAlertView.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"

namespace {

namespace D = NSDictionaryAdditions;

// The order of the tests matters: isValid and isDeleted are asked only of an entity that is set.
bool isLive(const ManagedEntity& entity) { return entity && entity.isValid() && !entity.isDeleted(); }

// Queries the download manager afresh at each call and turns a dead record into an empty one, so
// callers need only test `if (entry)` before reading its state.
ChapterDownloadItem entryOf(const std::string& chapterId) {
  ChapterDownloadItem entry = DownloadManager::sharedManager()->queryChapterItemWithChapterId(chapterId);
  return isLive(entry) ? entry : ChapterDownloadItem();
}

// A reply without a message gives "", so the status bar calls below need no check of their own.
std::string messageOf(const Json& reply) { return D::stringValueForKey(reply, "message").value_or(""); }

// The shelf record of a shelf-add answer: an object naming its comic.
const Json* comicInfoOf(const Json& reply) {
  // The returned pointer points into `reply` and is good only as long as that object lives; the
  // callers use it within the answer block.
  const auto it = reply.find("comic_info");
  if (it == reply.end() || !it->is_object()) return nullptr;
  if (D::stringValueForKey(*it, "comic_id", "").empty()) return nullptr;
  return &*it;
}

// The `sta` values of a shelf-add answer after which chapters may be queued. A missing `sta` is
// read as 0 and so stops the download, as 2 and 5 do.
bool downloadGoesOn(int sta) { return sta == 1 || sta == 3 || sta == 4; }

}  // namespace

// No entry at all gives "download", while an entry in a state without a case here, such as
// ChapterDownloadStateNone, gives "". resetCell turns "" into no image instead of asking the theme
// for it.
std::string SummaryViewController::stateIconName(const std::optional<int>& state) {
  if (!state) return "download";
  switch (*state) {
    case ChapterDownloadStatePaused: return "dlmgr_item_status_icon_pause";
    case ChapterDownloadStateDownloading: return "dlmgr_item_status_icon_downloading";
    case ChapterDownloadStateWaiting: return "dlmgr_item_status_icon_pending";
    case ChapterDownloadStateComplete: return "dlmgr_item_status_icon_complete";
    case ChapterDownloadStateFailed: return "dlmgr_download_failed";
    default: return "";
  }
}

// ---------------------------------------------------------------- the shelf add request

void SummaryViewController::sendShelfAdd(std::function<void(const Json& reply)> answer, std::function<void()> failed) {
  // Shared by the shelf button, download all and the single chapter download; each caller decides
  // what `sta` means for it. The blocks hold only what the caller captured, which is why the
  // callers capture the page weakly.
  auto request = SummaryActionRequest::shelfAddRequest(bookId_);
  request->setCompletionBlock([answer](const std::shared_ptr<HttpRequest>& done) {
    // A body that yields no object still counts as an answer: `answer` gets {} and then reads
    // `sta` as 0, while `failed` is kept for requests that did not complete.
    answer(SummaryActionRequest::replyObject(*done).value_or(Json::object()));
  });
  request->setFailedBlock([failed](const std::shared_ptr<HttpRequest>& lost) {
    RequestFailureLog::failed(*lost);
    failed();
  });
  // Started last, when both blocks are in place, so no outcome can come in without a handler.
  request->startAsynchronous();
}

// Null when the first row's cell is gone or has no such button; each caller has to check.
UIButton::Ptr SummaryViewController::shelfButton() const {
  auto cell = basicCell_.lock();
  return cell ? std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(kShelfTag)) : nullptr;
}

void SummaryViewController::setShelfTitle(bool inShelf) {
  // Stored even when there is no button at the moment, so the flag does not depend on the cell
  // being alive.
  shelfShowsRemove_ = inShelf;
  if (auto button = shelfButton())
    button->setTitle(NSLocalizedString(inShelf ? "RemoveFromBookShalf" : "AddToBookShalf"), UIControlStateNormal);
}

// ---------------------------------------------------------------- shelf button

void SummaryViewController::addToBookShalf() {
  // Decided at the tap and carried through the login, so the event logged below and the action
  // taken afterwards agree even if the shelf state changes in between.
  const bool adding = !manager_->isInBookShelf();
  Analytics::sharedInstance().event("Sum_Bookshelf", adding ? "加入" : "移出");
  auto weak = weakSelf();
  AppContext::sharedContext()->userLoginWithBlock([weak, adding](bool loggedIn) {
    auto self = weak.lock();
    if (!self || !loggedIn) return;
    if (adding) {
      self->writeSummayData();
      self->addToBookShalfByType();
      return;
    }
    // Stays disabled until onBookshelfRemoveBookSuccessed enables it again, which keeps a second
    // tap from sending the removal twice.
    if (auto button = self->shelfButton()) button->setUserInteractionEnabled(false);
    BookshelfManager::sharedManager()->deleteItemAndNotifyServerByComicId(self->bookId_);
  });
}

// Sends the shelf add with the button disabled; both the answer and the failure block enable it
// again, so a new way out of either block must do the same.
void SummaryViewController::addToBookShalfByType() {
  if (auto button = shelfButton()) button->setUserInteractionEnabled(false);
  auto weak = weakSelf();
  sendShelfAdd(
      [weak](const Json& reply) {
        const int sta = D::intValueForKey(reply, "sta", 0);
        auto self = weak.lock();
        // 1, 4 and 5 leave the comic shown as on the shelf, 2 and 3 as not on it. With another
        // value, or none, the record and the title stay as they are and only the progress notice
        // goes away.
        if (sta == 1 || sta == 4 || sta == 5) {
          // The notice is updated even if the page is gone: the status bar is shared and would
          // otherwise keep showing the progress text.
          BottomStatusBar::shared()->showSuccess(messageOf(reply), kNoticeSeconds);
          if (self) {
            self->manager_->setIsInBookShelf(true);
            self->setShelfTitle(true);
          }
        } else if (sta == 2 || sta == 3) {
          BottomStatusBar::shared()->showError(messageOf(reply), kNoticeSeconds);
          if (self) {
            self->manager_->setIsInBookShelf(false);
            self->setShelfTitle(false);
          }
        } else {
          BottomStatusBar::shared()->dismiss();
        }
        // Asked for after every answer, whatever its `sta` and whether or not the page still
        // exists, because the shelf outlives this page.
        BookshelfManager::sharedManager()->requestRemoteData();
        if (self) {
          if (auto button = self->shelfButton()) button->setUserInteractionEnabled(true);
        }
      },
      [weak]() {
        BottomStatusBar::shared()->dismiss();
        if (auto self = weak.lock()) {
          self->manager_->setIsInBookShelf(false);
          if (auto button = self->shelfButton()) button->setUserInteractionEnabled(true);
        }
        Utils::notifyNetworkConnectFailed();
      });
  // Stays up until one of the two blocks above replaces or dismisses it.
  BottomStatusBar::shared()->showProgress("正在加入书架...");
}

void SummaryViewController::onBookshelfRemoveBookSuccessed(const NSNotification& notification) {
  // Done before the comic is compared, so a notification without a matching id still gives the
  // button back.
  if (auto button = shelfButton()) button->setUserInteractionEnabled(true);
  const std::string comicId = D::stringValueForKey(notification.userInfo, "comicId", "");
  if (comicId.empty() || comicId != bookId_) return;
  // A missing flag is read as false, a removal that did not happen: the comic stays on the shelf
  // and the title stays on remove. With true, the record becomes false and the title offers adding
  // again.
  const bool removed = D::boolValueForKey(notification.userInfo, "isRemoveSuccessed", false);
  manager_->setIsInBookShelf(!removed);
  setShelfTitle(!removed);
}

// The record is marked in either case, but the title changes only if the local shelf already finds
// the comic.
void SummaryViewController::setInfoBookShalf() {
  manager_->setIsInBookShelf(true);
  if (BookshelfManager::sharedManager()->queryItemByComicId(bookId_)) setShelfTitle(true);
}

// ---------------------------------------------------------------- downloads

void SummaryViewController::queueChapters(const BookshelfItem& shelfItem,
                                          const std::vector<std::shared_ptr<SummaryChapterItem>>& chapters, bool batch) {
  // Pushes chapters that have no entry or one in state None, and sets failed ones back to waiting.
  // Paused, downloading, waiting and complete chapters are left alone, so using download all twice
  // does not queue a chapter twice or wake one the user paused.
  auto manager = DownloadManager::sharedManager();
  // Has to be paired with endBatchPushItems below; keep the loop free of early returns.
  if (batch) manager->beginBatchPushItems();
  for (const auto& chapter : chapters) {
    const ChapterDownloadItem entry = entryOf(chapter->chapterId());
    if (!entry || entry.downloadState() == ChapterDownloadStateNone) {
      manager->pushDownloadChapterAndAddObserver(shelfItem, chapter->tag(), chapter->chapterId(),
                                                 chapter->chapterName(), chapter->downLoadUrl());
    } else if (entry.downloadState() == ChapterDownloadStateFailed) {
      ChapterDownloadItem::notifyStateChangedWithChapterId(chapter->chapterId(), ChapterDownloadStateWaiting);
    }
  }
  if (batch) manager->endBatchPushItems();
}

// Works in a chain: login, shelf add, shelf record from the answer, then the queue. Each step runs
// only if the one before succeeded, and the page is locked again in each block because it may
// close while the login or the request is pending.
void SummaryViewController::downLoadWholeBook() {
  writeSummayData();
  Analytics::sharedInstance().event("Sum_Download_All");
  auto weak = weakSelf();
  AppContext::sharedContext()->userLoginWithBlock([weak](bool loggedIn) {
    auto self = weak.lock();
    if (!self || !loggedIn) return;
    self->sendShelfAdd(
        [weak](const Json& reply) {
          auto self = weak.lock();
          if (!self) return;
          const int sta = D::intValueForKey(reply, "sta", 0);
          // Without a shelf record there is no entry to queue under.
          const Json* info = comicInfoOf(reply);
          if (!downloadGoesOn(sta) || !info) return;
          const BookshelfItem shelfItem = BookshelfManager::sharedManager()->generateItemWithJsonObj(*info);
          if (!shelfItem) return;
          // Only 1 brings a notice and a change of the shelf button; 3 and 4 go straight on to the
          // queue.
          if (sta == 1) {
            BottomStatusBar::shared()->showSuccess(messageOf(reply), kNoticeSeconds);
            self->setInfoBookShalf();
          }
          // A copy, so that the reversal below does not touch the record's own order, on which the
          // row lookup in onDownloadStatusChangedNotification relies.
          std::vector<std::shared_ptr<SummaryChapterItem>> chapters = self->manager_->chaptersArray();
          // With status_ 1 the table lists the chapters backwards, and the queue follows what is
          // shown: tags 0, 1, 2 are pushed as 2, 1, 0.
          if (self->status_ == 1) std::reverse(chapters.begin(), chapters.end());
          self->queueChapters(shelfItem, chapters, true);
        },
        []() { Utils::notifyNetworkConnectFailed(); });
  });
}

void SummaryViewController::setChapterIcon(const std::shared_ptr<SummaryChapterItem>& chapter,
                                           const UIButton::Ptr& sender, const std::string& icon) {
  auto image = icon.empty() ? nullptr : ThemeManager::sharedInstance().imageNamed(icon);
  if (sender) sender->setImage(image, UIControlStateNormal);
  // The last-read chapter appears twice, in the list and in the history row, so its icon has to be
  // set in both places.
  if (!chapter || chapter->chapterId() != manager_->historyId().value_or("")) return;
  if (auto cell = historyCell()) {
    if (auto button = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(kRowDownloadTag)))
      button->setImage(image, UIControlStateNormal);
  }
}

// Null before the table exists or when it gives no cell for the row, so callers check the result.
UITableViewCell::Ptr SummaryViewController::historyCell() const {
  return tableView_ ? tableView_->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, kHistorySection)) : nullptr;
}

void SummaryViewController::bookItemDownLoadEvent(const std::shared_ptr<SummaryChapterItem>& chapter,
                                                  const UIButton::Ptr& sender) {
  writeSummayData();
  if (!chapter) {
    showNoChapterOverlay();
    return;
  }
  // A complete chapter is opened at once, without asking for a login; every other case goes
  // through the login below.
  const ChapterDownloadItem entry = entryOf(chapter->chapterId());
  if (entry && entry.downloadState() == ChapterDownloadStateComplete) {
    readChapter(chapter);
    setChapterIcon(chapter, sender, "dlmgr_item_status_icon_complete");
    return;
  }
  auto weak = weakSelf();
  // Held weakly because the row's button may be gone when the login ends; setChapterIcon accepts a
  // null sender and still updates the history row.
  std::weak_ptr<UIButton> weakSender = sender;
  AppContext::sharedContext()->userLoginWithBlock([weak, chapter, weakSender](bool loggedIn) {
    auto self = weak.lock();
    if (!self || !loggedIn) return;
    auto sender = weakSender.lock();
    auto manager = DownloadManager::sharedManager();
    const std::string chapterId = chapter->chapterId();
    // Queried again, since the state may have changed while the login was open; the entry read
    // before it is not reused.
    const ChapterDownloadItem entry = entryOf(chapterId);
    if (entry) {
      switch (entry.downloadState()) {
        case ChapterDownloadStateDownloading:
        case ChapterDownloadStateWaiting:
          manager->pauseDownloadChapterWithChapterId(chapterId);
          self->setChapterIcon(chapter, sender, "dlmgr_item_status_icon_pause");
          break;
        case ChapterDownloadStateComplete:
          self->readChapter(chapter);
          self->setChapterIcon(chapter, sender, "dlmgr_item_status_icon_complete");
          break;
        case ChapterDownloadStatePaused:
        case ChapterDownloadStateFailed: {
          manager->resumeDownloadChapterWithChapterId(chapterId);
          // The resume may start the chapter or only put it in line, so the entry is read once
          // more to choose between the pending and the downloading icon.
          const ChapterDownloadItem now = entryOf(chapterId);
          const bool waiting = now && now.downloadState() == ChapterDownloadStateWaiting;
          self->setChapterIcon(chapter, sender,
                               waiting ? "dlmgr_item_status_icon_pending" : "dlmgr_item_status_icon_downloading");
          break;
        }
        default:
          self->setChapterIcon(chapter, sender, "");
          break;
      }
      // A chapter with an entry is finished here; the shelf add below is only for chapters the
      // download manager does not know yet.
      return;
    }
    BottomStatusBar::shared()->showProgress("准备下载中...");
    self->sendShelfAdd(
        [weak, chapter](const Json& reply) {
          auto self = weak.lock();
          const int sta = D::intValueForKey(reply, "sta", 0);
          const Json* info = comicInfoOf(reply);
          // `self` is tested first and a closed page also gives an empty item, so after the check
          // below `self` is known to be set. A `sta` that stops the download and an answer without
          // a usable comic_info end the same way.
          const BookshelfItem shelfItem = self && downloadGoesOn(sta) && info
                                              ? BookshelfManager::sharedManager()->generateItemWithJsonObj(*info)
                                              : BookshelfItem();
          if (!shelfItem) {
            BottomStatusBar::shared()->dismiss();
            return;
          }
          if (sta == 1) {
            BottomStatusBar::shared()->showSuccess(messageOf(reply), kNoticeSeconds);
            self->setInfoBookShalf();
          } else {
            // For 3 and 4 no success notice replaces the progress text, so it has to be taken down
            // here.
            BottomStatusBar::shared()->dismiss();
          }
          self->queueChapters(shelfItem, {chapter}, false);
        },
        []() {
          BottomStatusBar::shared()->dismiss();
          Utils::notifyNetworkConnectFailed();
        });
  });
}

// ---------------------------------------------------------------- live state

void SummaryViewController::resetCell(const UITableViewCell::Ptr& cell, const ChapterDownloadItem& item) {
  // The table has no cell for a row that is not on screen, so a null cell is normal and there is
  // nothing to redraw.
  if (!cell) return;
  const std::string icon = stateIconName(item ? std::optional<int>(item.downloadState()) : std::nullopt);
  if (auto button = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(kRowDownloadTag)))
    button->setImage(icon.empty() ? nullptr : ThemeManager::sharedInstance().imageNamed(icon), UIControlStateNormal);
  if (auto bar = cell->viewWithTag(kRowProgressTag)) {
    CGRect frame = bar->frame();
    // Only the width is changed, as the percentage times the full width; without an item the bar
    // shrinks to 0.
    frame.size.width = item ? item.downloadPercent() * kNotifiedProgressWidth : 0;
    bar->setFrame(frame);
  }
}

void SummaryViewController::onDownloadStatusChangedNotification(const NSNotification& notification) {
  const std::string chapterId = D::stringValueForKey(notification.userInfo, DownloadUserInfoKeyChapterId, "");
  const ChapterDownloadItem entry = entryOf(chapterId);
  if (!entry) return;
  const BookDownloadItem book = entry.inBookDownloadItem();
  // Notifications come for chapters of other comics too; those are dropped, as are ones that
  // arrive before the table or the data is there.
  if (!isLive(book) || book.bookId().value_or("") != bookId_ || !tableView_ || !isHaveData_) return;
  // Recorded before the rows are searched, so the state is kept even when the chapter's row has no
  // cell right now.
  rowStates_[chapterId] = RowState{entry.downloadState(), entry.downloadPercent()};
  const auto& chapters = manager_->chaptersArray();
  const long count = static_cast<long>(chapters.size());
  for (long i = 0; i < count; ++i) {
    if (chapters[static_cast<std::size_t>(i)]->chapterId() != chapterId) continue;
    // The same reversal as in downLoadWholeBook, done on the index: with 10 chapters and status_
    // 1, the chapter at index 2 is in row 7.
    const long row = status_ == 1 ? count - 1 - i : i;
    resetCell(tableView_->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, kChapterSection)), entry);
    // The history row shows the same chapter a second time and needs its own redraw.
    if (chapterId == manager_->historyId().value_or("")) resetCell(historyCell(), entry);
    return;
  }
  // A chapter that is not in the list has no row to redraw.
}

// ---------------------------------------------------------------- download manager and integrity

void SummaryViewController::infoDownLoadManagerBtnEvent() {
  // Touches are off until the timer fires, so no second tap can open the manager twice during the
  // delay.
  setTouchesOnMainWindow(false);
  auto weak = weakSelf();
  NSTimer::scheduledTimerWithTimeInterval(kHandOverDelay, false, [weak](NSTimer&) {
    // Comes before the page check: if the page closed during the delay, an early return would
    // otherwise leave the whole window without touches.
    setTouchesOnMainWindow(true);
    auto self = weak.lock();
    if (!self) return;
    self->presentOnVisibleScreen(UIBGNavigationController::initWithRootViewController(DownloadManagerViewController::create()));
  });
}

bool SummaryViewController::checkChapterIntegratedWithChapterDownloadItem(const ChapterDownloadItem& item) {
  return ChapterIntegrityPrompt::check(item, [weak = weakSelf()](const std::string& chapterId, bool downloadAgain) {
    // The page is needed only as a sign of life: an answer given after it closed is dropped.
    if (weak.lock()) ChapterIntegrityPrompt::applyAnswer(chapterId, downloadAgain);
  });
}
