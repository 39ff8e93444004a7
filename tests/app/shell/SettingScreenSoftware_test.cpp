// The software settings through the touch path, opened from the settings
// row: the update reminder as the comic service receives it, the reminder
// with remote notifications off, the count picker under its shade, the
// master notice switch and clearing an empty cache.

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "QuoralSDK/QKConfig.h"
#include "../ScreenshotSupport.h"
#include "SettingTestSupport.h"
#include "TextContrast.h"
#include "common/StatusBarNotificationManager.h"
#include "community/microblog/DravoContentImageView.h"
#include "library/download/DownloadManager.h"
#include "net/RemoteImageLoader.h"
#include "shell/SoftwareSettingViewController.h"
#include "ui/UILabel.h"
#include "ui/UISwitch.h"

namespace {

// Operates the software settings by taps and compares what the controls show with what is stored,
// and for the reminder also with the request that reaches the API host. Tests put stored values
// and the notification registration in place before openSoftwareSettings, which keeps the opened
// controller in the fixture for the lookup helpers and the checks. Two tests go beyond state: one
// compares switch positions in table coordinates, and the last reads contrast and line widths from
// a screenshot.
constexpr char kFooterOff[] =
    "您的通知提醒已关闭，请在iPhone的“设置”-“通知”功能中，找到应用程序“KoluLumeta”进行更改";

class SoftwareSettingTest : public SettingsFlowTest {
 protected:
  // Reuses a settings screen that is already open, so a test may call openSettings first, or close
  // this screen and open it again. The result is null when either screen fails to appear. The
  // layout pass lets the table build its cells before a test looks for them.
  SoftwareSettingViewController::Ptr openSoftwareSettings() {
    if (!settings && !openSettings()) return nullptr;
    tapSettingsRow(2, 1);
    screen = presented<SoftwareSettingViewController>();
    if (screen) screen->tableView()->layoutIfNeeded();
    return screen;
  }
  // Gives null when the cell is not found or its accessory is no switch. It reads the screen
  // member, so openSoftwareSettings must have succeeded first.
  UISwitch::Ptr switchOf(long section, long row) {
    auto cell = visibleCell(screen->tableView(), section, row);
    return cell ? std::dynamic_pointer_cast<UISwitch>(cell->accessoryView()) : nullptr;
  }
  // The subscription requests the API host received, oldest first.
  Json subscriptions() const { return settingsRequestsTo("/apis/client/setSubscribeUpdateNotice"); }
  // Searches the view itself and then its subviews depth first; the text must match exactly, not
  // just contain the wanted string.
  static bool hasLabelWithText(const UIView::Ptr& view, const std::string& text) {
    if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && label->text() == text) return true;
    for (const auto& sub : view->subviews())
      if (hasLabelWithText(sub, text)) return true;
    return false;
  }

  // The same depth-first search, for callers that need the label's frame; with duplicates the
  // first one met is returned.
  static UILabel::Ptr labelWithText(const UIView::Ptr& view, const std::string& text) {
    if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && label->text() == text) return label;
    for (const auto& sub : view->subviews())
      if (auto found = labelWithText(sub, text)) return found;
    return nullptr;
  }

  // Null until openSoftwareSettings runs, and replaced at each opening.
  SoftwareSettingViewController::Ptr screen;
};

