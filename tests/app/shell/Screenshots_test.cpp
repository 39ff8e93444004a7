// Headless screenshots of the root screen on each channel, of the Dravo
// authorization page and of the help page, day and night. The PNGs go to $KL_SCREENS_DIR when
// set (to look at them), else into the test's home. The checks read pixels
// back: the bar and the page differ between the themes, and the selection
// marker sits behind the selected channel's button.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "../ScreenshotSupport.h"
#include "ShellTestSupport.h"
#include "common/ThemeManager.h"
#include "foundation/NSBundle.h"
#include "host/HostRenderer.h"
#include "shell/UIBGNavigationController.h"
#include "common/WebViewController.h"
#include "shell/KoluDravoAuthorizeViewController.h"

namespace {

namespace fs = std::filesystem;

class ShellScreenshotsTest : public ShellTest {
 protected:
  fs::path folder() const { return screenshotFolder(home()); }
  CGImageRef shoot(const std::string& name) {
    UIDriver::finishAnimations();
    UIDriver::wait(2);  // notices of the start-up reports go away
    UIDriver::finishAnimations();
    return renderKeyWindowShot(folder(), name);
  }
  static RGBA8 at(const CGImageRef& image, double x, double y) {
    return image->pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
  }
  static int distance(RGBA8 a, RGBA8 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
  static const char* themeName(int style) { return style == ThemeManager::Day ? "day" : "night"; }
};

TEST_F(ShellScreenshotsTest, RootScreenOnEachChannel) {
  launch();
  RGBA8 barCorner[2];
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    ThemeManager::sharedInstance().setTheme(style);
    for (int channel : {2, 0, 1, 3, 4}) {
      root()->bottomNavBarVC()->setSelectedIndex(channel);
      auto image = shoot("root-channel" + std::to_string(channel) + "-" + themeName(style));
      ASSERT_NE(image, nullptr);
      // The marker lies behind the selected button (64 points each) and
      // differs from the bar beside it.
      const double barTop = 480 - 48;
      const double markerX = 64 * channel + 32;
      const double besideX = 64 * ((channel + 2) % 5) + 6;
      EXPECT_GT(distance(at(image, markerX - 24, barTop + 40), at(image, besideX, barTop + 40)), 30)
          << channel << " " << themeName(style);
      if (channel == 2) barCorner[style] = at(image, 2, barTop + 10);
    }
  }
  EXPECT_GT(distance(barCorner[0], barCorner[1]), 150);
}

TEST_F(ShellScreenshotsTest, DravoAuthorizationPage) {
  setSwitch("dravo_authorize_mode", "");  // the sign-in form
  launch();
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    ThemeManager::sharedInstance().setTheme(style);
    auto shown = KoluDravoAuthorizeViewController::create(
        KoluDravoParams{{"client_id", "demo"},
                        {"response_type", "code"},
                        {"redirect_uri", NSBundle::mainBundle().buildSetting("KLDravoRedirectURI")},
                        {"display", "mobile"}},
        {});
    shown->pushController();
    UIDriver::finishAnimations();
    auto web = shown->webView();
    ASSERT_TRUE(clock.runUntil([&] { return !web->isLoading() && web->frameOfElement("#authorize"); }));
    auto image = shoot(std::string("dravo-authorize-") + themeName(style));
    ASSERT_NE(image, nullptr);
    // The page draws its own light look in both themes: the orange button
    // where the form puts it, on white.
    const CGRect button = web->convertRectToView(*web->frameOfElement("#authorize"), nullptr);
    const RGBA8 orange = at(image, CGRectGetMinX(button) + 8, CGRectGetMidY(button));
    EXPECT_LT(distance(orange, RGBA8{0xe8, 0x54, 0x1e, 255}), 30) << themeName(style);
    const CGRect field = web->convertRectToView(*web->frameOfElement("#userId"), nullptr);
    EXPECT_LT(distance(at(image, CGRectGetMaxX(field) + 8, CGRectGetMidY(field)), RGBA8{255, 255, 255, 255}), 10);
    shown->closeButtonAction();
    UIDriver::finishAnimations();
    UIDriver::wait(1);
  }
}

TEST_F(ShellScreenshotsTest, HelpPageFollowsTheSkin) {
  launch();
  RGBA8 page[2];
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    ThemeManager::sharedInstance().setTheme(style);
    auto help = WebViewController::initWithTitle("帮助");
    help->openURL("http://" + NSBundle::mainBundle().buildSetting("KLWebHost") + "/help");
    auto nav = UIBGNavigationController::initWithRootViewController(help);
    delegate->navController()->presentViewController(nav, false);
    UIDriver::finishAnimations();
    auto web = help->webVw();
    ASSERT_TRUE(clock.runUntil([&] { return !web->isLoading() && web->pendingResourceCount() == 0; }));
    clock.drain();
    auto image = shoot(std::string("help-") + themeName(style));
    ASSERT_NE(image, nullptr);
    page[style] = at(image, 312, 300);  // the page beside its cards
    // The heading is drawn in the sheet's colour for the skin.
    const CGRect heading = web->convertRectToView(*web->frameOfElement("h1"), nullptr);
    int inked = 0;
    for (double x = heading.origin.x; x < heading.origin.x + 60; x += 0.5)
      for (double y = heading.origin.y; y < CGRectGetMaxY(heading); y += 0.5)
        inked += distance(at(image, x, y), style == ThemeManager::Day ? RGBA8{0xc0, 0x39, 0x2b, 255}
                                                                      : RGBA8{0xff, 0x8a, 0x65, 255}) < 40;
    EXPECT_GT(inked, 20) << themeName(style);
    delegate->navController()->dismissViewControllerAnimated(false);
    UIDriver::finishAnimations();
  }
  // Day: a light page; night: a dark one.
  EXPECT_LT(distance(page[0], RGBA8{0xf7, 0xf4, 0xef, 255}), 12);
  EXPECT_LT(distance(page[1], RGBA8{0x1e, 0x1f, 0x24, 255}), 12);
}

}  // namespace
