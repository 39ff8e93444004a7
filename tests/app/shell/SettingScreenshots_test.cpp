// Headless screenshots of the settings (logged out and in), the software
// settings without and with the count picker open under its shade, the About page and the rating overlay (also
// in landscape), day and night. The PNGs go to $KL_SCREENS_DIR when set, else into the test's home.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "../ScreenshotSupport.h"
#include "ShellTestSupport.h"
#include "common/ThemeManager.h"
#include "host/HostRenderer.h"
#include "shell/KoluDravo.h"
#include "shell/SettingViewController.h"
#include "shell/SoftwareSettingViewController.h"
#include "ui/UINavigationController.h"

namespace {

namespace fs = std::filesystem;

class SettingScreenshotsTest : public ShellTest {
 protected:
  fs::path folder() const { return screenshotFolder(home()); }
  void shoot(const std::string& name) {
    UIDriver::finishAnimations();
    UIDriver::wait(2);
    UIDriver::finishAnimations();
    auto status = HostRenderer::renderKeyWindowToPNG((folder() / (name + ".png")).string());
    EXPECT_TRUE(status.ok()) << name;
  }
};

TEST_F(SettingScreenshotsTest, SettingsAboutSoftwareSettingsAndRating) {
  ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
  launch();
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    const std::string theme = style == ThemeManager::Day ? "day" : "night";
    UIDriver::tap(root()->bottomNavBarVC()->buttonAtIndex(4));
    UIDriver::finishAnimations();
    auto screen = root()->settingVC();
    ASSERT_TRUE(screen);
    if (style == ThemeManager::Night) {
      // Night through the skin row, as a user switches it.
      screen->tableView()->setContentOffset(CGPointMake(0, 0));
      screen->tableView()->layoutIfNeeded();
      UIDriver::tap(screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
      UIDriver::wait(SettingViewController::kSkinSwitchDelay + 0.1);
      UIDriver::finishAnimations();
      ASSERT_FALSE(ThemeManager::sharedInstance().isDayTheme());
    }
    screen->tableView()->layoutIfNeeded();
    shoot("settings-logged-out-" + theme);
    // Logged in: the personal-centre row, and the logout panel at the end.
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID("2001");
    dravo->setAccessToken("token-2001");
    dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
    NSNotificationCenter::defaultCenter().postNotificationName(UserLoginNotificationKey);
    screen->tableView()->layoutIfNeeded();
    shoot("settings-logged-in-" + theme);
    auto table = screen->tableView();
    table->setContentOffset(
        CGPointMake(0, std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height)));
    table->layoutIfNeeded();
    shoot("settings-logged-in-end-" + theme);
    AppContext::sharedContext()->userLogoutAndWaitResult();
    UIDriver::finishAnimations();
    table->setContentOffset(CGPointMake(0, 0));
    table->layoutIfNeeded();
    // Software settings with the picker open.
    UIDriver::tap(screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 2)));
    UIDriver::finishAnimations();
    if (auto presented = delegate->navController()->presentedViewController()) {
      auto nav = std::dynamic_pointer_cast<UINavigationController>(presented);
      auto software = nav ? std::dynamic_pointer_cast<SoftwareSettingViewController>(nav->topViewController()) : nullptr;
      if (software) {
        software->tableView()->layoutIfNeeded();
        shoot("software-settings-" + theme);
        UIDriver::tap(software->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1)));
        shoot("software-settings-picker-" + theme);
        software->onTapBgCtlTap();
        UIDriver::tap(software->backBtn());
        UIDriver::finishAnimations();
      }
    }
    // About.
    screen->tableView()->layoutIfNeeded();
    UIDriver::tap(screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 3)));
    UIDriver::finishAnimations();
    shoot("about-" + theme);
    if (auto presented = delegate->navController()->presentedViewController())
      presented->dismissViewControllerAnimated(false);
    UIDriver::finishAnimations();
    AwardStarViewController::displayVCWithType(0);
    shoot("rating-" + theme);
    // Over a reader turned to landscape the landscape panel shows, turned
    // with the screen; both kinds of prompt.
    auto app = UIApplication::sharedApplication();
    app->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight);
    shoot("rating-landscape-" + theme);
    auto overlay = AwardStarViewController::current();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->view()->viewWithTag(100)->isHidden());
    EXPECT_FALSE(overlay->view()->viewWithTag(101)->isHidden());
    AwardStarViewController::resetForTesting();
    AwardStarViewController::displayVCWithType(1);
    shoot("rating-update-landscape-" + theme);
    app->setStatusBarOrientation(UIInterfaceOrientationPortrait);
    AwardStarViewController::resetForTesting();
  }
}

}  // namespace