TEST_F(SoftwareSettingTest, TheReminderIsStoredAndSentAsSubscribeByItsSwitchAndItsRow) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // With the key removed the user has made no choice yet, which differs from a stored false: the
  // switch is off in both cases, but only the missing choice shows the badge.
  defaults.removeObjectForKey(AppNotificationOfBookUpdateKey);
  ASSERT_TRUE(openSoftwareSettings());
  auto toggle = switchOf(0, 0);
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(toggle->isOn());
  EXPECT_TRUE(SettingViewController::visibleBadge(screen->updateTipCell()));

  struct Step {
    const char* how;
    bool stored;
  };
  // Each step flips the state left by the one before, starting from off, so the stored values must
  // alternate and the order cannot be changed freely.
  const Step steps[] = {{"switch", true}, {"switch", false}, {"row", true}, {"row", false}};
  std::size_t sent = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.how);
    if (std::string(step.how) == "switch") {
      UIDriver::tap(switchOf(0, 0));
    } else {
      // Beside the title, away from the switch.
      auto cell = visibleCell(screen->tableView(), 0, 0);
      UIDriver::tap(cell, CGPointMake(60, cell->bounds().size.height / 2));
    }
    UIDriver::finishAnimations();
    // This must hold for the steps that store false as well: the key stays present, and so the
    // badge stays away.
    EXPECT_TRUE(defaults.hasKey(AppNotificationOfBookUpdateKey));
    EXPECT_EQ(defaults.boolForKey(AppNotificationOfBookUpdateKey), step.stored);
    EXPECT_EQ(switchOf(0, 0)->isOn(), step.stored);
    EXPECT_FALSE(SettingViewController::visibleBadge(screen->updateTipCell()));
    // The count goes up by one per tap, so the request read next belongs to this step.
    ASSERT_TRUE(waitForSettingsRequests("/apis/client/setSubscribeUpdateNotice", ++sent));
    const Json request = subscriptions().back();
    EXPECT_EQ(request["method"], "POST");
    // The whole list is compared, so an extra form field fails as well as a missing one.
    EXPECT_EQ(formNames(request), (std::vector<std::string>{"phone_mark", "source", "subscribe"}));
    EXPECT_EQ(formField(request, "subscribe"), step.stored ? "1" : "0");
    std::string referer;
    for (const auto& header : request["headers"])
      if (header[0] == "referer") referer = header[1].get<std::string>();
    EXPECT_EQ(referer, NSBundle::mainBundle().buildSetting("KLApiHost"));
  }
  // Four taps, four requests. A switch tap that was also handled as a row tap would show up here
  // as a surplus.
  EXPECT_EQ(subscriptions().size(), 4u);
}

TEST_F(SoftwareSettingTest, ClosingAlwaysPostsTheTipNoticeAndTheSettingsRowBadgeFollows) {
  NSUserDefaults::standardUserDefaults().removeObjectForKey(AppNotificationOfBookUpdateKey);
  // The count runs across both rounds: 1 after the first closing and 2 after the second, whether
  // or not anything was changed.
  int posted = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver(UpdateTipCellNotificationKey,
                                                                  [&](const NSNotification&) { ++posted; });
  // Closed unchanged, then after choosing the reminder.
  for (const bool choose : {false, true}) {
    SCOPED_TRACE(choose);
    ASSERT_TRUE(openSoftwareSettings());
    // Only the second round stores a choice. The first leaves the key absent, so the badge on the
    // settings row must still be there after closing.
    if (choose) UIDriver::tap(switchOf(0, 0));
    UIDriver::tap(screen->backBtn());
    UIDriver::finishAnimations();
    EXPECT_FALSE(delegate->navController()->presentedViewController());
    EXPECT_EQ(posted, choose ? 2 : 1);
    // The returned cell is not needed; the call deals with the row before its badge is read.
    visibleCell(settings->tableView(), 2, 1);
    EXPECT_EQ(SettingViewController::visibleBadge(settings->softwareSettingCell()) != nullptr, !choose);
  }
}

