#pragma once
// Fixture of the app shell's screen and start-up tests: a fresh sandbox on
// the virtual clock, clean UI state, the demo service with the client's
// settings pointing at it, and helpers to launch the program through its
// delegate and read what reached the service.

#include <filesystem>
#include <fstream>
#include <string>

#include "../AppUiReset.h"
#include "DemoService.h"
#include "TestEnvironment.h"
#include "UIDriver.h"
#include "common/ModalAnimationFlag.h"
#include "common/NetworkFailedNotice.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/Sandbox.h"
#include "graphics/UIImage.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/AwardStarViewController.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UITextInput.h"
#include "ui/UITouchDispatcher.h"
#include "widgets/BottomStatusBar.h"

class ShellTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    resetState();
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service = std::move(started.value());
    service->applySettings();
  }
  void TearDown() override {
    UIDriver::finishAnimations();
    if (delegate) UIApplication::sharedApplication()->setDelegate(nullptr);
    delegate.reset();
    resetState();
    service.reset();
    KLTest::TearDown();
  }
  static void resetState() {
    resetAppUiState();
    AwardStarViewController::resetForTesting();
  }

  // Launches the program as the host does, then (unless told not to) lets
  // the first screen's animations end.
  void launch(const Json& options = Json::object(), bool finishAnimations = true) {
    delegate = AppDelegate::create();
    auto app = UIApplication::sharedApplication();
    app->setDelegate(delegate);
    ASSERT_TRUE(app->launch(options));
    if (finishAnimations) UIDriver::finishAnimations();
  }
  MainViewController::Ptr root() const { return delegate ? delegate->viewController() : nullptr; }
  int selectedChannel() const { return root()->bottomNavBarVC()->selectedIndex(); }

  // Every shell request the service recorded, oldest first.
  Json shellRequests() const {
    auto reply = service->get(DemoRole::Api, "/test/shell_requests");
    if (!reply.ok()) return Json::array();
    return Json::parse(reply.value().body, nullptr, false);
  }
  Json requestsTo(const std::string& path) const {
    Json found = Json::array();
    for (const auto& entry : shellRequests())
      if (entry.value("path", "") == path) found.push_back(entry);
    return found;
  }
  // Pumps the run loop until `count` requests to `path` have arrived.
  bool waitForRequests(const std::string& path, std::size_t count, double seconds = 10) {
    return clock.runUntil([&] { return requestsTo(path).size() >= count; }, seconds);
  }
  // Pumps the run loop (real time) for a short while so answers can land.
  void settle(double seconds = 0.3) {
    const double until = realNow() + seconds;
    clock.runUntil([&] { return realNow() >= until; }, seconds + 1);
  }
  static double realNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  void setSwitch(const std::string& name, const std::string& value) {
    ASSERT_TRUE(service->get(DemoRole::Api, "/test/switch?name=" + name + "&value=" + value).ok());
  }
  static std::string formField(const Json& entry, const std::string& name) {
    for (const auto& pair : entry["form"])
      if (pair[0] == name) return pair[1].get<std::string>();
    return "<missing>";
  }
  static std::vector<std::string> formNames(const Json& entry) {
    std::vector<std::string> names;
    for (const auto& pair : entry["form"]) names.push_back(pair[0].get<std::string>());
    return names;
  }
  // Analytics events written so far, by identifier.
  std::vector<std::string> analyticsEvents() const {
    std::vector<std::string> events;
    std::ifstream log(Analytics::logPath());
    std::string line;
    while (std::getline(log, line)) {
      const Json entry = Json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("type", "") == "event") events.push_back(entry.value("id", ""));
    }
    return events;
  }

  std::unique_ptr<DemoService> service;
  AppDelegate::Ptr delegate;
};
