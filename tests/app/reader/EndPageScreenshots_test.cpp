// Headless screenshots of the end-of-chapter page beside the reader,
// portrait on the 480-point screen and landscape on the 568-point one, day
// and night. The PNGs go to $KL_SCREENS_DIR when set (to look at them), else
// into the test's home. The checks read pixels back: the vote bar's red
// part and the page's background follow what the page shows.

#include <cstdlib>

#include "../CaretShots.h"
#include "../ScreenshotSupport.h"
#include "EndPageTest.h"
#include "common/ThemeManager.h"
#include "host/HostRenderer.h"
#include "net/RemoteImageLoader.h"

namespace {

class EndPageScreenshotsTest : public EndPageTest {
 protected:
  void TearDown() override {
    ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
    UIDevice::currentDevice().setOrientation(UIDeviceOrientationPortrait);
    UIViewController::attemptRotationToDeviceOrientation();
    EndPageTest::TearDown();
    if (window) window->setFrame(CGRectMake(0, 0, 320, 480));
  }
  CGImageRef shoot(const std::string& name) {
    UIDriver::finishAnimations();
    return renderKeyWindowShot(screenshotFolder(home()), name);
  }
  static RGBA8 at(const CGImageRef& image, double x, double y) {
    return image->pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
  }
  static const char* themeName(int style) { return style == ThemeManager::Day ? "day" : "night"; }
  // The end page slid in, with covers, counts and some typed text.
  EndRecommendViewController::Ptr showPage(CartoonViewController::Ptr& reader) {
    reader = openLastChapter();
    if (!reader) return nullptr;
    auto page = slideIn(reader);
    EXPECT_TRUE(waitFor([&] { return page->myArray().size() == 5; }));
    page->myTableView()->reloadData();
    // Covers come from the service; wait until none is loading.
    EXPECT_TRUE(waitFor([&] { return RemoteImageLoader::shared().pendingLoadCount() == 0; }));
    UIDriver::finishAnimations();
    return page;
  }
};

TEST_F(EndPageScreenshotsTest, PortraitAndLandscapeDayAndNight) {
  setSwitch("end_count", "5");
  setSwitch("end_red", "3");
  setSwitch("end_black", "1");
  setSwitch("end_monthly", "12345");
  setSwitch("end_urge", "56");
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(themeName(style));
    ThemeManager::sharedInstance().setTheme(style);
    CartoonViewController::Ptr reader;
    auto page = showPage(reader);
    ASSERT_TRUE(page);
    auto shot = shoot(std::string("end-page-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    // The red part of the bar reaches three quarters of it.
    const CGRect bar = page->myRedImgView()->convertRectToView(page->myRedImgView()->bounds(), nullptr);
    const RGBA8 red = at(shot, bar.origin.x + bar.size.width - 4, bar.origin.y + bar.size.height / 2);
    EXPECT_GT(red.r, 150);
    EXPECT_LT(red.g, 100);
    reader.reset();
    page.reset();
    closeEverything();
    resetNavigation();
  }

  UIScreen::mainScreen().setScreenHeight(568);
  window->setFrame(CGRectMake(0, 0, 320, 568));
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(themeName(style));
    ThemeManager::sharedInstance().setTheme(style);
    resetNavigation();
    CartoonViewController::Ptr reader;
    auto page = showPage(reader);
    ASSERT_TRUE(page);
    page->textView()->setText("第三话的结尾太精彩了！");
    auto& device = UIDevice::currentDevice();
    device.setOrientation(UIDeviceOrientationLandscapeLeft);
    UIViewController::attemptRotationToDeviceOrientation();
    UIDriver::finishAnimations();
    ASSERT_TRUE(page->hengSubView());
    EXPECT_EQ(page->hengSubView()->frame(), CGRectMake(0, 0, 568, 300));
    EXPECT_EQ(page->itemCount(), 4);
    auto shot = shoot(std::string("end-page-landscape-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    device.setOrientation(UIDeviceOrientationPortrait);
    UIViewController::attemptRotationToDeviceOrientation();
    reader.reset();
    page.reset();
    closeEverything();
  }
}

// Read past the end in landscape: the page view slides aside and leaves 25
// points in view left of the end page, showing the page's right edge as in
// portrait, never the white band a page's background gives beside it.
TEST_F(EndPageScreenshotsTest, TheLandscapeEndPageLeavesThePageInViewAtItsLeft) {
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(themeName(style));
    ThemeManager::sharedInstance().setTheme(style);
    resetNavigation();
    auto reader = openLastChapter();
    ASSERT_TRUE(reader);
    UIDevice::currentDevice().setOrientation(UIDeviceOrientationLandscapeLeft);
    UIViewController::attemptRotationToDeviceOrientation();
    UIDriver::finishAnimations();
    // A page whose description gives it a white background: the bands
    // beside it in the wide window take that white.
    const auto pages = reader->cartoonPlayView();
    for (const auto& band : {pages->leftLayer(), pages->rightLayer(), pages->topLayer(), pages->bottomLayer()})
      band->setBackgroundColor(UIColor::whiteColor());
    ASSERT_GT(pages->rightLayer()->frame().size.width, CartoonPlayView::kEndRecommendVisibleWidth)
        << "the fitted page leaves a band at its right";
    auto page = slideIn(reader);
    ASSERT_TRUE(page && page->hengSubView());
    UIDriver::finishAnimations();
    auto shot = shoot(std::string("end-page-landscape-strip-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    const CGRect strip = CGRectMake(0, 0, CartoonPlayView::kEndRecommendVisibleWidth, reader->view()->bounds().size.height);
    EXPECT_NEAR(CGRectGetMaxX(pages->frame()) - pages->rightLayer()->frame().size.width, CGRectGetMaxX(strip), 0.5)
        << "the shown page's right edge, not its band, meets the end page";
    EXPECT_EQ(page->view()->frame().origin.x, CGRectGetMaxX(strip));
    const auto turn = HostRenderer::interfaceToScreen();
    ASSERT_TRUE(turn);
    int white = 0, samples = 0;
    for (double y = 10; y < strip.size.height; y += 20) {
      for (double x = 3; x < strip.size.width; x += 8) {
        const CGPoint inWindow = reader->view()->convertPointToView(CGPointMake(x, y), nullptr);
        const CGPoint onScreen = CGPointApplyAffineTransform(inWindow, *turn);
        const RGBA8 c = at(shot, onScreen.x, onScreen.y);
        ++samples;
        if (c.r > 245 && c.g > 245 && c.b > 245) ++white;
      }
    }
    EXPECT_EQ(white, 0) << "of " << samples << " points of the strip";
    UIDevice::currentDevice().setOrientation(UIDeviceOrientationPortrait);
    UIViewController::attemptRotationToDeviceOrientation();
    reader.reset();
    page.reset();
    closeEverything();
  }
}

// The comment box, portrait and landscape, draws its caret in both themes.
TEST_F(EndPageScreenshotsTest, TheCommentBoxShowsItsCaretBothWays) {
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
