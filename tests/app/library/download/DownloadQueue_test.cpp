// The download queue: slots and their order, the only-Wi-Fi rule and its
// question, network changes, commands, batches and the start-up restore.

#include <filesystem>
#include <set>

#include "DownloadTestSupport.h"
#include "QuoralSDK/QKConfig.h"
#include "common/StatusBarNotificationManager.h"
#include "foundation/NSBundle.h"

namespace fs = std::filesystem;

namespace {

// Runs the download manager against the demo service and checks which chapters hold a slot, which
// wait and what the user is told. A pushed chapter starts at once if a slot is free and the
// network rule allows it, otherwise it waits; downloadingStack lists the running ones while each
// chapter's record keeps its state, and the tests compare both. Downloads finish as waitForState
// lets time pass, so a state read straight after a call shows that call's direct effect. The
// restore test has its own fixture because its records must exist before the first manager() call,
// which is what picks them up.
class DownloadQueueTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    startService();
  }
  // Chapters in the order they started downloading.
  static std::vector<std::string> startOrder(const DownloadNotificationLog& log) {
    std::vector<std::string> out;
    // Type 0 is a state notice and state 2 is downloading. A chapter sent back to waiting and
    // started again would be listed twice.
    for (const auto& info : log.received) {
      if (info[DownloadUserInfoKeyNotificationType] == 0u && info[DownloadUserInfoKeyDownloadState] == 2u) {
        out.push_back(info[DownloadUserInfoKeyChapterId]);
      }
    }
    return out;
  }
  // Finds the only-Wi-Fi question among the visible alerts, or gives null. It stops at the first
  // match, so a test that cares about duplicates has to count the alerts itself.
  UIAlertView::Ptr question() {
    for (const auto& alert : UIAlertView::visibleAlerts()) {
      if (alert->message() == NSLocalizedString("ReachNotConnectWIFI")) return alert;
    }
    return nullptr;
  }
};

TEST_F(DownloadQueueTest, OneSlotRunsQueuedChaptersOneAfterAnotherInCreationOrder) {
  DownloadNotificationLog log;
  // The peak is taken at every notice, because a second slot in use for a moment would not show in
  // the checks between the pushes.
  std::size_t mostRunning = 0;
  auto token = manager()->addObserver(
      [&](const NSNotification&) { mostRunning = std::max(mostRunning, manager()->downloadingStack().size()); });
  push("100101");
  // 100103 is pushed before 100102 on purpose: ordering by id would give 101, 102, 103, while
  // creation order gives 101, 103, 102.
  push("100103");
  push("100102");
  EXPECT_EQ(manager()->downloadingStack().size(), 1u);
  EXPECT_EQ(stateOf("100103"), ChapterDownloadStateWaiting);
  // Waits for the last in line only; with one slot the other two must be complete by then.
  ASSERT_TRUE(waitForState("100102", ChapterDownloadStateComplete, 60));
  EXPECT_EQ(startOrder(log), (std::vector<std::string>{"100101", "100103", "100102"}));
  EXPECT_EQ(mostRunning, 1u);
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateComplete);
  EXPECT_EQ(stateOf("100103"), ChapterDownloadStateComplete);
}

TEST_F(DownloadQueueTest, LoweringSlotsSendsTheSurplusBackToWaitingAndRaisingRefills) {
  manager()->setDownloadStackSize(3);
  // Between begin and end pushes only collect. The end fills the slots and shows one notice with
  // the count, 3, instead of one per chapter.
  manager()->beginBatchPushItems();
  push("100101");
  push("100102");
  push("100103");
  EXPECT_TRUE(manager()->downloadingStack().empty());  // nothing starts inside a batch
  manager()->endBatchPushItems();
  EXPECT_EQ(BottomStatusBar::shared()->text(), "3个下载项已添加至下载队列");
  EXPECT_EQ(manager()->downloadingStack().size(), 3u);

  // Going from three slots to one keeps the first chapter in the stack. The other two go back to
  // waiting, not to paused, so they can start again without the user.
  manager()->setDownloadStackSize(1);
  ASSERT_EQ(manager()->downloadingStack().size(), 1u);
  EXPECT_EQ(manager()->downloadingStack()[0]->chapterId(), "100101");
  EXPECT_EQ(stateOf("100102"), ChapterDownloadStateWaiting);
  EXPECT_EQ(stateOf("100103"), ChapterDownloadStateWaiting);

  // One slot opens up and goes to 100102, which comes before 100103 in the queue.
  manager()->setDownloadStackSize(2);
  EXPECT_EQ(manager()->downloadingStack().size(), 2u);
  EXPECT_EQ(stateOf("100102"), ChapterDownloadStateDownloading);
  // The count is stored as well, so it outlives this manager.
  EXPECT_EQ(QKConfig::readIntegerWithKey(ConfigDefaultDownloadStackSizeKey), 2);
}

