/*
 * Runs the chapter download queue with a limited number of slots. Waiting chapters live in the
 * store as records, while downloadingStack_ holds the tasks that occupy slots. Whatever frees a
 * slot or changes the conditions leads back to a check of the network and the Wi-Fi setting, and
 * then to filling free slots from the waiting records. Tasks can finish synchronously and re-enter
 * the manager, so loops work on copies or test again before acting, and methods hold a reference
 * to the manager while they run.
 */
#include "library/download/DownloadManager.h"

#include <algorithm>
#include <mutex>

#include "QuoralSDK/QKConfig.h"
#include "common/StatusBarNotificationManager.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "library/shelf/BookshelfManager.h"
#include "net/NetworkMonitor.h"
#include "widgets/BottomStatusBar.h"

namespace {

// Guards only the shared instance pointer. The queue itself is not covered by this lock.
std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<DownloadManager>& sharedInstance() {
  static std::shared_ptr<DownloadManager> instance;
  return instance;
}

std::string quotedName(const std::string& name) { return "\u201c" + name + "\u201d"; }

}  // namespace

// ---------------------------------------------------------------- lifetime

std::shared_ptr<DownloadManager> DownloadManager::sharedManager() {
  std::shared_ptr<DownloadManager> created;
  {
    std::lock_guard lock(sharedMutex());
    auto& instance = sharedInstance();
    if (instance) return instance;
    // Stored before setUp runs, so a nested request from an observer gets this same object instead
    // of building a second one. setUp also needs the owning shared_ptr to exist, because it calls
    // weak_from_this.
    instance = std::shared_ptr<DownloadManager>(new DownloadManager());
    created = instance;
  }
  // Outside the lock: restoring the queue posts notifications whose
  // observers may ask for the manager again.
  created->setUp();
  return created;
}

// Takes the instance out under the lock and tears it down outside it. The next sharedManager call
// then builds a new one.
void DownloadManager::resetSharedManager() {
  std::shared_ptr<DownloadManager> old;
  {
    std::lock_guard lock(sharedMutex());
    old = std::move(sharedInstance());
  }
  if (old) {
    // The question, the observer and the tasks are dropped explicitly, because another holder of
    // the shared_ptr may keep the object itself alive.
    old->dismissOnlyWifiQuestion();
    old->networkObserver_.reset();
    // Destroying the tasks cancels their requests without any handler.
    old->downloadingStack_.clear();
  }
}

DownloadManager::~DownloadManager() = default;

void DownloadManager::setUp() {
  // The observer holds only a weak reference. A strong one would make the manager own a handler
  // that owns the manager.
  std::weak_ptr<DownloadManager> weak = weak_from_this();
  networkObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      kNetworkReachabilityChangedNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->downloadConditionChange(self->onlyWifiSetting());
      });
  checkCompletedDownloadFileSize();
  checkAndStartDownloadWhenStartup();
}

// Rebuilds the running list from the stored states in two passes, interrupted chapters first and
// waiting ones after, and only then looks at the network. Tasks are created here but none starts
// until the list is complete.
void DownloadManager::checkAndStartDownloadWhenStartup() {
  auto self = shared_from_this();
  // Chapters that were downloading when the program ended.
  if (auto running = queryChapterItemsWithState(ChapterDownloadStateDownloading)) {
    for (auto& chapter : *running) {
      auto task = DownloadQueueItem::create(chapter, weak_from_this());
      // The limit may be lower than the number of interrupted chapters. With 3 of them and a limit
      // of 2, the first two take slots and the third goes back to waiting.
      if (static_cast<int>(downloadingStack_.size()) >= downloadStackSize()) {
        task->cancelDownloadAndSetState(ChapterDownloadStateWaiting);
      } else {
        downloadingStack_.push_back(std::move(task));
      }
    }
  }
  // Zero or less means the interrupted chapters already fill the limit, so the waiting records are
  // not queried.
  const int free = downloadStackSize() - static_cast<int>(downloadingStack_.size());
  if (free > 0) {
    if (auto waiting = queryChapterItemsWithState(ChapterDownloadStateWaiting)) {
      for (int i = 0; i < free && i < static_cast<int>(waiting->size()); ++i) {
        downloadingStack_.push_back(DownloadQueueItem::create((*waiting)[static_cast<std::size_t>(i)], weak_from_this()));
      }
    }
  }

  auto& monitor = NetworkMonitor::shared();
  const bool usable = monitor.isReachableViaWiFi() || (monitor.isReachable() && !onlyWifiSetting());
  // A copy, because starting or cancelling a task can change the running list during the loop.
  const auto tasks = downloadingStack_;
  if (usable) {
    for (const auto& task : tasks) {
      // A task that ended synchronously may have let another one in; start
      // only those still holding their slot.
      if (std::find(downloadingStack_.begin(), downloadingStack_.end(), task) != downloadingStack_.end()) {
        task->startDownload();
      }
    }
  } else {
    // Put back to waiting rather than paused, so that a later network change can start them
    // through fillFreeSlots.
    cancelItemsInStack(tasks, ChapterDownloadStateWaiting);
  }
}