TEST_F(SoftwareSettingTest, WithRemoteNotificationsOffTheReminderIsDisabledOffAndExplained) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // The stored value is on, so a switch that shows off can only reflect the notification state.
  defaults.setBool(true, AppNotificationOfBookUpdateKey);
  ASSERT_TRUE(openSettings());
  // The registration is dropped before the software screen is opened, so the screen is built with
  // notifications already off.
  UIApplication::sharedApplication()->unregisterForRemoteNotifications();
  ASSERT_TRUE(openSoftwareSettings());
  auto toggle = switchOf(0, 0);
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(toggle->isEnabled());
  EXPECT_TRUE(hasLabelWithText(screen->tableView(), kFooterOff));

  // Both ways of changing the reminder are tried, the row and the switch itself, and neither may
  // have an effect.
  UIDriver::tap(visibleCell(screen->tableView(), 0, 0));
  UIDriver::tap(toggle);
  UIDriver::finishAnimations();
  // A request sent by mistake needs time to arrive; checking for none at once could pass too
  // early.
  settle();
  // The user's own choice survives; only its display is forced off.
  EXPECT_TRUE(defaults.boolForKey(AppNotificationOfBookUpdateKey));
  EXPECT_FALSE(switchOf(0, 0)->isOn());
  EXPECT_TRUE(subscriptions().empty());
}

TEST_F(SoftwareSettingTest, TheCountPickerOpensUnderAShadeGivesTheQueueItsRowAndClosesOnAShadeTap) {
  // A stored count of 1 puts the picker on row 0, the starting point for the taps below.
  QKConfig::setIntegerValue(1, "ConfigDefaultDownloadStackSizeKey");
  ASSERT_TRUE(openSoftwareSettings());
  auto countCell = screen->dlTogetherCountCell();
  tapRow(screen->tableView(), 1, 1);
  auto shade = screen->tapBgCtl();
  ASSERT_TRUE(countCell->isFirstResponder());
  // The shade belongs to the navigation controller's view, not the table, and as the last subview
  // it lies above its siblings and takes their touches.
  EXPECT_EQ(shade->superview(), screen->navigationController()->view());
  EXPECT_EQ(shade->superview()->subviews().back(), shade);
  EXPECT_TRUE(shade->frame() == screen->navigationController()->view()->bounds());
  EXPECT_FALSE(shade->isHidden());
  EXPECT_NEAR(shade->alpha(), SoftwareSettingViewController::kShadeAlpha, 1e-6);

  // The picker offers 1 to 10; tapping the row under the band six times
  // brings the seventh row into it.
  auto picker = countCell->picker();
  ASSERT_EQ(picker->numberOfRowsInComponent(0), 10);
  // Each tap moves the selection by one row, so the row below the band is always the loop's next
  // number. Rows count from 0 and values from 1: six taps end on row 6, which stands for 7.
  for (long row = 1; row <= 6; ++row) {
    auto below = picker->viewForRow(row, 0);
    ASSERT_TRUE(below) << row;
    UIDriver::tap(below);
  }
  EXPECT_EQ(picker->selectedRowInComponent(0), 6);
  EXPECT_EQ(countCell->detailTextLabel()->text(), "7");
  // The choice must reach the label, the running download manager and the stored setting alike,
  // while the picker is still open.
  EXPECT_EQ(DownloadManager::sharedManager()->downloadStackSize(), 7);
  EXPECT_EQ(QKConfig::readIntegerWithKey("ConfigDefaultDownloadStackSizeKey"), 7);

  // Above the picker, where the shade covers the table.
  UIDriver::tap(shade, CGPointMake(160, 120));
  UIDriver::finishAnimations();
  EXPECT_FALSE(countCell->isFirstResponder());
  EXPECT_TRUE(shade->isHidden());
}