TEST_F(DownloadQueueTest, StoredSlotCountIsClampedToTheOfferedRange) {
  // Text and anything below 1 give 1, values from 1 to 10 stay as they are, and 99 gives 10.
  const std::vector<std::pair<Json, int>> cases = {{"abc", 1}, {0, 1}, {-4, 1}, {3, 3}, {10, 10}, {99, 10}};
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored.dump());
    // Written straight to the settings, past the manager's setter, so the limit has to be applied
    // when the value is read.
    QKConfig::setValue(stored, ConfigDefaultDownloadStackSizeKey);
    EXPECT_EQ(manager()->downloadStackSize(), expected);
  }
}

TEST_F(DownloadQueueTest, OffWifiAutomaticStartsWaitAndTheUsersStartAsks) {
  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWWAN);
  push("100101");
  // Lets pending work run, so that the question has had its chance to appear before it is looked
  // for.
  clock.drain();
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateWaiting);
  EXPECT_TRUE(manager()->downloadingStack().empty());
  auto alert = question();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), NSLocalizedString("Tips"));
  // Yes is button 0 here and no is button 1.
  EXPECT_EQ(alert->buttonTitleAtIndex(0), NSLocalizedString("YES"));
  EXPECT_EQ(alert->buttonTitleAtIndex(1), NSLocalizedString("NO"));
  alert->pressButtonAtIndex(1);  // "NO": keeps waiting
  clock.drain();
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateWaiting);
  EXPECT_FALSE(question());

  // Automatic decisions neither start nor ask.
  manager()->setDownloadStackSize(2);
  // False marks the call as not made by the user. Together with the raised slot count above, that
  // makes two automatic triggers, and neither may start or ask anything.
  manager()->checkAndStartDownloadInQueueByUser(false);
  clock.drain();
  EXPECT_TRUE(manager()->downloadingStack().empty());
  EXPECT_FALSE(question());

  // Asking twice shows one question; "YES" runs over the mobile network.
  manager()->resumeDownloadChapterWithChapterId("100102");
  push("100102");
  clock.drain();
  // question() would be satisfied by the first of several alerts, so the total is checked as well.
  ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  question()->pressButtonAtIndex(0);
  // One yes covers the whole queue: 100101, held back by the earlier no, starts along with 100102,
  // as there are two slots now.
  EXPECT_EQ(manager()->downloadingStack().size(), 2u);
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateComplete));
  ASSERT_TRUE(waitForState("100102", ChapterDownloadStateComplete));
}

TEST_F(DownloadQueueTest, TurningTheRuleOnOverMobileStopsRunningChaptersWithANotice) {
  // With the rule off, a push over the mobile network starts at once.
  QKConfig::setBoolValue(false, ConfigDownloadOnlyInWIFI);
  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWWAN);
  push("100101");
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateDownloading);

  // The switch is stored before the manager is told, so that a lookup of the rule during the call
  // finds the new value.
  QKConfig::setBoolValue(true, ConfigDownloadOnlyInWIFI);
  manager()->userOperateOnlyDownloadInWifi(true);
  // Stopped into waiting rather than paused, which is why lifting the rule below restarts it with
  // no resume from the user.
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateWaiting);
  EXPECT_TRUE(manager()->downloadingStack().empty());
  EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("NetIsNotWifi"));

  QKConfig::setBoolValue(false, ConfigDownloadOnlyInWIFI);
  manager()->userOperateOnlyDownloadInWifi(false);
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateDownloading);
}

