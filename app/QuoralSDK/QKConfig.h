#pragma once
// The settings store: a property list at Caches/config.plist, seeded from
// the bundle's "config.plist" on first use, read and written by key.
//
// Nothing is kept in memory: every read loads the file, every write loads
// it, changes one key and replaces the file atomically. One process-wide
// lock serialises these steps, so two writers never lose each other's key.
// A file that cannot be read as a dictionary is replaced by the seed, so a
// corrupt store heals instead of refusing every write.
//
// Integers are stored as decimal text, booleans as "1"/"0"; seeded values
// keep their property-list kinds. Integer reads convert leniently (numbers,
// booleans, a text's leading integer; anything else reads as 0).

#include <memory>
#include <optional>
#include <string>

#include "foundation/Types.h"

class QKConfig {
 public:
  // The shared instance, created on the first call; its serverURL is the
  // stored "Domain" at that moment.
  static QKConfig& engine();

  const std::string& serverURL() const { return serverURL_; }
  void setServerURL(std::string url) { serverURL_ = std::move(url); }

  // The store file's path, after seeding it when absent.
  static std::string configPath();

  static std::optional<Json> readValueWithKey(const std::string& key);
  static Json readValueWithKey(const std::string& key, const Json& defaultValue);
  static std::optional<Json> readObjectWithKey(const std::string& key) { return readValueWithKey(key); }
  static Json readObjectWithKey(const std::string& key, const Json& defaultValue) {
    return readValueWithKey(key, defaultValue);
  }
  static std::optional<Json> readArrayWithKey(const std::string& key) { return readValueWithKey(key); }
  static Json readArrayWithKey(const std::string& key, const Json& defaultValue) {
    return readValueWithKey(key, defaultValue);
  }
  // The value in the bundle's seed itself, never the Caches copy.
  static std::optional<Json> readMainValueWithKey(const std::string& key);
  static Json readMainValueWithKey(const std::string& key, const Json& defaultValue);

  // The stored value's integer conversion, else the default.
  static int readIntegerWithKey(const std::string& key, int defaultValue = 0);
  // A stored value is YES when its integer conversion is above 0; the
  // default applies only when nothing is stored.
  static bool readBoolWithKey(const std::string& key, bool defaultValue = false);

  // False for an empty key or a null value, else whether the file was written.
  static bool setValue(const Json& value, const std::string& key);
  static bool setObject(const Json& value, const std::string& key) { return setValue(value, key); }
  static bool setArray(const Json& value, const std::string& key) { return setValue(value, key); }
  static bool setIntegerValue(int value, const std::string& key);
  static bool setBoolValue(bool value, const std::string& key);

 private:
  QKConfig();
  std::string serverURL_;
};
