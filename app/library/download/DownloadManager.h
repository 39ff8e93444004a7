#pragma once
// The process-wide chapter download queue. It keeps the running list (the
// tasks holding a slot, at most the slot count the user chose), fills free
// slots from the waiting chapters in the order they were first queued,
// obeys the only-Wi-Fi rule, follows network changes, carries out the
// user's commands (queue one chapter or a batch, pause, resume, delete,
// start all, pause all) and restores interrupted downloads at start-up.
//
// The waiting list is not kept in memory: it is the records in state 3 by
// createTime, read from the store at every decision. Notices go to the
// bottom status bar when the download-notice switch is on.
//
// Settings: "ConfigDefaultDownloadStackSizeKey" (slots, default 1, used
// clamped to 1...10) and "ConfigDownloadOnlyInWIFI" (default YES).
// Everything runs on the main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSNotificationCenter.h"
#include "library/download/BookDownloadItem.h"
#include "library/download/ChapterDownloadItem.h"
#include "library/download/DownloadNotifications.h"
#include "library/download/DownloadQueueItem.h"
#include "library/download/DownloadRecords.h"
#include "library/shelf/BookshelfItem.h"
#include "ui/UIAlertView.h"

inline constexpr char ConfigDefaultDownloadStackSizeKey[] = "ConfigDefaultDownloadStackSizeKey";
inline constexpr char ConfigDownloadOnlyInWIFI[] = "ConfigDownloadOnlyInWIFI";