TEST_F(DownloadQueueTest, LosingTheNetworkSendsRunningChaptersBackToWaitingUntilItReturns) {
  push("100101");
  ASSERT_EQ(stateOf("100101"), ChapterDownloadStateDownloading);
  // The push has put up its own notice; without clearing it the check for a hidden bar below would
  // fail.
  BottomStatusBar::shared()->resetForTesting();

  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateWaiting);
  EXPECT_TRUE(manager()->downloadingStack().empty());
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarHidden);  // no notice
  // Nothing starts without a network, even by the user.
  manager()->resumeDownloadChapterWithChapterId("100101");
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateWaiting);

  // The return of the network is enough to restart the chapter, since it was left waiting and not
  // paused.
  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateDownloading);
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateComplete));
}

TEST_F(DownloadQueueTest, PauseResumeAndDeleteOfARunningChapter) {
  push("100101");
  push("100102");
  manager()->pauseDownloadChapterWithChapterId("100102");  // waiting: just paused
  EXPECT_EQ(stateOf("100102"), ChapterDownloadStatePaused);
  // Pausing a waiting chapter leaves the running one in its place, the first in the stack.
  EXPECT_EQ(manager()->findOutItemIndexInStackWithChapterId("100101"), 0u);

  manager()->pauseDownloadChapterWithChapterId("100101");  // running: cancelled into paused
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStatePaused);
  // The freed slot stays empty, because the only other chapter is paused and a paused chapter is
  // not picked up by itself.
  EXPECT_TRUE(manager()->downloadingStack().empty());

  manager()->resumeDownloadChapterWithChapterId("100102");
  EXPECT_EQ(stateOf("100102"), ChapterDownloadStateDownloading);
  // The one slot is taken by 100102, so the resumed chapter queues up although it was created
  // earlier: resuming does not push a running chapter out.
  manager()->resumeDownloadChapterWithChapterId("100101");
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateWaiting);

  // Deleting the running chapter frees its slot for the waiting one.
  manager()->deleteItemWithChapterId("100102");
  EXPECT_FALSE(DownloadRecords::queryChapterItemWithChapterId("100102"));
  EXPECT_FALSE(fs::exists(folderOf("100102")));
  // Checked with no time passed since the deletion, so the slot is handed on within that call.
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateDownloading);
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateComplete));
}

TEST_F(DownloadQueueTest, DeletingAComicsChaptersRemovesTheirFolders) {
  manager()->setDownloadStackSize(2);
  push("100101");
  push("100102");
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateComplete));
  ASSERT_TRUE(waitForState("100102", ChapterDownloadStateComplete));
  // A third, unfinished chapter gives the comic both kinds, so that each of the two deletions can
  // be seen to leave the other kind alone.
  push("100103");
  manager()->pauseDownloadChapterWithChapterId("100103");
  // Shows that there was a page on disk, so the missing folders below are the work of the
  // deletion.
  ASSERT_TRUE(fs::exists(folderOf("100101") + "/p00000.bin"));

  manager()->deleteDownloadedItemsWithBookId("1001");
  EXPECT_FALSE(fs::exists(folderOf("100101")));
  EXPECT_FALSE(fs::exists(folderOf("100102")));
  EXPECT_EQ(DownloadRecords::queryAllBookItems()->size(), 1u);  // the paused chapter keeps the comic

  // This takes the comic's last chapter, and the comic's own record goes with it.
  manager()->deleteDownloadingItemsWithBookId("1001");
  EXPECT_FALSE(fs::exists(folderOf("100103")));
  EXPECT_TRUE(DownloadRecords::queryAllChapterItems()->empty());
  EXPECT_TRUE(DownloadRecords::queryAllBookItems()->empty());
}

