#pragma once
// The client's command line: the stand-in for the operating system's launch.

#include <optional>
#include <string>
#include <vector>

#include "foundation/Result.h"

struct LaunchOptions {
  std::optional<std::string> home;       // --home DIR
  std::optional<std::string> bundle;     // --bundle DIR (the resources folder)
  std::optional<std::string> settings;   // --settings FILE (overrides of Info.plist build settings)
  std::optional<std::string> openUrl;    // --open-url URL (a launch URL)
  std::optional<std::string> push;       // --push JSON (a launch push payload)
  std::optional<std::string> screens;    // --screens DIR (headless screenshots)
  std::optional<std::string> script;     // --script FILE (headless actions)
  bool headless = false;                 // --headless
  bool help = false;                     // --help

  static Result<LaunchOptions> parse(const std::vector<std::string>& arguments);
  // Points the main bundle at --bundle (which must be a folder) and loads
  // the --settings file (a property list or a JSON object) as overrides of
  // the Info.plist build settings. The error names what is wrong.
  Status applyBundleAndSettings() const;
  static std::string usage(const std::string& program);
};
