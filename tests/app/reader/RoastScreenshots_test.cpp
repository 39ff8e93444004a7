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
#include "TextContrast.h"
#include "common/ThemeManager.h"
#include "host/HostRenderer.h"
#include "reader/CartoonSettingViewController.h"
#include "ui/UITableViewCell.h"
#include "ui/UIOrientation.h"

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

// The roast count lies over the page art: whatever the page shows under
// it, light or dark, the count reads at 4.5:1 or better, white with the
// bubbles off and in the highlight colour with them on, in both themes.
TEST_F(RoastScreenshotsTest, TheRoastCountReadsOnAnyPageArt) {
  const std::vector<std::pair<const char*, UIColor::Ptr>> pageArt = {
      {"white", UIColor::whiteColor()},
      {"paper", UIColor::colorWithRGBA(1, 0.96, 0.85, 1)},
      {"light-grey", UIColor::colorWithWhite(0.8, 1)},
      {"orange", UIColor::colorWithRGBA(1, 0.55, 0.2, 1)},
      {"mid-grey", UIColor::colorWithWhite(0.5, 1)},
      {"black", UIColor::blackColor()},
  };
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(themeName(style));
    ThemeManager::sharedInstance().setTheme(style);
    auto reader = openWithControls();
    ASSERT_TRUE(reader);
    auto page = reader->cartoonPlayView();
    auto art = UIView::create(page->bounds());
    page->addSubview(art);
    for (const bool bubblesOn : {true, false}) {
      SCOPED_TRACE(bubblesOn ? "bubbles on" : "bubbles off");
      if (reader->tcSwitchOn() != bubblesOn) tap(reader->myTCMenuControlBtn());
      ASSERT_EQ(reader->tcSwitchOn(), bubblesOn);
      ASSERT_FALSE(reader->myTCMenuControlBtn()->superview()->isHidden());
      for (const auto& [name, color] : pageArt) {
        SCOPED_TRACE(name);
        art->setBackgroundColor(color);
        auto shot = shoot(std::string("reader-roast-count-on-") + name + "-" + (bubblesOn ? "on-" : "off-") +
                          themeName(style));
        ASSERT_NE(shot, nullptr);
        const auto label = reader->myTCLabel();
        EXPECT_GE(TextContrast::ofTextIn(shot, label->convertRectToView(label->bounds(), nullptr)), 4.5);
      }
    }
    art->removeFromSuperview();
    reader.reset();
    closeEverything();
    resetNavigation();
  }
}

// Turned to landscape, the roast menu lies partly on the reader's black
// letterbox: its pill stays visible there, its edge standing out from the
// black at 3:1 or better, in both themes.
TEST_F(RoastScreenshotsTest, TheRoastMenusPillShowsOnTheBlackLetterbox) {
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(themeName(style));
    ThemeManager::sharedInstance().setTheme(style);
    auto reader = openWithControls();
    ASSERT_TRUE(reader);
    UIDevice::currentDevice().setOrientation(UIDeviceOrientationLandscapeLeft);
    UIViewController::attemptRotationToDeviceOrientation();
    UIDriver::finishAnimations();
    auto page = reader->cartoonPlayView();
    auto letterbox = UIView::create(page->bounds());  // black all round the menu
    letterbox->setBackgroundColor(UIColor::blackColor());
    page->addSubview(letterbox);
    auto menu = reader->myTCMenuView();
    ASSERT_FALSE(menu->isHidden());
    auto shot = shoot(std::string("reader-roast-menu-landscape-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    const auto turn = HostRenderer::interfaceToScreen();
    ASSERT_TRUE(turn);
    auto pixel = [&](CGPoint inMenu) {
      const CGPoint p = CGPointApplyAffineTransform(menu->convertPointToView(inMenu, nullptr), *turn);
      return at(shot, p.x, p.y);
    };
    const CGSize size = menu->bounds().size;
    for (const CGPoint edge : {CGPointMake(size.width / 2, 0.6), CGPointMake(size.width / 2, size.height - 0.6),
                               CGPointMake(0.6, size.height / 2), CGPointMake(size.width - 0.6, size.height / 2)}) {
      SCOPED_TRACE(std::to_string(edge.x) + "," + std::to_string(edge.y));
      const RGBA8 outside = pixel(CGPointMake(edge.x < 1 ? -3 : edge.x > size.width - 1 ? size.width + 3 : edge.x,
                                              edge.y < 1 ? -3 : edge.y > size.height - 1 ? size.height + 3 : edge.y));
      EXPECT_GE(TextContrast::ratio(pixel(edge), outside), 3.0);
    }
    letterbox->removeFromSuperview();
    UIDevice::currentDevice().setOrientation(UIDeviceOrientationPortrait);
    UIViewController::attemptRotationToDeviceOrientation();
    reader.reset();
    closeEverything();
    resetNavigation();
  }
}

}  // namespace