TEST_F(SoftwareSettingTest, WithTheMasterNoticeSwitchOffEveryNoticeRowShowsOff) {
  // One kind is switched off on its own, so the test can tell a restored value from all rows
  // simply being turned on.
  StatusBarNotificationManager::writeValue(false, StatusBarNotificationScanFileKey);
  ASSERT_TRUE(openSoftwareSettings());
  const auto& keys = StatusBarNotificationManager::allKeys();
  // Row numbers in section 3 are used as indexes into this list, so the master key in front means
  // the master switch is row 0.
  ASSERT_EQ(keys.front(), StatusBarNotificationAllKey);
  auto shown = [&] {
    std::vector<bool> on;
    for (long row = 0; row < static_cast<long>(keys.size()); ++row) on.push_back(switchOf(3, row)->isOn());
    return on;
  };
  // With the master on, every row is on except the scan row; with it off, the condition is false
  // for every key.
  auto expected = [&](bool master) {
    std::vector<bool> on;
    for (const auto& key : keys) on.push_back(master && key != StatusBarNotificationScanFileKey);
    return on;
  };
  EXPECT_EQ(shown(), expected(true));
  UIDriver::tap(switchOf(3, 0));
  UIDriver::finishAnimations();
  EXPECT_EQ(shown(), expected(false));
  // Back on: each kind shows its own stored value again.
  UIDriver::tap(visibleCell(screen->tableView(), 3, 0), CGPointMake(60, 22));
  UIDriver::finishAnimations();
  // The scan row is still off and the others are on again, so turning the master off did not
  // overwrite the kinds' stored values.
  EXPECT_EQ(shown(), expected(true));
}

TEST_F(SoftwareSettingTest, EverySwitchSitsInTheSameColumnAndIsCentredInItsRow) {
  ASSERT_TRUE(openSoftwareSettings());
  auto table = screen->tableView();
  struct Row {
    long section, row;
    UISwitch::Ptr toggle;
  };
  const std::vector<Row> rows = {{0, 0, switchOf(0, 0)}, {1, 0, screen->onlyWifiSwitch()}, {3, 0, switchOf(3, 0)}};
  // Empty until the first row fills it; the other rows are then measured against that row's right
  // edge.
  std::optional<double> right;
  for (const auto& r : rows) {
    ASSERT_TRUE(r.toggle) << r.section;
    auto cell = visibleCell(table, r.section, r.row);
    ASSERT_TRUE(cell) << r.section;
    // The switches were fetched before the loop, so this makes sure each one still sits in the
    // cell it is compared with.
    ASSERT_TRUE(r.toggle->isDescendantOfView(cell)) << r.section;
    // The switches live in different cells, and their frames can be compared only in a shared
    // coordinate system, here the table's.
    const CGRect inTable = r.toggle->convertRectToView(r.toggle->bounds(), table);
    const CGRect cellInTable = cell->convertRectToView(cell->bounds(), table);
    if (!right) right = CGRectGetMaxX(inTable);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(inTable), *right) << "section " << r.section;
    EXPECT_NEAR(CGRectGetMidY(inTable), CGRectGetMidY(cellInTable), 0.5) << "section " << r.section;
  }
}

TEST_F(SoftwareSettingTest, ClearingAnEmptyCacheStillSucceedsAndShowsZero) {
  const std::string pictures = DravoContentImageView::dravoImageCachePath();
  // The loader's disk cache is emptied next, but this file stays in a separate picture folder,
  // which the same row must clear too.
  std::ofstream(std::filesystem::path(pictures) / "feed.jpg") << "picture";
  RemoteImageLoader::shared().clearDisk();
  ASSERT_TRUE(openSoftwareSettings());
  tapRow(screen->tableView(), 2, 0);
  // The work starts only after kClearDelay, so the progress text can be seen right after the tap.
  // The wait below goes just past that delay.
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarProgress);
  EXPECT_EQ(BottomStatusBar::shared()->text(), "正在清空缓存...");
  UIDriver::wait(SoftwareSettingViewController::kClearDelay + 0.01);
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarSuccess);
  EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("ClearImageCacheSuccess"));
  EXPECT_EQ(visibleCell(screen->tableView(), 2, 0)->detailTextLabel()->text(), "0.00M");
  // is_empty throws when the path does not exist, so the folder itself must survive the clearing.
  EXPECT_TRUE(std::filesystem::is_empty(pictures));
}

