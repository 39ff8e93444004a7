// The manual update check through the settings row against the demo
// service's version check (versions published at its operator route), and
// the web addresses the settings screens hand to other programs: the new
// version's download page and the About links, opened only when they are
// http or https.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "HttpQueueIdle.h"
#include "SettingTestSupport.h"
#include "net/NetworkMonitor.h"
#include "services/URLOpener.h"
#include "shell/AboutViewController.h"
#include "widgets/BottomStatusBar.h"
#include "ui/UIAlertView.h"

namespace {

class SettingUpdateCheckTest : public SettingsFlowTest {
 protected:
  void TearDown() override {
    NetworkMonitor::shared().clearStatusOverride();
    SettingsFlowTest::TearDown();
  }
  void overrideSetting(const std::string& key, const std::string& value) {
    Json overrides = NSBundle::mainBundle().settingsOverrides();
    overrides[key] = value;
    NSBundle::mainBundle().setSettingsOverrides(overrides);
  }
  static bool wasOpened(const std::string& url) {
    const auto& opened = UIApplication::sharedApplication()->openedURLs();
    return std::find(opened.begin(), opened.end(), url) != opened.end();
  }
  // Runs until the program's own requests have all answered, including those
  // the answers start: at launch the store's first column page can answer
  // before its column list and post the network notice, which must not be
  // taken for the check's.
  void waitForIdleRequests() {
    do {
      ASSERT_TRUE(clock.runUntil(httpQueueIdle));
      clock.drain();
    } while (!httpQueueIdle());
  }
  // Taps "CheckUpdate" and runs until the check has ended one way or another.
  void checkThroughTheRow() {
    tapSettingsRow(2, 2);
    clock.runUntil([&] { return !settings->isCheckingUpdate(); }, 10);
    UIDriver::wait(NetworkFailedNotice::kShowDelay + 0.1);
  }
};

TEST_F(SettingUpdateCheckTest, ManualCheckByAnswer) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    bool alert;
    bool newestNotice;
    bool networkNotice;
  };
  const std::vector<Case> cases = {
      {"a newer version", [this] { publishVersion("99.0", "http://download.example/kolulumeta"); }, true, false,
       false},
      {"the same version",
       [this] { publishVersion(NSBundle::mainBundle().bundleVersion(), "http://download.example/kolulumeta"); },
       false, true, false},
      // The web host answers the check's path with 404: the check fails.
      {"a failed check", [this] { overrideSetting("KLAnalyticsHost", service->host(DemoRole::Web)); }, false, false,
       true},
      {"no network at the tap", [] { NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable); }, false,
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service->applySettings();
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    if (!settings) {
      ASSERT_TRUE(openSettings());
      waitForIdleRequests();
    }
    NetworkFailedNotice::shared().resetForTesting();
    BottomStatusBar::shared()->resetForTesting();
    c.setUp();
    checkThroughTheRow();

    auto alert = UIAlertView::topVisibleAlert();
    EXPECT_EQ(alert != nullptr, c.alert);
    EXPECT_EQ(BottomStatusBar::shared()->text() == NSLocalizedString("AppIsNewestVersionPrompt") &&
                  BottomStatusBar::shared()->state() == BottomStatusBarSuccess,
              c.newestNotice);
    EXPECT_EQ(NetworkFailedNotice::shared().isShowing(), c.networkNotice);
    EXPECT_NE(BottomStatusBar::shared()->state(), BottomStatusBarProgress);
    EXPECT_FALSE(settings->isCheckingUpdate());
    if (alert) {
      EXPECT_EQ(alert->title(), NSLocalizedString("HasNewVersion") + "99.0");
      EXPECT_EQ(alert->message(), "新版本说明");
      UIDriver::pressAlertButton(0);  // "CheckNextTime" opens nothing
      EXPECT_FALSE(wasOpened("http://download.example/kolulumeta"));
    }
    UIDriver::finishAnimations();
  }
}

TEST_F(SettingUpdateCheckTest, ANetworkLostWhileWaitingEndsTheCheckAtOnce) {
  publishVersion(NSBundle::mainBundle().bundleVersion(), "http://download.example/kolulumeta");
  ASSERT_TRUE(openSettings());
  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
  setSwitch("version_hold", "1");
  tapSettingsRow(2, 2);
  ASSERT_TRUE(settings->isCheckingUpdate());
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarProgress);
  EXPECT_EQ(BottomStatusBar::shared()->text(), NSLocalizedString("CheckAppVersionPrompt"));

  NetworkMonitor::shared().setStatus(NetworkStatus::NotReachable);
  EXPECT_FALSE(settings->isCheckingUpdate());
  EXPECT_NE(BottomStatusBar::shared()->state(), BottomStatusBarProgress);
  UIDriver::wait(NetworkFailedNotice::kShowDelay + 0.1);
  EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
  EXPECT_FALSE(UIAlertView::topVisibleAlert());
  setSwitch("version_hold", "");
}