class DownloadManager : public DownloadQueueItemDelegate,
                        public UIAlertViewDelegate,
                        public std::enable_shared_from_this<DownloadManager> {
 public:
  static constexpr int kMinStackSize = 1;
  static constexpr int kMaxStackSize = 10;
  static constexpr double kNoticeDuration = 1.5;
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  // The manager, created on first use: observes the network status and
  // restores the queue left by the previous run.
  static std::shared_ptr<DownloadManager> sharedManager();
  // Drops the shared manager, cancelling its running tasks without touching
  // their records (tests: each test has its own sandbox).
  static void resetSharedManager();
  ~DownloadManager() override;
  DownloadManager(const DownloadManager&) = delete;
  DownloadManager& operator=(const DownloadManager&) = delete;

  // ---- Settings ----
  int downloadStackSize() const;
  // Stores the slot count (clamped); surplus running tasks go back to
  // waiting, otherwise free slots are filled.
  void setDownloadStackSize(int size);
  // The only-Wi-Fi switch changed (the caller already stored it).
  void userOperateOnlyDownloadInWifi(bool onlyWifi);
  // Re-evaluates the running list against the network and the rule.
  void downloadConditionChange(bool onlyWifi);

  // ---- Queueing ----
  void pushDownloadChapterAndAddObserver(const BookshelfItem& shelfItem, int chapterIndex, const std::string& chapterId,
                                         const std::string& chapterName, const std::string& downloadUrl);
  void beginBatchPushItems();
  void endBatchPushItems();
  bool isInBatchInjectMode() const { return isInBatchInjectMode_; }

  // ---- Commands ----
  void pauseDownloadChapterWithChapterId(const std::string& chapterId);
  void resumeDownloadChapterWithChapterId(const std::string& chapterId);
  void deleteItemWithChapterId(const std::string& chapterId) { deleteItemWithChapterId(chapterId, true); }
  void deleteItemWithChapterId(const std::string& chapterId, bool checkQueueItems);
  void deleteDownloadingItemsWithBookId(const std::string& bookId);
  void deleteDownloadedItemsWithBookId(const std::string& bookId);
  void startAllDownloads();
  void pauseAllDownloads();

  // ---- Observers and lookups ----
  // Observes "ChapterDownloadChangedNotification" while the token lives.
  [[nodiscard]] ObserverToken addObserver(NSNotificationCenter::Handler handler);
  void removeObserver(ObserverToken& token) { token.reset(); }
  // Position of the running task of that chapter, or kNotFound.
  std::size_t findOutItemIndexInStackWithChapterId(const std::string& chapterId) const;
  // The central decision: network, rule, question, then fill free slots.
  void checkAndStartDownloadInQueueByUser(bool byUser);
  const std::vector<std::shared_ptr<DownloadQueueItem>>& downloadingStack() const { return downloadingStack_; }
  // The only-Wi-Fi question on screen, or nullptr.
  const UIAlertView::Ptr& onlyWifiAlertView() const { return onlyWifiAlertView_; }

  // ---- From the tasks ----
  void notifyChapterDownloadComplete(const std::shared_ptr<DownloadQueueItem>& item) override;
  void notifyChapterDownloadFailed(const std::shared_ptr<DownloadQueueItem>& item) override;

  // ---- The only-Wi-Fi question ----
  void clickedButtonAtIndex(UIAlertView& alert, int index) override;

  // ---- Records (see DownloadRecords) ----
  BookDownloadItem queryAndGenerateBookItemWithBookshelfItem(const BookshelfItem& shelfItem,
                                                             const std::shared_ptr<NSManagedObjectContext>& context) {
    return DownloadRecords::queryAndGenerateBookItemWithBookshelfItem(shelfItem, context);
  }
  BookDownloadItem queryAndGenerateBookItemWithBookshelfItem(const BookshelfItem& shelfItem) {
    return DownloadRecords::queryAndGenerateBookItemWithBookshelfItem(shelfItem);
  }
  ChapterDownloadItem queryAndGenerateChapterItemWithBookItem(const BookDownloadItem& book, int chapterIndex,
                                                              const std::string& chapterId,
                                                              const std::string& chapterName,
                                                              const std::string& downloadUrl, int state,
                                                              const std::shared_ptr<NSManagedObjectContext>& context) {
    return DownloadRecords::queryAndGenerateChapterItemWithBookItem(book, chapterIndex, chapterId, chapterName,
                                                                    downloadUrl, state, context);
  }
  ChapterDownloadItem queryAndGenerateChapterItemWithBookItem(const BookDownloadItem& book, int chapterIndex,
                                                              const std::string& chapterId,
                                                              const std::string& chapterName,
                                                              const std::string& downloadUrl, int state) {
    return DownloadRecords::queryAndGenerateChapterItemWithBookItem(book, chapterIndex, chapterId, chapterName,
                                                                    downloadUrl, state);
  }
  ChapterDownloadItem queryChapterItemWithChapterId(const std::string& chapterId) {
    return DownloadRecords::queryChapterItemWithChapterId(chapterId);
  }
  void updateChapterItemWithChapterId(const std::string& chapterId, int state) {
    DownloadRecords::updateChapterItemWithChapterId(chapterId, state);
  }
  void deleteChapterItemWithChapterId(const std::string& chapterId) {
    DownloadRecords::deleteChapterItemWithChapterId(chapterId);
  }
  std::optional<std::string> dumpPageFile(int pageIndex, const std::string& chapterId) {
    return DownloadRecords::dumpPageFile(pageIndex, chapterId);
  }
  static bool verifiedFileByPath(const std::string& path, std::int64_t size) {
    return DownloadRecords::verifiedFileByPath(path, size);
  }
  DownloadRecords::Chapters queryAllChapterItems() { return DownloadRecords::queryAllChapterItems(); }
  DownloadRecords::Chapters queryUnfinishedItems() { return DownloadRecords::queryUnfinishedItems(); }
  DownloadRecords::Chapters queryChapterItemsWithState(int state) {
    return DownloadRecords::queryChapterItemsWithState(state);
  }
  DownloadRecords::Chapters queryDownloadingChapterItems() { return DownloadRecords::queryDownloadingChapterItems(); }
  DownloadRecords::Chapters queryDownloadedChapterItems() { return DownloadRecords::queryDownloadedChapterItems(); }
  DownloadRecords::Chapters queryDownloadingChapterItemsWithBookItem(const BookDownloadItem& book) {
    return DownloadRecords::queryDownloadingChapterItemsWithBookItem(book);
  }
  DownloadRecords::Chapters queryDownloadedChapterItemsWithBookItem(const BookDownloadItem& book) {
    return DownloadRecords::queryDownloadedChapterItemsWithBookItem(book);
  }
  DownloadRecords::Books queryAllBookItems() { return DownloadRecords::queryAllBookItems(); }
  DownloadRecords::Books queryDownloadingBookItems() { return DownloadRecords::queryDownloadingBookItems(); }
  DownloadRecords::Books queryDownloadedBookItems() { return DownloadRecords::queryDownloadedBookItems(); }

 private:
  DownloadManager() = default;
  void setUp();
  // Restores the running list from the records of the previous run.
  void checkAndStartDownloadWhenStartup();
  // A hook kept for its callers; sizes are checked by the integrity check.
  void checkCompletedDownloadFileSize() {}
  void fillFreeSlots();
  // Cancels each task with the state and takes it out of the running list.
  void cancelItemsInStack(const std::vector<std::shared_ptr<DownloadQueueItem>>& items, int state);
  void removeFromStack(const std::shared_ptr<DownloadQueueItem>& item);
  void deleteChaptersOfBook(const std::string& bookId, bool downloaded);
  void showOnlyWifiQuestion();
  void dismissOnlyWifiQuestion();
  bool onlyWifiSetting() const;
  static void showNotice(bool success, const std::string& text);

  std::vector<std::shared_ptr<DownloadQueueItem>> downloadingStack_;
  bool isInBatchInjectMode_ = false;
  std::vector<std::string> injectModeNeedNotificationItems_;
  UIAlertView::Ptr onlyWifiAlertView_;
  ObserverToken networkObserver_;
};
