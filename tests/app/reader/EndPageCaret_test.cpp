// The end page's comment box, portrait and landscape, day and night: typing
// into it shows the caret at the insertion point (its pixels are found in
// the pictures).

#include "../CaretShots.h"
#include "../ScreenshotSupport.h"
#include "EndPageTest.h"
#include "common/ThemeManager.h"

namespace {

// Types into the portrait comment box, then turns the device and types into the landscape one,
// passing each box to shootCaretDayAndNight() while it has the keyboard. Between the two, a posted
// notification makes the box give the keyboard up. Theme, orientation and window frame outlast a
// single test, so the teardown puts all three back.
class EndPageCaretTest : public EndPageTest {
 protected:
  void TearDown() override {
    ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
    UIDevice::currentDevice().setOrientation(UIDeviceOrientationPortrait);
    UIViewController::attemptRotationToDeviceOrientation();
    EndPageTest::TearDown();
    // Runs after the base teardown, which sets the screen height back to 480, so the window
    // matches the screen again. The check covers a window that is already gone.
    if (window) window->setFrame(CGRectMake(0, 0, 320, 480));
  }
};

TEST_F(EndPageCaretTest, TheCommentBoxShowsItsCaretBothWays) {
  UIScreen::mainScreen().setScreenHeight(568);
  window->setFrame(CGRectMake(0, 0, 320, 568));
  auto reader = openLastChapter();
  ASSERT_TRUE(reader);
  auto page = slideIn(reader);
  ASSERT_TRUE(page);
  UIDriver::finishAnimations();

  tap(page->textView());
  ASSERT_TRUE(page->textView()->isFirstResponder());
  ASSERT_TRUE(UIDriver::typeText("第三话的结尾太精彩了！"));
  shootCaretDayAndNight(screenshotFolder(home()), "end-page-caret", page->textView());
  // Ends the portrait editing before the turn, so the landscape box has to gain the keyboard by
  // its own tap.
  NSNotificationCenter::defaultCenter().postNotificationName("ForceResignFirstResponderNotifyKey");

  auto& device = UIDevice::currentDevice();
  device.setOrientation(UIDeviceOrientationLandscapeLeft);
  UIViewController::attemptRotationToDeviceOrientation();
  UIDriver::finishAnimations();
  ASSERT_TRUE(page->hengTextView());
  tap(page->hengTextView());
  ASSERT_TRUE(page->hengTextView()->isFirstResponder());
  ASSERT_TRUE(UIDriver::typeText("横着看也不错"));
  shootCaretDayAndNight(screenshotFolder(home()), "end-page-landscape-caret", page->hengTextView());
  NSNotificationCenter::defaultCenter().postNotificationName("ForceResignFirstResponderNotifyKey");
  device.setOrientation(UIDeviceOrientationPortrait);
  UIViewController::attemptRotationToDeviceOrientation();
  UIDriver::finishAnimations();
}

}  // namespace
