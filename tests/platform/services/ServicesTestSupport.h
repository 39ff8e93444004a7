/*
 * Gives the service tests a common starting point and small helpers for settings, log lines and
 * folder listings. The services and the application keep process-wide state, so it is reset both
 * before and after each test, inside the lifetime of the base fixture. Setting overrides
 * accumulate during a test and are dropped in TearDown.
 */
#pragma once
// Fixture of the service stand-in tests: a fresh home under the virtual
// clock, a clean application, and the services' own state forgotten.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "foundation/NSBundle.h"
#include "services/Analytics.h"
#include "services/MessagingShare.h"
#include "services/URLOpener.h"
#include "ui/UIAnimationDriver.h"
#include "ui/UIApplication.h"

class ServicesTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    UIAnimationDriver::reset();
    UIApplication::sharedApplication()->resetForTesting();
    Analytics::sharedInstance().resetForTesting();
    MessagingShare::resetForTesting();
    URLOpener::resetForTesting();
  }
  void TearDown() override {
    Analytics::sharedInstance().resetForTesting();
    MessagingShare::resetForTesting();
    URLOpener::resetForTesting();
    UIApplication::sharedApplication()->resetForTesting();
    NSBundle::mainBundle().setSettingsOverrides(Json::object());
    KLTest::TearDown();
  }
  // Merges build-setting overrides.
  static void setSettings(const Json& values) {
    // Works on a copy and writes it back whole: keys set earlier survive, and a repeated key takes
    // the newer value.
    Json all = NSBundle::mainBundle().settingsOverrides();
    if (!all.is_object()) all = Json::object();
    for (const auto& [key, value] : values.items()) all[key] = value;
    NSBundle::mainBundle().setSettingsOverrides(all);
  }
  static std::vector<Json> readJsonLines(const std::string& path) {
    std::vector<Json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
  }
  static std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code overload a missing folder yields an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
    // Directory order is unspecified, and callers index into the result.
    std::sort(names.begin(), names.end());
    return names;
  }
};