TEST_F(DownloadQueueTest, StartAllStartsFailedAndPausedChaptersAndPauseAllStopsEverything) {
  // A page that cannot be fetched ends the chapter in the failed state, which frees the slot.
  push("100101", "?brokenPage=0");
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateFailed));
  push("100102");
  manager()->pauseDownloadChapterWithChapterId("100102");

  // Failed and paused chapters are both queued again; the single slot goes to 100101 as the
  // earlier one, and 100102 waits.
  manager()->startAllDownloads();
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateDownloading);
  EXPECT_EQ(stateOf("100102"), ChapterDownloadStateWaiting);

  // Pausing reaches the waiting chapter too. If it stayed waiting, it could take the slot that the
  // running one gives up.
  manager()->pauseAllDownloads();
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStatePaused);
  EXPECT_EQ(stateOf("100102"), ChapterDownloadStatePaused);
  EXPECT_TRUE(manager()->downloadingStack().empty());

  // Started again with a working description, the failed chapter completes.
  DownloadRecords::queryChapterItemWithChapterId("100101").setDownloadUrl(descriptionUrl("1001", "100101"));
  // The stored file goes along with the old address, so the restart cannot reuse what the failing
  // attempt left behind.
  fs::remove(folderOf("100101") + "/info.bin");
  manager()->startAllDownloads();
  // 100102 is last in the queue, so once it is complete 100101 must be too.
  ASSERT_TRUE(waitForState("100102", ChapterDownloadStateComplete));
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateComplete);
}

TEST_F(DownloadQueueTest, QueuedNoticesFollowTheSwitchAndSkipCompleteChapters) {
  push("100101");
  // A single push names its chapter in the notice, where a batch gives only a count.
  EXPECT_EQ(BottomStatusBar::shared()->text(), "\u201c第100101话\u201d已添加至下载队列");
  ASSERT_TRUE(waitForState("100101", ChapterDownloadStateComplete));

  BottomStatusBar::shared()->resetForTesting();
  manager()->beginBatchPushItems();
  // The batch ends with a count of 0, and then no notice is shown at all.
  push("100101");  // complete: not counted
  manager()->endBatchPushItems();
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarHidden);

  // The switch silences only the notice.
  StatusBarNotificationManager::writeValue(false, StatusBarNotificationDownloadStateKey);
  push("100102");
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarHidden);
}

// Plays the part of an earlier run: records are written directly through DownloadRecords, so no
// manager has handled them before the test creates one.
class DownloadRestoreTest : public DownloadTest {
 protected:
  // Records left by a previous run: two downloading, one waiting.
  void leaveRecords() {
    auto book = DownloadRecords::queryAndGenerateBookItemWithBookshelfItem(shelfItem("1001"));
    for (const char* id : {"100101", "100102", "100103"}) {
      const int state = std::string(id) == "100103" ? ChapterDownloadStateWaiting : ChapterDownloadStateDownloading;
      // The sixth character of the id serves as the chapter's number: "100102" gives '2' - '0' =
      // 2.
      DownloadRecords::queryAndGenerateChapterItemWithBookItem(book, id[5] - '0', id, id, descriptionUrl("1001", id), state);
      // A second between records gives them different creation times, so their order in the queue
      // is certain.
      clock.advance(1);
    }
    // Dropped so that the coming start does not go on with the shelf used while writing the
    // records.
    BookshelfManager::resetSharedManager();
  }
};

TEST_F(DownloadRestoreTest, StartUpRestartsInterruptedChaptersOnWifiAndParksThemOtherwise) {
  startService();
  leaveRecords();
  // Set before the manager exists, because its creation decides at once what to restart.
  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
  // Called only to create the manager. Chapters recorded as downloading have no running transfer
  // behind them, so without a network they are set to waiting.
  manager();
  for (const char* id : {"100101", "100102", "100103"}) EXPECT_EQ(stateOf(id), ChapterDownloadStateWaiting) << id;
  EXPECT_TRUE(manager()->downloadingStack().empty());

  // The same records at a start on Wi-Fi with one slot.
  DownloadManager::resetSharedManager();
  // The first start changed these two to waiting. They are put back to downloading, state 2, while
  // no manager is there to react; 100103 is still waiting as recorded.
  for (const char* id : {"100101", "100102"}) ChapterDownloadItem::notifyStateChangedWithChapterId(id, 2);
  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
  manager();
  ASSERT_EQ(manager()->downloadingStack().size(), 1u);
  EXPECT_EQ(stateOf("100101"), ChapterDownloadStateDownloading);
  EXPECT_EQ(stateOf("100102"), ChapterDownloadStateWaiting);  // no slot left
  // The third chapter is last in line for the one slot, so its completion shows that the restored
  // queue keeps moving by itself.
  ASSERT_TRUE(waitForState("100103", ChapterDownloadStateComplete, 60));
}

}  // namespace
