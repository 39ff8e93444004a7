#pragma once
// The application bundle: the resources folder (resources/ of the source
// tree by default, $KOLULUMETA_BUNDLE, or --bundle DIR). Resource paths by
// name and type, sub-bundles ("day_theme.bundle"), Info.plist values with
// the --settings overrides, and localized texts from Localizable.strings.
// Thread-safe.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "PropertyList.h"
#include "Result.h"
#include "Types.h"

class NSBundle {
 public:
  // The bundle of the resources folder.
  static NSBundle& mainBundle();
  // Points the main bundle at another resources folder (clears its caches,
  // keeps the settings overrides).
  static void setMainBundlePath(const std::string& resourcesDir);
  // The folder used when none is set: $KOLULUMETA_BUNDLE, else the build's
  // resources/ folder.
  static std::string defaultBundlePath();

  explicit NSBundle(std::string resourcePath);
  NSBundle(const NSBundle& other);
  NSBundle& operator=(const NSBundle& other);

  std::string resourcePath() const;
  std::string bundlePath() const { return resourcePath(); }

  // "<dir>/<name>.<type>" (type may be empty, or already in the name) when
  // the file exists. `name` may hold sub-folders ("day_theme.bundle/bg").
  std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;
  std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
                                             const std::string& directory) const;
  // The sub-bundle "<name>.bundle" in the resources folder (a name already
  // ending in ".bundle" is taken as is); nullopt when it is not there.
  std::optional<NSBundle> bundleWithName(const std::string& name) const;

  // The Info.plist value (the settings override first), as Json; null when
  // missing. Dates and data follow the mapping of PropertyList.h.
  Json objectForInfoDictionaryKey(const std::string& key) const;
  // A build setting as text: the override, else the Info.plist value (numbers
  // and booleans as text); "" when missing.
  std::string buildSetting(const std::string& key) const;
  std::string bundleVersion() const { return buildSetting("CFBundleVersion"); }
  std::string bundleIdentifier() const { return buildSetting("CFBundleIdentifier"); }

  // Overrides of Info.plist values (a Json object; other values clear them).
  void setSettingsOverrides(const Json& overrides);
  Json settingsOverrides() const;
  // Reads a --settings file: a property list (XML or binary) or a JSON
  // object. An error when the file is missing, unreadable or not an object.
  static Result<Json> readSettingsFile(const std::string& path);

  // The text of the key in Localizable.strings (or `table`.strings); the key
  // itself when missing.
  std::string localizedString(const std::string& key, const std::string& table = "Localizable") const;

  // Parses the text of a .strings file ("key" = "value"; with /* */ and //
  // comments and \" \\ \n \t \r \UXXXX escapes; UTF-8 or UTF-16 with BOM).
  static Result<std::map<std::string, std::string>> parseStrings(const Data& bytes);

 private:
  struct Cache;
  mutable std::mutex mutex_;
  std::string resourcePath_;
  Json overrides_ = Json::object();
  mutable std::shared_ptr<Cache> cache_;  // Info.plist and string tables, loaded on demand
};

// The main bundle's localized text of the key (the key when missing).
std::string NSLocalizedString(const std::string& key);
