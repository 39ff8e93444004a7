// The settings channel's table, its badges and rows, the software settings
// and the About page, driven through the real touch path.

#include <gtest/gtest.h>

#include "../ScreenshotSupport.h"
#include "QuoralSDK/QKConfig.h"
#include "ShellTestSupport.h"
#include "shell/AboutViewController.h"
#include "shell/BottomNavigateBarViewController.h"
#include "shell/MainViewController.h"
#include "shell/SettingViewController.h"
#include "common/ThemeManager.h"
#include "foundation/NSBundle.h"
#include "graphics/NSStringDrawing.h"
#include "ui/UIWindow.h"
#include "shell/SoftwareSettingViewController.h"
#include "ui/UINavigationController.h"

namespace {

// Tests of the settings table and the screens behind it. Some launch the whole program and reach
// the table through openSettings(), then tap rows with tapRow(); others put a single screen into a
// window of their own or call one static function directly. Settings written through QKConfig and
// NSUserDefaults are the shared state: a test writes a key, makes the screen read it, and checks
// the cell, or taps a row and reads the key back.
class SettingScreenTest : public ShellTest {
 protected:
  // Returns null when the tap did not bring up the settings screen, so callers assert on the
  // result before using it. The forced layout builds the visible cells, which cell() looks up
  // straight away.
  SettingViewController::Ptr openSettings() {
    launch();
    UIDriver::tap(root()->bottomNavBarVC()->buttonAtIndex(4));
    UIDriver::finishAnimations();
    auto screen = root()->settingVC();
    if (screen) screen->tableView()->layoutIfNeeded();
    return screen;
  }
  // Takes section before row, the reverse of indexPathForRow(). It does not scroll, so the row
  // must already be in view: cells off screen are not built.
  static UITableViewCell::Ptr cell(const SettingViewController::Ptr& screen, long section, long row) {
    return screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
  }
  static void tapRow(const SettingViewController::Ptr& screen, long section, long row) {
    UIDriver::tap(cell(screen, section, row));
    UIDriver::finishAnimations();
  }
};

TEST_F(SettingScreenTest, LoggedOutShowsFourSectionsWithTheLoginRowAndNoLogoutPanel) {
  auto screen = openSettings();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->tableView()->numberOfSections(), 4);
  EXPECT_EQ(cell(screen, 0, 0)->textLabel()->text(), NSLocalizedString("DravoLogin"));
  // Sections count from 0, so 4 is one past the last of the four; a header there would be the
  // logout panel.
  EXPECT_EQ(screen->tableView()->headerViewForSection(4), nullptr);
}

TEST_F(SettingScreenTest, BadgesFollowTheirKeys) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<UITableViewCell::Ptr(const SettingViewController::Ptr&)> target;
    bool due;
  };
  // The cases share one screen and run in order, each writing only its own key. A due case
  // precedes its opposite, so the second one also shows that an existing badge goes away. For the
  // reminder, a missing key and a stored false differ: only the missing one earns a badge.
  const std::vector<Case> cases = {
      {"feedback replies", [] { QKConfig::setIntegerValue(3, "FeedBackResp"); },
       [](auto s) { return s->feedBackCell(); }, true},
      {"no feedback replies", [] { QKConfig::setIntegerValue(0, "FeedBackResp"); },
       [](auto s) { return s->feedBackCell(); }, false},
      {"new skin", [] { NSUserDefaults::standardUserDefaults().setInteger(1, AppNewSkinCountKey); },
       [](auto s) { return s->changeSkinCell(); }, true},
      {"reminder never chosen", [] { NSUserDefaults::standardUserDefaults().removeObjectForKey("AppNotificationOfBookUpdateKey"); },
       [](auto s) { return s->softwareSettingCell(); }, true},
      {"reminder chosen off", [] { NSUserDefaults::standardUserDefaults().setBool(false, "AppNotificationOfBookUpdateKey"); },
       [](auto s) { return s->softwareSettingCell(); }, false},
  };
  auto screen = openSettings();
  ASSERT_TRUE(screen);
  for (const auto& c : cases) {
    c.set();
    screen->tableView()->reloadData();
    screen->tableView()->layoutIfNeeded();
    // The cell is fetched after the reload, because reloading may have put another cell in the
    // row's place.
    EXPECT_EQ(SettingViewController::visibleBadge(c.target(screen)) != nullptr, c.due) << c.name;
  }
}

