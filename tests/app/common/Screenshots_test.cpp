// Headless screenshots of the common screens, day and night: the in-app
// browser on a demo page and a list loading with its header and banner.
// The PNGs go to $KL_SCREENS_DIR when set (to look at them), else into the
// test's home. The checks read pixels back: the themed bars must differ
// between the themes and the banner and header must be where they belong.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "../ScreenshotSupport.h"
#include "CommonScreenTest.h"
#include "DemoService.h"
#include "ListScreen.h"
#include "common/DataRequestingViewController.h"
#include "common/ThemeManager.h"
#include "common/UIAnimatedViewController.h"
#include "common/UIViewController+DataRequesting.h"
#include "common/WebViewController.h"
#include "host/HostRenderer.h"
#include "ui/UINavigationController.h"

namespace {

namespace fs = std::filesystem;

class ScreenshotsTest : public CommonScreenTest {
 protected:
  fs::path folder() const { return screenshotFolder(home()); }
  // Renders the screen to NAME.png and reads it back.
  CGImageRef shoot(const std::string& name) {
    UIDriver::finishAnimations();
    return renderKeyWindowShot(folder(), name);
  }
  static RGBA8 at(const CGImageRef& image, double x, double y) {
    return image->pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
  }
  static int brightness(RGBA8 p) { return (p.r + p.g + p.b) / 3; }
  static int distance(RGBA8 a, RGBA8 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
};

TEST_F(ScreenshotsTest, LoadingListWithHeaderAndBanner) {
  RGBA8 bar[2];
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    ThemeManager::sharedInstance().setTheme(style);
    auto list = std::make_shared<ListScreen>();
    list->rows = 5;
    list->setTitle("最近阅读");
    auto nav = UINavigationController::create(list);
    window->setRootViewController(nav);
    UIViewControllerDataRequesting::displayBannerInTableViewFooter(list, list->table);
    list->header->becomeRefreshState(*list->table);
    auto image = shoot(std::string("loading-list-") + (style == 0 ? "day" : "night"));
    ASSERT_NE(image, nullptr);
    bar[style] = at(image, 10, 40);  // the navigation bar
    // The banner follows the five rows, the header shows above them.
    auto banner = UIViewControllerDataRequesting::drVC(list)->view();
    const CGRect bannerOnScreen = banner->convertRectToView(banner->bounds(), nullptr);
    EXPECT_GT(bannerOnScreen.origin.y, 64 + 44 + 5 * 44 - 1);
    EXPECT_LT(CGRectGetMaxY(bannerOnScreen), 480);
    const CGRect headerLabel = list->header->statusLabel()->convertRectToView(list->header->statusLabel()->bounds(), nullptr);
    EXPECT_NEAR(headerLabel.origin.y, 64, 1);
    window->setRootViewController(nullptr);
  }
  EXPECT_GT(distance(bar[0], bar[1]), 150);  // each theme its own bar
}

TEST_F(ScreenshotsTest, BrowserOnADemoPage) {
  auto started = DemoService::start();
  ASSERT_TRUE(started.ok()) << started.error().message;
  (*started)->applySettings();
  int bottomBar[2] = {0, 0};
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    ThemeManager::sharedInstance().setTheme(style);
    auto root = std::make_shared<UIAnimatedViewController>();
    window->setRootViewController(root);
    auto browser = WebViewController::initWithTitle("Tips");
    browser->openURL((*started)->url(DemoRole::Web,
                                     "/test/page?title=%E5%B8%AE%E5%8A%A9&text=%E6%AC%A2%E8%BF%8E%E4%BD%BF%E7%94%A8"
                                     "%E6%BC%AB%E7%94%BB%E5%AE%A2%E6%88%B7%E7%AB%AF%E3%80%82"));
    root->presentModalViewController(UINavigationController::create(browser), false);
    ASSERT_TRUE(clock.runUntil([&] { return !browser->webVw()->isLoading() && browser->refreshBtn() &&
                                            !browser->refreshBtn()->isHidden(); },
                               10));
    auto image = shoot(std::string("browser-") + (style == 0 ? "day" : "night"));
    ASSERT_NE(image, nullptr);
    bottomBar[style] = brightness(at(image, 160, 480 - 4));
    root->dismissModalViewControllerAnimated(false);
    window->setRootViewController(nullptr);
  }
  EXPECT_GT(bottomBar[0], bottomBar[1] + 80);
}

}  // namespace