// ---------------------------------------------------------------- settings

int DownloadManager::downloadStackSize() const {
  // A stored count outside the range the settings offer is clamped, so a
  // corrupt value can neither stop the queue nor open unlimited slots.
  return std::clamp(QKConfig::readIntegerWithKey(ConfigDefaultDownloadStackSizeKey, 1), kMinStackSize, kMaxStackSize);
}

void DownloadManager::setDownloadStackSize(int size) {
  // Clamped and stored before anything is compared, because fillFreeSlots reads the limit back
  // from the configuration.
  size = std::clamp(size, kMinStackSize, kMaxStackSize);
  (void)QKConfig::setIntegerValue(size, ConfigDefaultDownloadStackSizeKey);
  if (static_cast<int>(downloadingStack_.size()) > size) {
    // The surplus comes from the end of the list, so the tasks that took their slots first keep
    // running. Going from 3 running to a size of 1 sends the last two back to waiting.
    std::vector<std::shared_ptr<DownloadQueueItem>> surplus(downloadingStack_.begin() + size, downloadingStack_.end());
    cancelItemsInStack(surplus, ChapterDownloadStateWaiting);
  } else {
    checkAndStartDownloadInQueueByUser(false);
  }
}

// Without a stored choice the answer is true, so mobile data is not used by default.
bool DownloadManager::onlyWifiSetting() const { return QKConfig::readBoolWithKey(ConfigDownloadOnlyInWIFI, true); }

void DownloadManager::userOperateOnlyDownloadInWifi(bool onlyWifi) { downloadConditionChange(onlyWifi); }

// Applies a change of network or of the Wi-Fi setting to the running tasks. The setting comes in
// as an argument, so a user's new choice takes effect here whatever value is stored at that
// moment.
void DownloadManager::downloadConditionChange(bool onlyWifi) {
  auto self = shared_from_this();
  const auto snapshot = downloadingStack_;
  auto& monitor = NetworkMonitor::shared();
  const NetworkStatus status = monitor.currentStatus();
  // Wi-Fi is always enough; another connection counts only when the Wi-Fi restriction is off.
  if (status == NetworkStatus::ReachableViaWiFi || (status != NetworkStatus::NotReachable && !onlyWifi)) {
    fillFreeSlots();
    return;
  }
  if (status == NetworkStatus::ReachableViaWWAN) {
    // Without running tasks there is nothing to interrupt, so no notice is shown.
    if (snapshot.empty()) return;
    showNotice(true, NSLocalizedString("NetIsNotWifi"));
  }
  // Also reached without a network, but then with no notice. On mobile data with the restriction
  // on and two tasks running, the notice appears once and both go back to waiting.
  cancelItemsInStack(snapshot, ChapterDownloadStateWaiting);
}

// ---------------------------------------------------------------- deciding and filling

void DownloadManager::checkAndStartDownloadInQueueByUser(bool byUser) {
  auto self = shared_from_this();
  auto& monitor = NetworkMonitor::shared();
  const NetworkStatus status = monitor.currentStatus();
  if (status == NetworkStatus::NotReachable) {
    cancelItemsInStack(downloadingStack_, ChapterDownloadStateWaiting);
    return;
  }
  if (status == NetworkStatus::ReachableViaWWAN && onlyWifiSetting()) {
    // On restricted mobile data an automatic check starts nothing, and it leaves tasks that
    // already run alone, such as those the user allowed by answering the question.
    if (!byUser) return;
    const auto waiting = queryChapterItemsWithState(ChapterDownloadStateWaiting);
    if (waiting && !waiting->empty()) {
      std::weak_ptr<DownloadManager> weak = weak_from_this();
      // Shown in a later turn of the main queue, after the current command has returned. The weak
      // reference lets the manager go away in between.
      Dispatch::asyncMain([weak] {
        if (auto manager = weak.lock()) manager->showOnlyWifiQuestion();
      });
      return;
    }
  }
  // Reached when downloading is allowed or nothing is waiting, so a question still open no longer
  // applies.
  dismissOnlyWifiQuestion();
  fillFreeSlots();
}

