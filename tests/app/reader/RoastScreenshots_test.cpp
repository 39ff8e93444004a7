// Headless screenshots of roast comments and the reader settings, day and
// night: a page with red, yellow and blue bubbles under the reader's
// roast-comment controls, the writing panel, the placement layer and the
// settings screen. The PNGs go to $KL_SCREENS_DIR when set (to look at
// them), else into the test's home. Pixels read back check that each
// bubble is drawn in its colour and the settings follow the theme.

#include <algorithm>
#include <cmath>

#include "../ScreenshotSupport.h"
#include "RoastScreenTest.h"
#include "common/ThemeManager.h"
#include "host/HostRenderer.h"
#include "reader/CartoonSettingViewController.h"
#include "ui/UITableViewCell.h"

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

  // The contrast of what is drawn in `rect` (points) against its
  // background: the ratio of relative luminances between the pixel at the
  // rect's top-left corner (the background) and the pixel farthest from it
  // (the text or the stroke).
  static double drawnContrast(const CGImageRef& image, CGRect rect) {
    auto luminance = [](RGBA8 p) {
      auto channel = [](uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * channel(p.r) + 0.7152 * channel(p.g) + 0.0722 * channel(p.b);
    };
    const double background = luminance(at(image, rect.origin.x, rect.origin.y));
    double best = 1;
    for (int y = int(rect.origin.y * 2); y < int(CGRectGetMaxY(rect) * 2); ++y) {
      for (int x = int(rect.origin.x * 2); x < int(CGRectGetMaxX(rect) * 2); ++x) {
        const double l = luminance(image->pixelAt(x, y));
        best = std::max(best, (std::max(l, background) + 0.05) / (std::min(l, background) + 0.05));
      }
    }
    return best;
  }
};

TEST_F(RoastScreenshotsTest, TheRoastCountAndTheChosenRowsTickReadInBothThemes) {
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(themeName(style));
    ThemeManager::sharedInstance().setTheme(style);
    auto reader = openWithControls(2);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->tcSwitchOn());
    ASSERT_TRUE(reader->myTCLabel()->isHighlighted());
    auto shot = shoot(std::string("reader-roast-count-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    const CGRect count = reader->myTCLabel()->convertRectToView(reader->myTCLabel()->bounds(), nullptr);
    EXPECT_GE(drawnContrast(shot, count), 4.5) << "the roast count";

    reader->showMenu(true);
    UIDriver::finishAnimations();
    tap(reader->mySetupBtn());
    auto holder = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_NE(holder, nullptr);
    auto settings = std::dynamic_pointer_cast<CartoonSettingViewController>(holder->topViewController());
    ASSERT_NE(settings, nullptr);
    UIDriver::finishAnimations();
    shot = shoot(std::string("reader-settings-tick-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    int ticks = 0;
    for (long section : {1L, 2L}) {
      for (long row = 0; row < 3; ++row) {
        auto cell = settings->myTable()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
        if (!cell || cell->accessoryType() != UITableViewCellAccessoryCheckmark) continue;
        ++ticks;
        // The tick's own square, drawn over the cell.
        UIView::Ptr tick = cell->accessoryView();
        if (!tick) {
          for (const auto& sub : cell->subviews())
            if (sub->tag() == UITableViewCellAccessoryCheckmark) tick = sub;
        }
        ASSERT_TRUE(tick);
        const CGRect square = tick->convertRectToView(tick->bounds(), nullptr);
        EXPECT_GE(drawnContrast(shot, square), 4.5) << "the tick of section " << section;
      }
    }
    EXPECT_EQ(ticks, 2);
    tap(settings->backBtn());
    reader.reset();
    closeEverything();
    resetNavigation();
  }
}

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
