/*
 * Runs each share test against a live demo service and a newly built client: SetUp makes the
 * window, host, delegate and sheet and leaves the user logged out, and TearDown takes them apart
 * again. The helpers follow the course of a share: logIn if wanted, prepareComic, showSheet,
 * press, then waitForMessages. What was shared is judged from the records and thumbnail files that
 * outbox and thumbnailOf read back from disk. Only the service is kept from one test to the next
 * within a suite.
 */
#pragma once
// Fixture of the share sheet: one demo service per suite (pointed at by the
// client's settings), an application delegate that takes the messaging
// app's answers, a key window with a plain host screen, and helpers that
// read the messages the sheet left in the messaging app's outbox.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../AppUiReset.h"
#include "DemoService.h"
#include "HttpQueueIdle.h"
#include "TestEnvironment.h"
#include "UIDriver.h"
#include "common/ThemeManager.h"
#include "community/share/SharePlatformListViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "net/RemoteImageLoader.h"
#include "services/MessagingShare.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"

inline constexpr char kComic[] = "1001";
inline constexpr char kChapter[] = "100102";

class ShareSheetTest : public KLTest {
 protected:
  static void SetUpTestSuite() {
    auto started = DemoService::start();
    // The assertion returns before the move, so a failed start leaves service_ null.
    ASSERT_TRUE(started.ok()) << started.error().message;
    service_ = std::move(started.value());
  }
  static void TearDownTestSuite() { service_.reset(); }

  void SetUp() override {
    KLTest::SetUp();
    // Returns from SetUp before the null service is used. TearDown still runs after that, with the
    // window and sheet never made.
    ASSERT_NE(service_, nullptr);
    service_->applySettings();
    resetAppUiState();
    ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
    RemoteImageLoader::shared().clearMemory();
    RemoteImageLoader::shared().clearDisk();
    delegate = AppDelegate::create();
    UIApplication::sharedApplication()->setDelegate(delegate);
    MessagingShare::resetForTesting();
    // Registration comes after the service's settings are applied and after the messaging reset,
    // since it reads the app id from the build settings and the reset would undo it.
    ASSERT_TRUE(MessagingShare::registerApp(NSBundle::mainBundle().buildSetting("KLMessagingAppId")));
    AppContext::sharedContext()->installAsLoginState();
    logOut();
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    host = std::make_shared<UIViewController>();
    window->setRootViewController(host);
    sheet = SharePlatformListViewController::initWithPrevViewController(host);
  }
  void TearDown() override {
    UIDriver::finishAnimations();
    sheet.reset();
    // The window is null when SetUp stopped early. Otherwise it lets go of the host before the
    // fixture drops its own reference.
    if (window) window->setRootViewController(nullptr);
    host.reset();
    window.reset();
    // Lets the HTTP queue run dry while the login state and the delegate are still in place, so
    // that late replies don't reach the next test.
    idle();
    logOut();
    UIApplication::sharedApplication()->setDelegate(nullptr);
    delegate.reset();
    MessagingShare::resetForTesting();
    resetAppUiState();
    KLTest::TearDown();
  }

  // Settings on top of the service's (for the messaging app's switches).
  void setSettings(const Json& extra) {
    // Works on a copy that starts with the service's own settings, so the overrides keep them;
    // where a key is in both, the extra value wins.
    Json all = service_->settings();
    for (const auto& [key, value] : extra.items()) all[key] = value;
    NSBundle::mainBundle().setSettingsOverrides(all);
  }
  // Sets all three parts of a login: the default id gives the token "tok-2001000001", good for an
  // hour from now.
  void logIn(const std::string& uid = "2001000001") {
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID(uid);
    dravo->setAccessToken("tok-" + uid);
    dravo->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(3600));
  }
  void logOut() {
    auto dravo = AppContext::sharedContext()->koludravo();
    dravo->setUserID(std::nullopt);
    dravo->setAccessToken(std::nullopt);
    dravo->setExpirationDate(std::nullopt);
  }
  void prepareComic(const std::string& description = "") {
    // Only fills in the sheet's fields; nothing appears until showSheet. The picture URL is left
    // empty, so a test that wants a remote picture sets its own.
    sheet->setSourcePage(2);
    sheet->setComicId(kComic);
    sheet->setChapterId(kChapter);
    sheet->setAuthorId("91001");
    sheet->setComicName("星河旅人");
    sheet->setDescription(description);
    sheet->setShareImgUrl("");
  }
  void showSheet() {
    sheet->show();
    UIDriver::finishAnimations();
  }
  void press(int tag) {
    auto button = sheet->buttonWithTag(tag);
    // A missing button ends only this helper; the calling test goes on with the failure recorded.
    ASSERT_NE(button, nullptr) << tag;
    UIDriver::tap(button);
  }

  // ---- The outbox ----
  std::vector<Json> outbox() const {
    std::vector<Json> out;
    const std::string folder = MessagingShare::outboxPath();
    auto listed = NSFileManager::defaultManager().contentsOfDirectoryAtPath(folder);
    // A folder that can't be listed counts as an empty outbox, which lets waitForMessages poll
    // before the first message.
    if (!listed.ok()) return out;
    std::vector<std::string> names = listed.value();
    // Directory listings come in no promised order. Names are compared as text, so "10.json" would
    // come before "2.json".
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      // The length is checked first because size() - 5 would wrap around for a shorter name and
      // make substr throw.
      if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
      auto bytes = NSFileManager::defaultManager().contentsAtPath(NSFileManager::join(folder, name));
      if (!bytes) continue;
      // Parsing with exceptions off turns broken text into a discarded value, which is no object.
      // A file caught half written is thus skipped and read again at the next poll.
      Json record = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
      if (record.is_object()) out.push_back(record);
    }
    return out;
  }
  Data thumbnailOf(const Json& record) const {
    // The key has to be checked first, as operator[] on a const Json must not be given a missing
    // key. A record without a thumbnail and an unreadable file both give empty data.
    if (!record.contains("thumbnail")) return {};
    return NSFileManager::defaultManager()
        .contentsAtPath(NSFileManager::join(MessagingShare::outboxPath(), record["thumbnail"].get<std::string>()))
        .value_or(Data{});
  }
  // Reads the folder again at each poll and accepts more messages than asked for; a test that
  // needs an exact number must check outbox().size() itself.
  bool waitForMessages(std::size_t count) { return clock.runUntil([&] { return outbox().size() >= count; }); }
  bool idle() {
    // The result is kept before draining, so the caller learns whether the queue emptied in time,
    // and the drain happens either way.
    const bool done = clock.runUntil(httpQueueIdle);
    clock.drain();
    return done;
  }
  std::string webHost() const { return service_->host(DemoRole::Web); }

  // Static because the suite's set-up and tear-down have no fixture object; inline so that the
  // header can define it for each test file that includes it.
  inline static std::unique_ptr<DemoService> service_;
  AppDelegate::Ptr delegate;
  UIWindow::Ptr window;
  UIViewController::Ptr host;
  SharePlatformListViewController::Ptr sheet;
};
