// Headless screenshots of roast comments and the reader settings, day and
// night: a page with red, yellow and blue bubbles under the reader's
// roast-comment controls, the writing panel, the placement layer and the
// settings screen. The PNGs go to $KL_SCREENS_DIR when set (to look at
// them), else into the test's home. Pixels read back check that each
// bubble is drawn in its colour and the settings follow the theme.

#include "../ScreenshotSupport.h"
#include "RoastScreenTest.h"
#include "common/ThemeManager.h"
#include "host/HostRenderer.h"
#include "reader/CartoonSettingViewController.h"

namespace {

class RoastScreenshotsTest : public RoastScreenTest {
 protected:
  void TearDown() override {
    ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
    RoastScreenTest::TearDown();
  }
  CGImageRef shoot(const std::string& name) {
    UIDriver::finishAnimations();
    return renderKeyWindowShot(screenshotFolder(home()), name);
  }
  static RGBA8 at(const CGImageRef& image, double x, double y) {
    return image->pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
  }
  static const char* themeName(int style) { return style == ThemeManager::Day ? "day" : "night"; }
};

TEST_F(RoastScreenshotsTest, BubblesWritingPanelAndSettings) {
  logIn();
  RGBA8 settingsBg[2];
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(themeName(style));
    ThemeManager::sharedInstance().setTheme(style);
    auto reader = openWithControls(2);  // the own, a friend's and a stranger's comment
    ASSERT_TRUE(reader);
    auto page = reader->cartoonPlayView();
    UIDriver::wait(2.5 + 2.1);
    ASSERT_EQ(page->tcViews().size(), 3u);
    auto shot = shoot(std::string("reader-roast-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    // Inside each bubble, left of its label, the bubble's own colour.
    const auto bubbles = page->tcViews();
    const int expected[3][3] = {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}};  // red, yellow, blue: strong channels
    for (int i = 0; i < 3; ++i) {
      const CGRect f = page->convertRectToView(bubbles[i]->frame(), nullptr);
      const double y = bubbles[i]->arrowIsUp() ? f.origin.y + 14 : f.origin.y + 2;
      const RGBA8 c = at(shot, f.origin.x + 2.5, y);
      SCOPED_TRACE(i);
      EXPECT_EQ(c.r > 120, expected[i][0] == 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
      EXPECT_EQ(c.b > c.g, expected[i][2] == 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }

    reader->myTCBtnPress();
    UIDriver::finishAnimations();
    ASSERT_NE(reader->tcInputPanel(), nullptr);
    UIDriver::typeText("这一格太好笑了");
    ASSERT_NE(shoot(std::string("reader-roast-writing-") + themeName(style)), nullptr);
    UIDriver::pressReturn();
    ASSERT_NE(reader->tcBgview(), nullptr);
    ASSERT_NE(shoot(std::string("reader-roast-placing-") + themeName(style)), nullptr);
    reader->myTCCancelBtnPress();

    reader->showMenu(true);
    UIDriver::finishAnimations();
    tap(reader->mySetupBtn());
    auto holder = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_NE(holder, nullptr);
    UIDriver::finishAnimations();
    shot = shoot(std::string("reader-settings-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    settingsBg[style] = at(shot, 160, 470);
    auto settings = std::dynamic_pointer_cast<CartoonSettingViewController>(holder->topViewController());
    ASSERT_NE(settings, nullptr);
    tap(settings->backBtn());
    reader.reset();
    closeEverything();
    resetNavigation();
  }
  EXPECT_GT(settingsBg[ThemeManager::Day].r, settingsBg[ThemeManager::Night].r + 60) << "the settings follow the theme";
}

}  // namespace