// Fills slots up to the limit without looking at the network. Callers must have settled that
// first, which is how a "YES" to the question gets past the Wi-Fi setting.
void DownloadManager::fillFreeSlots() {
  auto self = shared_from_this();
  if (static_cast<int>(downloadingStack_.size()) >= downloadStackSize()) return;
  const auto waiting = queryChapterItemsWithState(ChapterDownloadStateWaiting);
  if (!waiting) return;
  for (const auto& chapter : *waiting) {
    // Tested on each pass, because the task started in the previous pass may have finished or let
    // others in.
    if (static_cast<int>(downloadingStack_.size()) >= downloadStackSize()) break;
    // A task that finished synchronously refills the slots itself; skip
    // what that inner fill already took.
    if (!chapter.isValid() || chapter.downloadState() != ChapterDownloadStateWaiting) continue;
    // A chapter can read as waiting while its task is still in the list, for instance during a
    // cancel. Skipping it avoids a second task for the same folder.
    if (findOutItemIndexInStackWithChapterId(chapter.chapterId().value_or("")) != kNotFound) continue;
    auto task = DownloadQueueItem::create(chapter, weak_from_this());
    // Added before it starts. A task that ends synchronously must be in the list for
    // removeFromStack to free its slot, and a nested fill must count it.
    downloadingStack_.push_back(task);
    task->startDownload();
  }
}

void DownloadManager::cancelItemsInStack(const std::vector<std::shared_ptr<DownloadQueueItem>>& items, int state) {
  const auto tasks = items;  // `items` may be the running list itself
  for (const auto& task : tasks) {
    // The task keeps its slot until its cancel returns, so a fill triggered meanwhile neither
    // reuses the slot nor picks the same chapter again.
    task->cancelDownloadAndSetState(state);
    removeFromStack(task);
  }
}

// Matches by pointer, not by chapter id, and does nothing when the task has already left the list.
void DownloadManager::removeFromStack(const std::shared_ptr<DownloadQueueItem>& item) {
  auto it = std::find(downloadingStack_.begin(), downloadingStack_.end(), item);
  if (it != downloadingStack_.end()) downloadingStack_.erase(it);
}

std::size_t DownloadManager::findOutItemIndexInStackWithChapterId(const std::string& chapterId) const {
  for (std::size_t i = 0; i < downloadingStack_.size(); ++i) {
    if (downloadingStack_[i]->chapterId() == chapterId) return i;
  }
  return kNotFound;
}

// ---------------------------------------------------------------- the only-Wi-Fi question

void DownloadManager::showOnlyWifiQuestion() {
  // Closes an earlier question first, so at most one is open.
  dismissOnlyWifiQuestion();
  // "YES" is passed in the cancel button's place, and clickedButtonAtIndex tests it as index 0.
  // Swapping the two labels would invert the answer.
  onlyWifiAlertView_ = UIAlertView::create(NSLocalizedString("Tips"), NSLocalizedString("ReachNotConnectWIFI"),
                                           weak_from_this(), NSLocalizedString("YES"), {NSLocalizedString("NO")});
  onlyWifiAlertView_->show();
}

void DownloadManager::dismissOnlyWifiQuestion() {
  if (!onlyWifiAlertView_) return;
  // The member is emptied before the alert closes, so a click reported during the dismissal fails
  // the identity test in clickedButtonAtIndex.
  auto alert = std::move(onlyWifiAlertView_);
  onlyWifiAlertView_.reset();
  if (alert->isVisible()) alert->dismissAnimated(false);
}

void DownloadManager::clickedButtonAtIndex(UIAlertView& alert, int index) {
  // Answers from an alert that has been replaced or dismissed are ignored.
  if (onlyWifiAlertView_.get() != &alert) return;
  auto self = shared_from_this();
  onlyWifiAlertView_.reset();
  // "YES": the chapters that get a slot now run over the mobile network.
  if (index == 0) fillFreeSlots();
}

// ---------------------------------------------------------------- queueing