TEST_F(SettingUpdateCheckTest, OnlyWebAddressesLeaveTheProgram) {
  struct Case {
    std::string url;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"http://download.example/kolulumeta", true},
      {"https://download.example/kolulumeta", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"itms-services://?action=download-manifest", false},
      {"kolulumeta://invoke?type=5", false},
  };
  ASSERT_TRUE(openSettings());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // "GoUpdateVersion" on the new version's download page.
    publishVersion("99.0", c.url);
    checkThroughTheRow();
    ASSERT_TRUE(UIAlertView::topVisibleAlert());
    ASSERT_TRUE(UIDriver::pressAlertButton(1));
    EXPECT_EQ(wasOpened(c.url), c.opens);
    EXPECT_EQ(settings->openURL(), "");

    // The About links.
    overrideSetting("KLAboutWebsiteURL", c.url);
    overrideSetting("KLAboutDravoURL", c.url + "#dravo");
    tapSettingsRow(3, 1);
    auto about = presented<AboutViewController>();
    ASSERT_TRUE(about);
    for (int tag : {AboutViewController::kWebsiteTag, AboutViewController::kDravoTag}) {
      UIDriver::tap(about->view()->viewWithTag(tag));
      EXPECT_EQ(wasOpened(tag == AboutViewController::kWebsiteTag ? c.url : c.url + "#dravo"), c.opens) << tag;
    }
    UIDriver::tap(about->backBtn());
    UIDriver::finishAnimations();
  }
}

TEST_F(SettingUpdateCheckTest, TheAboutLinksOpenTheConfiguredPages) {
  ASSERT_TRUE(openSettings());
  tapSettingsRow(3, 1);
  auto about = presented<AboutViewController>();
  ASSERT_TRUE(about);
  const auto& opened = UIApplication::sharedApplication()->openedURLs();
  const std::size_t before = opened.size();
  UIDriver::tap(about->view()->viewWithTag(AboutViewController::kWebsiteTag));
  UIDriver::tap(about->view()->viewWithTag(AboutViewController::kDravoTag));
  EXPECT_EQ(std::vector<std::string>(opened.begin() + static_cast<long>(before), opened.end()),
            (std::vector<std::string>{NSBundle::mainBundle().buildSetting("KLAboutWebsiteURL"),
                                      NSBundle::mainBundle().buildSetting("KLAboutDravoURL")}));
}

TEST_F(SettingUpdateCheckTest, TheRatingRowAndLinksNoBrowserOpensTellTheUser) {
  ASSERT_TRUE(openSettings());
  // "给我们评分": there is no application store here, as the rating prompt says.
  tapSettingsRow(3, 0);
  auto alert = UIAlertView::topVisibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), NSLocalizedString("RateMeError"));
  ASSERT_TRUE(UIDriver::pressAlertButton(0));
  UIDriver::finishAnimations();

  // The About links with the desktop's browser program: one that finds no
  // browser (it ends with 3), then none on the search path at all.
  const auto bin = home() / "bin";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
  ::chmod((bin / "xdg-open").c_str(), 0755);
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", bin.c_str(), 1);
  URLOpener::install(/*headless=*/false);
  tapSettingsRow(3, 1);
  auto about = presented<AboutViewController>();
  ASSERT_TRUE(about);
  for (int tag : {AboutViewController::kWebsiteTag, AboutViewController::kDravoTag}) {
    SCOPED_TRACE(tag);
    if (tag == AboutViewController::kDravoTag) std::filesystem::remove(bin / "xdg-open");
    BottomStatusBar::shared()->dismiss();
    UIDriver::tap(about->view()->viewWithTag(tag));
    EXPECT_TRUE(clock.runUntil([] {
      return BottomStatusBar::shared()->state() == BottomStatusBarError &&
             BottomStatusBar::shared()->text() == NSLocalizedString("OpenWebURLFailed");
    }));
  }
  setenv("PATH", savedPath.c_str(), 1);
  URLOpener::resetForTesting();
}

}  // namespace
