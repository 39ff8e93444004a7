// Headless screenshots of the download manager, day and night: the
// downloaded tab with a complete chapter and the downloading tab with a
// chapter caught mid-download, both from the demo service. The PNGs go to
// $KL_SCREENS_DIR when set (to look at them), else into the test's home.
// Pixels read back check that the themes differ and the bars are drawn.

#include <cstdlib>
#include <filesystem>

#include "../../ScreenshotSupport.h"
#include "DownloadScreenSupport.h"
#include "host/HostRenderer.h"

namespace fs = std::filesystem;

namespace {

class DownloadScreenshotsTest : public DownloadScreenTest {
 protected:
  fs::path folder() const { return screenshotFolder(home()); }
  CGImageRef shoot(const std::string& name) {
    UIDriver::finishAnimations();
    return renderKeyWindowShot(folder(), name);
  }
  static RGBA8 at(const CGImageRef& image, CGPoint p) {
    return image->pixelAt(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
  }
  static int distance(RGBA8 a, RGBA8 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
  // A point of a row's progress bar, in window points, at `fraction` of its track.
  static CGPoint barPoint(const UITableViewCell::Ptr& cell, double fraction) {
    auto bar = barOf(cell);
    const CGRect b = bar->bounds();
    return bar->convertPointToView(CGPointMake(3 + (b.size.width - 6) * fraction, b.size.height / 2), nullptr);
  }
};

TEST_F(DownloadScreenshotsTest, BothTabsWithADownloadedAndADownloadingChapter) {
  downloadChapter("100101", "?repeat=2");
  // A long chapter caught after its first pages.
  push("100102", "?repeat=40");
  ASSERT_TRUE(clock.runUntil([&] {
    auto record = DownloadRecords::queryChapterItemWithChapterId("100102");
    return record && record.downloadedPageCount() >= 6;
  }, 60));
  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);  // holds the chapter where it is
  manager()->downloadConditionChange(true);
  DownloadRecords::updateChapterItemWithChapterId("100102", ChapterDownloadStateDownloading);

  BottomStatusBar::shared()->resetForTesting();  // the queue's notice would cover the toolbar
  RGBA8 tabs[2] = {};
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    const std::string suffix = style == ThemeManager::Day ? "day" : "night";
    ThemeManager::sharedInstance().setTheme(style);
    openScreen();
    auto downloaded = shoot("download-manager-downloaded-" + suffix);
    ASSERT_NE(downloaded, nullptr);
    auto done = row(true, 0, 0);
    ASSERT_NE(done, nullptr);
    // The back arrow stands whole, clear of the screen's edge.
    EXPECT_GE(backArrowTipX(screen->backBtn()), 3) << suffix;
    tabs[style] = at(downloaded, CGPointMake(300, 64 + 20));
    // A complete chapter's bar is filled at both ends.
    const RGBA8 fullStart = at(downloaded, barPoint(done, 0.05));
    const RGBA8 fullEnd = at(downloaded, barPoint(done, 0.95));
    EXPECT_LT(distance(fullStart, fullEnd), 40);

    showDownloadingTab();
    auto downloading = shoot("download-manager-downloading-" + suffix);
    ASSERT_NE(downloading, nullptr);
    auto running = row(false, 0, 0);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(stateIconOf(running), theme("dlmgr_item_status_icon_downloading"));
    const float percent = barOf(running)->downloadPercent();
    EXPECT_GT(percent, 0.05f);
    EXPECT_LT(percent, 0.9f);
    // Filled before the value, empty track after it.
    EXPECT_GT(distance(at(downloading, barPoint(running, percent / 2)),
                       at(downloading, barPoint(running, (1 + percent) / 2))), 60);
    window->setRootViewController(nullptr);
    screen.reset();
    nav.reset();
  }
  EXPECT_GT(distance(tabs[0], tabs[1]), 150);  // each theme its own tab bar
}

TEST_F(DownloadScreenshotsTest, EmptyHintAndEditMode) {
  queueWaiting("100101");
  queueWaiting("100201", "1002");
  BottomStatusBar::shared()->resetForTesting();
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    const std::string suffix = style == ThemeManager::Day ? "day" : "night";
    ThemeManager::sharedInstance().setTheme(style);
    openScreen();
    auto empty = shoot("download-manager-empty-" + suffix);
    ASSERT_NE(empty, nullptr);
    // The hint's store button is drawn where it sits.
    auto button = in<UIButton>(screen->downloadedEmptyHintVw(), DownloadManagerViewController::kHintStoreButtonTag);
    const CGPoint middle = button->convertPointToView(CGPointMake(8, 20), nullptr);
    EXPECT_GT(distance(at(empty, middle), at(empty, CGPointMake(10, 400))), 20);
    showDownloadingTab();
    tapAndSettle(screen->editBtn());
    ASSERT_NE(shoot("download-manager-editing-" + suffix), nullptr);
    window->setRootViewController(nullptr);
    screen.reset();
    nav.reset();
  }
}

}  // namespace