void DownloadManager::pushDownloadChapterAndAddObserver(const BookshelfItem& shelfItem, int chapterIndex,
                                                        const std::string& chapterId, const std::string& chapterName,
                                                        const std::string& downloadUrl) {
  auto self = shared_from_this();
  // In batch mode a push only prepares the records and notes the id. The save, the notice and the
  // queue check wait for endBatchPushItems, so a large selection does each of them once.
  if (isInBatchInjectMode_) {
    auto context = BookshelfManager::sharedManager()->mainThreadMOC();
    BookDownloadItem book = queryAndGenerateBookItemWithBookshelfItem(shelfItem, context);
    if (!book) return;
    ChapterDownloadItem chapter = queryAndGenerateChapterItemWithBookItem(
        book, chapterIndex, chapterId, chapterName, downloadUrl, ChapterDownloadStateWaiting, context);
    // The query can return an existing record, which keeps a complete state. Such a chapter is not
    // queued again and not counted in the notice.
    if (!chapter || chapter.downloadState() == ChapterDownloadStateComplete) return;
    injectModeNeedNotificationItems_.push_back(chapterId);
    return;
  }
  BookDownloadItem book = queryAndGenerateBookItemWithBookshelfItem(shelfItem);
  if (book) {
    ChapterDownloadItem chapter = queryAndGenerateChapterItemWithBookItem(book, chapterIndex, chapterId, chapterName,
                                                                          downloadUrl, ChapterDownloadStateWaiting);
    if (chapter && chapter.downloadState() != ChapterDownloadStateComplete) {
      showNotice(true, quotedName(chapterName) + "已添加至下载队列");
    }
  }
  // Runs even when no record was added, so other waiting chapters still get a chance. As a user
  // action it may bring up the mobile data question.
  checkAndStartDownloadInQueueByUser(true);
}

void DownloadManager::beginBatchPushItems() { isInBatchInjectMode_ = true; }

void DownloadManager::endBatchPushItems() {
  auto self = shared_from_this();
  // Switched off before the early return, so pushes after an empty batch behave normally again.
  isInBatchInjectMode_ = false;
  if (injectModeNeedNotificationItems_.empty()) return;
  if (auto context = BookshelfManager::sharedManager()->mainThreadMOC()) (void)context->save();
  // Counts only the chapters noted during the batch: 12 pushes of which 2 were already complete
  // announce 10.
  showNotice(true, std::to_string(injectModeNeedNotificationItems_.size()) + "个下载项已添加至下载队列");
  checkAndStartDownloadInQueueByUser(true);
  injectModeNeedNotificationItems_.clear();
}

// ---------------------------------------------------------------- commands

void DownloadManager::pauseDownloadChapterWithChapterId(const std::string& chapterId) {
  auto self = shared_from_this();
  const std::size_t index = findOutItemIndexInStackWithChapterId(chapterId);
  if (index != kNotFound) {
    // The braces build a separate one-element list that holds its own reference to the task while
    // the running list shrinks. Pausing frees a slot, so the next waiting chapter may start.
    cancelItemsInStack({downloadingStack_[index]}, ChapterDownloadStatePaused);
    checkAndStartDownloadInQueueByUser(false);
  } else {
    // Without a task only the record and its observers need to know; no slot was freed, so the
    // queue is not checked.
    ChapterDownloadItem::notifyStateChangedWithChapterId(chapterId, ChapterDownloadStatePaused);
  }
}

void DownloadManager::resumeDownloadChapterWithChapterId(const std::string& chapterId) {
  auto self = shared_from_this();
  // A chapter that already has a task is left alone; marking it waiting would contradict the
  // running download.
  if (findOutItemIndexInStackWithChapterId(chapterId) != kNotFound) return;
  // The waiting state must be stored before the check, since fillFreeSlots takes only records in
  // that state. The chapter may have to wait for a slot behind others.
  ChapterDownloadItem::notifyStateChangedWithChapterId(chapterId, ChapterDownloadStateWaiting);
  checkAndStartDownloadInQueueByUser(true);
}

void DownloadManager::deleteItemWithChapterId(const std::string& chapterId, bool checkQueueItems) {
  auto self = shared_from_this();
  const std::size_t index = findOutItemIndexInStackWithChapterId(chapterId);
  if (index != kNotFound) {
    // Paused rather than waiting, so that the queue check on the next line cannot pick this
    // chapter again just before its record is deleted.
    cancelItemsInStack({downloadingStack_[index]}, ChapterDownloadStatePaused);
    if (checkQueueItems) checkAndStartDownloadInQueueByUser(false);
  }
  deleteChapterItemWithChapterId(chapterId);
}

void DownloadManager::deleteDownloadingItemsWithBookId(const std::string& bookId) {
  deleteChaptersOfBook(bookId, false);
}

void DownloadManager::deleteDownloadedItemsWithBookId(const std::string& bookId) { deleteChaptersOfBook(bookId, true); }