// The footnote under the reminder reads at 4.5:1 or better in both themes,
// in either of its texts, and its last drawn line holds more than one
// character.
TEST_F(SoftwareSettingTest, TheFootnoteReadsInBothThemesAndEndsOnAFullLine) {
  constexpr char kFooterOn[] =
      "如果要修改通知提醒，请在iPhone的“设置”-“通知”功能中，找到应用程序“KoluLumeta”进行更改";
  ASSERT_TRUE(openSettings());
  // The registration is changed before each opening, since the state decides which of the two
  // texts the footnote carries.
  for (const bool remoteOn : {true, false}) {
    SCOPED_TRACE(remoteOn ? "notifications on" : "notifications off");
    auto app = UIApplication::sharedApplication();
    if (remoteOn) app->registerForRemoteNotificationTypes(UIRemoteNotificationTypeAlert);
    else app->unregisterForRemoteNotifications();
    ASSERT_TRUE(openSoftwareSettings());
    for (const int style : {ThemeManager::Day, ThemeManager::Night}) {
      SCOPED_TRACE(style == ThemeManager::Day ? "day" : "night");
      ThemeManager::sharedInstance().setTheme(style);
      UIDriver::finishAnimations();
      auto label = labelWithText(screen->tableView(), remoteOn ? kFooterOn : kFooterOff);
      ASSERT_TRUE(label);
      auto shot = renderKeyWindowShot(screenshotFolder(home()), std::string("software-settings-footnote-") +
                                                                    (remoteOn ? "on-" : "off-") +
                                                                    (style == ThemeManager::Day ? "day" : "night"));
      ASSERT_NE(shot, nullptr);
      // Converting to nullptr gives window coordinates, which match the screenshot of the key
      // window at two pixels per point; hence the factor 2 below.
      const CGRect rect = label->convertRectToView(label->bounds(), nullptr);
      EXPECT_GE(TextContrast::ofTextIn(shot, rect), 4.5);
      // The inked rows of the label, in lines; the last line's ink is wider
      // than one 12-point character.
      const RGBA8 background = shot->pixelAt(static_cast<int>(rect.origin.x * 2) + 1, static_cast<int>(rect.origin.y * 2) + 1);
      std::vector<std::pair<int, int>> inkPerRow;  // leftmost and rightmost ink pixel, or {-1, -1}
      for (int y = static_cast<int>(rect.origin.y * 2); y < static_cast<int>(CGRectGetMaxY(rect) * 2); ++y) {
        std::pair<int, int> ink{-1, -1};
        for (int x = static_cast<int>(rect.origin.x * 2); x < static_cast<int>(CGRectGetMaxX(rect) * 2); ++x) {
          // Pixels this close to the background, such as the faint edges of smoothed glyphs, do
          // not count as ink.
          if (TextContrast::ratio(shot->pixelAt(x, y), background) < 1.5) continue;
          if (ink.first < 0) ink.first = x;
          ink.second = x;
        }
        inkPerRow.push_back(ink);
      }
      // These start values are replaced by the first inked row. With no ink at all, lines stays 0
      // and the check for two lines fails.
      int lines = 0, lastLeft = 1 << 30, lastRight = -1;
      bool inLine = false;
      // A run of inked rows is one line, and a row without ink ends it. Rows {20,300}, {18,310},
      // {-1,-1}, {20,60} give two lines, the last from 20 to 60.
      for (const auto& [left, right] : inkPerRow) {
        if (left < 0) { inLine = false; continue; }
        // A new line starts its extent afresh, so after the loop the two edges describe the last
        // line only.
        if (!inLine) { ++lines; lastLeft = left; lastRight = right; inLine = true; }
        lastLeft = std::min(lastLeft, left);
        lastRight = std::max(lastRight, right);
      }
      EXPECT_GE(lines, 2);
      // In the example above the width is 41 pixels, or 20.5 points, which passes. A single
      // 12-point character stays below the limit of 18, while two side by side reach about 24.
      EXPECT_GT((lastRight - lastLeft + 1) / 2.0, 18) << "the last line's ink, in points";
    }
    ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
    // Closing the screen lets the second round open a new one under the other notification state.
    UIDriver::tap(screen->backBtn());
    UIDriver::finishAnimations();
  }
}

}  // namespace
