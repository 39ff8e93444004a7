// Headless screenshots of the settings (logged out), the software settings
// with the count picker open, the About page and the rating overlay, day and
// night. The PNGs go to $KL_SCREENS_DIR when set, else into the test's home.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "common/ThemeManager.h"
#include "host/HostRenderer.h"
#include "shell/SettingViewController.h"
#include "shell/SoftwareSettingViewController.h"
#include "ui/UINavigationController.h"

namespace {

namespace fs = std::filesystem;

class SettingScreenshotsTest : public ShellTest {
 protected:
  fs::path folder() const {
    const char* env = std::getenv("KL_SCREENS_DIR");
    return env && *env ? fs::path(env) : home() / "screens";
  }
  void shoot(const std::string& name) {
    UIDriver::finishAnimations();
    UIDriver::wait(2);
    UIDriver::finishAnimations();
    auto status = HostRenderer::renderKeyWindowToPNG((folder() / (name + ".png")).string());
    EXPECT_TRUE(status.ok()) << name;
  }
};

TEST_F(SettingScreenshotsTest, SettingsAboutSoftwareSettingsAndRating) {
  launch();
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    const std::string theme = style == ThemeManager::Day ? "day" : "night";
    ThemeManager::sharedInstance().setTheme(style);
    UIDriver::tap(root()->bottomNavBarVC()->buttonAtIndex(4));
    UIDriver::finishAnimations();
    auto screen = root()->settingVC();
    ASSERT_TRUE(screen);
    screen->tableView()->reloadData();
    screen->tableView()->layoutIfNeeded();
    shoot("settings-logged-out-" + theme);
    // Software settings with the picker open.
    UIDriver::tap(screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 2)));
    UIDriver::finishAnimations();
    if (auto presented = delegate->navController()->presentedViewController()) {
      auto nav = std::dynamic_pointer_cast<UINavigationController>(presented);
      auto software = nav ? std::dynamic_pointer_cast<SoftwareSettingViewController>(nav->topViewController()) : nullptr;
      if (software) {
        software->tableView()->layoutIfNeeded();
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
    AwardStarViewController::resetForTesting();
  }
}

}  // namespace