// Deletes one half of a comic's chapters, finished or unfinished. Each deletion skips its own
// queue check, so a freed slot is not given to a sibling that is about to be deleted; one check at
// the end covers them all.
void DownloadManager::deleteChaptersOfBook(const std::string& bookId, bool downloaded) {
  auto self = shared_from_this();
  const auto books = downloaded ? queryDownloadedBookItems() : queryDownloadingBookItems();
  // Stays null when no comic in the chosen list has this id. The deletion is then skipped and only
  // the queue check runs.
  BookDownloadItem book;
  if (books) {
    for (const auto& candidate : *books) {
      if (candidate.bookId().value_or("") == bookId) {
        book = candidate;
        break;
      }
    }
  }
  if (book) {
    const auto chapters =
        downloaded ? queryDownloadedChapterItemsWithBookItem(book) : queryDownloadingChapterItemsWithBookItem(book);
    if (chapters) {
      // The ids are collected before the first deletion, because plain strings stay usable after
      // the records behind them are gone.
      std::vector<std::string> ids;
      for (const auto& chapter : *chapters) ids.push_back(chapter.chapterId().value_or(""));
      for (const auto& id : ids) deleteItemWithChapterId(id, false);
    }
    // The comic's record goes only when no chapter of either kind is left. With 3 finished and 2
    // unfinished chapters, deleting the finished ones keeps it. The validity tests come first
    // because the deletions above may already have affected the record.
    if (book.isValid() && !book.isDeleted() && book.chapterDownloadItems().empty()) {
      if (auto context = book.managedObjectContext()) {
        (void)context->deleteObject(book.object());
        (void)context->save();
      }
    }
  }
  checkAndStartDownloadInQueueByUser(false);
}

void DownloadManager::startAllDownloads() {
  auto self = shared_from_this();
  if (auto unfinished = queryUnfinishedItems()) {
    for (auto& chapter : *unfinished) {
      const int state = chapter.downloadState();
      // Paused and failed chapters become waiting, while running ones keep the state that matches
      // their task. The setter posts nothing, so observers hear of these chapters only from what
      // the queue does next.
      if (state != ChapterDownloadStateDownloading && state != ChapterDownloadStateWaiting) {
        chapter.setClearlyDownloadState(ChapterDownloadStateWaiting);
      }
    }
  }
  // One save covers all the changed records.
  if (auto context = DownloadRecords::context()) (void)context->save();
  checkAndStartDownloadInQueueByUser(true);
}

void DownloadManager::pauseAllDownloads() {
  auto self = shared_from_this();
  // Running tasks stop first, so none is still working when its record is set to paused below. No
  // queue check follows, since that could start a download right after the user paused everything.
  cancelItemsInStack(downloadingStack_, ChapterDownloadStatePaused);
  if (auto unfinished = queryUnfinishedItems()) {
    for (auto& chapter : *unfinished) chapter.setClearlyDownloadState(ChapterDownloadStatePaused);
  }
  if (auto context = DownloadRecords::context()) (void)context->save();
}

// ---------------------------------------------------------------- observers and tasks

ObserverToken DownloadManager::addObserver(NSNotificationCenter::Handler handler) {
  return NSNotificationCenter::defaultCenter().addObserver(ChapterDownloadChangedNotification, nullptr,
                                                           std::move(handler));
}

void DownloadManager::notifyChapterDownloadComplete(const std::shared_ptr<DownloadQueueItem>& item) {
  auto self = shared_from_this();
  const ChapterDownloadItem& chapter = item->chapterItem();
  // The record may have been deleted by the time its task reports, so the name is read only while
  // the record is valid; otherwise the quotes stay empty.
  showNotice(true, quotedName(chapter.isValid() ? chapter.chapterName().value_or("") : "") + "下载完成");
  // The slot must be free before the check, or a full list would make fillFreeSlots return at
  // once.
  removeFromStack(item);
  checkAndStartDownloadInQueueByUser(false);
}

void DownloadManager::notifyChapterDownloadFailed(const std::shared_ptr<DownloadQueueItem>& item) {
  auto self = shared_from_this();
  const ChapterDownloadItem& chapter = item->chapterItem();
  showNotice(false, quotedName(chapter.isValid() ? chapter.chapterName().value_or("") : "") + "下载失败");
  // A failure gives up its slot just as a completion does, so one bad chapter does not hold up
  // those waiting behind it.
  removeFromStack(item);
  checkAndStartDownloadInQueueByUser(false);
}

void DownloadManager::showNotice(bool success, const std::string& text) {
  // The user's notification setting silences every notice from the manager here, so callers need
  // no test of their own.
  if (!StatusBarNotificationManager::readValueWithKey(StatusBarNotificationDownloadStateKey)) return;
  auto bar = BottomStatusBar::shared();
  if (!bar) return;
  if (success) {
    bar->showSuccess(text, kNoticeDuration);
  } else {
    bar->showError(text, kNoticeDuration);
  }
}
