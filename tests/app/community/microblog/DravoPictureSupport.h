#pragma once
// Fixture of the post-picture and picture-viewer tests: one demo service
// per suite with its picture switches cleared before each test, a key
// window, and helpers for the pictures' URLs and bytes, the service's log
// of picture requests and the client's picture limit.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../../AppUiReset.h"
#include "DemoService.h"
#include "DemoServiceTest.h"
#include "TestEnvironment.h"
#include "UIDriver.h"
#include "common/LoginState.h"
#include "common/ThemeManager.h"
#include "foundation/NSBundle.h"
#include "ui/UIAlertView.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

class DravoPictureTest : public SuiteDemoServiceTest<DravoPictureTest> {
 protected:
  void SetUp() override {
    SuiteDemoServiceTest::SetUp();
    if (HasFatalFailure()) return;  // no service
    ASSERT_TRUE(service_->get(DemoRole::DravoOpenApi, "/test/pictures/clear").ok());
    resetAppUiState();
    ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
    window = UIWindow::create(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    UIDriver::finishAnimations();
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissAnimated(false);
    window.reset();
    LoginState::setProvider(nullptr);
    resetAppUiState();
    KLTest::TearDown();
  }

  DemoService& service() { return *service_; }
  std::string pictureUrl(const std::string& name) const {
    return service_->url(DemoRole::DravoOpenApi, "/pic/bmiddle/" + name);
  }
  // The picture's bytes as the service serves them.
  Data pictureBytes(const std::string& name) const {
    auto reply = service_->get(DemoRole::DravoOpenApi, "/pic/bmiddle/" + name);
    EXPECT_TRUE(reply.ok());
    (void)service_->get(DemoRole::DravoOpenApi, "/test/pictures/clear");  // not one of the client's requests
    return reply.ok() ? Data(reply->body.begin(), reply->body.end()) : Data();
  }
  // /test/pictures/set?name=NAME&QUERY
  void setSwitch(const std::string& name, const std::string& query) {
    ASSERT_TRUE(service_->get(DemoRole::DravoOpenApi, "/test/pictures/set?name=" + name + "&" + query).ok());
  }
  // The picture requests the service received, each with "path", "range"
  // and the wire "headers".
  Json pictureLog() const {
    auto reply = service_->get(DemoRole::DravoOpenApi, "/test/pictures/log");
    return reply.ok() ? Json::parse(reply->body, nullptr, false) : Json::array();
  }
  static bool hasHeader(const Json& entry, const std::string& name) {
    for (const auto& pair : entry["headers"]) {
      if (pair[0].get<std::string>() == name) return true;
    }
    return false;
  }
  // Adds build-setting overrides to the service's own.
  void overrideSetting(const std::string& key, const Json& value) {
    Json settings = NSBundle::mainBundle().settingsOverrides();
    settings[key] = value;
    NSBundle::mainBundle().setSettingsOverrides(settings);
  }

  static Data readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void writeFile(const std::filesystem::path& path, const Data& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  UIWindow::Ptr window;
};