TEST_F(SettingScreenTest, RatingRowStopsEveryLaterPrompt) {
  auto screen = openSettings();
  ASSERT_TRUE(screen);
  tapRow(screen, 3, 0);
  // The largest signed 32-bit integer, so a 32-bit counter has no higher value to reach.
  EXPECT_EQ(QKConfig::readIntegerWithKey(BaseCounterKey), 2147483647);
}

// A raw slash in the id would add a path segment and a raw question mark in the token would start
// a query. So "20/01" becomes "20%2F01", and "a b?c" becomes "a%20b%3Fc".
TEST_F(SettingScreenTest, PersonalCentreAddressEscapesIdAndToken) {
  EXPECT_EQ(SettingViewController::personalCenterURL("web.example", "20/01", "a b?c"),
            "http://web.example/u/20%2F01/a%20b%3Fc");
}

TEST_F(SettingScreenTest, SkinRowTogglesTheThemeAndClearsItsBadge) {
  NSUserDefaults::standardUserDefaults().setInteger(2, AppNewSkinCountKey);
  auto screen = openSettings();
  ASSERT_TRUE(screen);
  const bool day = ThemeManager::sharedInstance().isDayTheme();
  tapRow(screen, 1, 0);
  // The theme changes after a delay (SettingViewController::kSkinSwitchDelay), not at the tap, so
  // time must pass before it is read.
  UIDriver::wait(0.2);
  EXPECT_NE(ThemeManager::sharedInstance().isDayTheme(), day);
  // One tap takes the count from 2 straight to 0: it is cleared, not lowered by one.
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey(AppNewSkinCountKey), 0);
  screen->tableView()->layoutIfNeeded();
  tapRow(screen, 1, 0);
  UIDriver::wait(0.2);
  EXPECT_EQ(ThemeManager::sharedInstance().isDayTheme(), day);
  EXPECT_EQ(SettingViewController::visibleBadge(screen->changeSkinCell()), nullptr);
}

TEST_F(SettingScreenTest, SoftwareSettingsPickerOffersOneToTenAndClosingPostsTheTipNotice) {
  auto screen = std::make_shared<SoftwareSettingViewController>();
  auto nav = UINavigationController::create(screen);
  auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  auto picker = screen->dlTogetherCountCell()->picker();
  ASSERT_EQ(picker->numberOfRowsInComponent(0), 10);
  for (long row = 0; row < 10; ++row) EXPECT_EQ(screen->titleForRow(*picker, row, 0), std::to_string(row + 1));
  // Picker rows count from 0 while the stored value is the number shown, so row 6 stores 7.
  screen->didSelectRow(*picker, 6, 0);
  EXPECT_EQ(QKConfig::readIntegerWithKey("ConfigDefaultDownloadStackSizeKey"), 7);
  EXPECT_EQ(screen->dlTogetherCountCell()->detailTextLabel()->text(), "7");
  int posted = 0;
  // Observing starts after the pick, so only a notice posted by closing the screen is counted.
  auto token = NSNotificationCenter::defaultCenter().addObserver(UpdateTipCellNotificationKey,
                                                                  [&](const NSNotification&) { ++posted; });
  UIDriver::tap(screen->backBtn());
  EXPECT_EQ(posted, 1);
}

// The limits apply when the value is read: 11 is written unchanged through QKConfig and comes back
// from storedDownloadCount() as 10, while 0 and -3 come back as 1.
TEST_F(SettingScreenTest, StoredCountOutsideTheRangeShowsClamped) {
  for (auto [stored, shown] : std::vector<std::pair<int, int>>{{0, 1}, {-3, 1}, {11, 10}, {5, 5}}) {
    QKConfig::setIntegerValue(stored, "ConfigDefaultDownloadStackSizeKey");
    EXPECT_EQ(SoftwareSettingViewController::storedDownloadCount(), shown) << stored;
  }
}

