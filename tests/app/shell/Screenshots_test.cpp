// Headless screenshots of the root screen on each channel and of the Dravo
// authorization page, day and night. The PNGs go to $KL_SCREENS_DIR when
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
  setSwitch("dravo_authorize_mode", "link");
  launch();
  RGBA8 page[2];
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
    ASSERT_TRUE(clock.runUntil([&] { return !shown->webView()->linkURLs().empty(); }));
    auto image = shoot(std::string("dravo-authorize-") + themeName(style));
    ASSERT_NE(image, nullptr);
    page[style] = at(image, 300, 400);
    shown->closeButtonAction();
    UIDriver::finishAnimations();
    UIDriver::wait(1);
  }
  EXPECT_GT(distance(page[0], page[1]), 60);
}

}  // namespace
