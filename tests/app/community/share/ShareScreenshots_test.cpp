// Headless day-and-night pictures of the share sheet over the comic detail
// page (opened by the page's own share button) and of the Dravo share
// screen with a text, for the developer to look at ($KL_SCREENS_DIR).

#include "../../CaretShots.h"
#include "../../ScreenshotSupport.h"
#include "ShareScreenTestSupport.h"

#include "catalogue/detail/SummaryViewController.h"
#include "common/Utils.h"

namespace {

class ShareScreenshotsTest : public ShareScreenTest {
 protected:
  void SetUp() override {
    ShareScreenTest::SetUp();
    if (HasFatalFailure()) return;
    // The application's window shows the theme's background, as the
    // application delegate sets it, behind the dimmed opener.
    themeObserver = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [this](const NSNotification&) {
      paintWindow();
    });
    paintWindow();
  }
  void paintWindow() { window->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage())); }
  ObserverToken themeObserver;
};

TEST_F(ShareScreenshotsTest, SheetOverTheDetailPage) {
  auto summary = SummaryViewController::initWithBookName("星河旅人", kComic);
  auto nav = UIBGNavigationController::initWithRootViewController(summary);
  window->setRootViewController(nav);
  UIDriver::finishAnimations();
  ASSERT_TRUE(clock.runUntil([&] { return !summary->isRequesting(); }));
  idle();
  UIDriver::finishAnimations();
  summary->shareEvent();
  UIDriver::finishAnimations();
  auto opened = std::dynamic_pointer_cast<SharePlatformListViewController>(summary->sharePlatformList());
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->isShown());
  shootDayAndNight(screenshotFolder(home()), "share-sheet");
  opened->hide();
  UIDriver::finishAnimations();
  window->setRootViewController(host);
}

TEST_F(ShareScreenshotsTest, SheetTurnedWithALandscapeStatusBar) {
  UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft);
  prepareComic("描述");
  showSheet();
  shootDayAndNight(screenshotFolder(home()), "share-sheet-landscape");
  sheet->hide();
  UIDriver::finishAnimations();
}

TEST_F(ShareScreenshotsTest, ShareScreenWithAText) {
  openScreen();
  ASSERT_TRUE(UIDriver::typeText("《星河旅人》新的一话更新啦，画风超棒，剧情也越来越精彩，推荐给大家！"));
  UIDriver::finishAnimations();
  shootCaretDayAndNight(screenshotFolder(home()), "share-screen", screen->textView());
}

}  // namespace
