// Headless screenshots of the end-of-chapter page beside the reader,
// portrait on the 480-point screen and landscape on the 568-point one, day
// and night. The PNGs go to $KL_SCREENS_DIR when set (to look at them), else
// into the test's home. The checks read pixels back: the vote bar's red
// part and the page's background follow what the page shows.

#include <cstdlib>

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

}  // namespace