TEST_F(SettingScreenTest, AboutLinksStandAt94And166) {
  auto about = std::make_shared<AboutViewController>();
  auto nav = UINavigationController::create(about);
  auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  UIDriver::finishAnimations();
  auto site = about->view()->viewWithTag(AboutViewController::kWebsiteTag);
  auto dravo = about->view()->viewWithTag(AboutViewController::kDravoTag);
  ASSERT_TRUE(site && dravo);
  // With 60-point buttons the pair is centred on the 320-point width: 94 + 60 + a gap of 12 gives
  // 166, and 166 + 60 leaves 94 on the right.
  EXPECT_DOUBLE_EQ(site->frame().origin.x, 94);
  EXPECT_DOUBLE_EQ(dravo->frame().origin.x, 166);
  // Both titles show whole in their 60-point buttons, in one size.
  auto sizeOf = [](const UIView::Ptr& view) {
    // The effective size depends on the label's bounds, so layout has to come first.
    view->layoutIfNeeded();
    return std::dynamic_pointer_cast<UIButton>(view)->titleLabel()->effectiveFontSize();
  };
  EXPECT_DOUBLE_EQ(sizeOf(site), sizeOf(dravo));
  shootDayAndNight(screenshotFolder(home()), "about");
  for (const auto& view : {site, dravo}) {
    auto label = std::dynamic_pointer_cast<UIButton>(view)->titleLabel();
    view->layoutIfNeeded();
    const double size = label->effectiveFontSize();
    EXPECT_GE(size, AboutViewController::kLinkMinimumFontSize) << label->text();
    // Measured at the size the label really draws with, since the title may have been shrunk from
    // its nominal font to fit.
    EXPECT_LE(NSStringDrawing::sizeWithFont(label->text(), label->font()->fontWithSize(size)).width,
              view->bounds().size.width)
        << label->text() << " w " << label->bounds().size.width << " size " << size;
  }
}

}  // namespace

namespace {

// The version check's answers as the screen receives them.
TEST_F(SettingScreenTest, ManualCheckAnswers) {
  // Answers go straight into appUpdate(), with no request behind them. A missing "update" key
  // counts as no update, and an "error" key turns the same false answer into the network notice.
  struct Case {
    const char* name;
    Json answer;
    bool newestNotice;
    bool networkNotice;
    bool alert;
  };
  const std::vector<Case> cases = {
      {"none", Json{{"update", false}}, true, false, false},
      {"no update key", Json::object(), true, false, false},
      {"failure", Json{{"update", false}, {"error", "unreachable"}}, false, true, false},
      {"update", Json{{"update", true}, {"version", "9.9"}, {"update_log", "log"}, {"path", "http://x.example/a"}},
       false, false, true},
  };
  auto screen = openSettings();
  ASSERT_TRUE(screen);
  for (const auto& c : cases) {
    NetworkFailedNotice::shared().resetForTesting();
    // Puts the bar back to the progress text, so the "newest version" text of one case cannot
    // satisfy the next.
    BottomStatusBar::shared()->showProgress(NSLocalizedString("CheckAppVersionPrompt"));
    screen->appUpdate(c.answer);
    // The network notice appears only after a delay of its own, so checking at once would miss it.
    UIDriver::wait(0.6);
    EXPECT_EQ(BottomStatusBar::shared()->text() == NSLocalizedString("AppIsNewestVersionPrompt"), c.newestNotice)
        << c.name;
    EXPECT_EQ(NetworkFailedNotice::shared().isShowing(), c.networkNotice) << c.name;
    EXPECT_EQ(UIAlertView::topVisibleAlert() != nullptr, c.alert) << c.name;
    EXPECT_FALSE(screen->isCheckingUpdate()) << c.name;
    if (c.alert) {
      // Read while the alert is still up, before a button is pressed.
      EXPECT_EQ(screen->openURL(), "http://x.example/a");
      UIDriver::pressAlertButton(0);
    }
    UIDriver::finishAnimations();
  }
}

TEST_F(SettingScreenTest, ClearingThePictureFolderNeverFollowsLinks) {
  namespace fs = std::filesystem;
  const fs::path outside = home() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.jpg") << "x";
  const fs::path folder = home() / "pictures";
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "a.jpg") << "x";
  std::ofstream(folder / "sub" / "b.jpg") << "x";
  // The link leads out of the folder being cleared; a removal that followed it would delete
  // keep.jpg.
  fs::create_directory_symlink(outside, folder / "link");
  SoftwareSettingViewController::removeFolderEntries(folder.string());
  EXPECT_TRUE(fs::exists(folder));
  // Emptiness covers the nested folder and the link itself, which must go although its target
  // stays.
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(fs::exists(outside / "keep.jpg"));
}

}  // namespace
