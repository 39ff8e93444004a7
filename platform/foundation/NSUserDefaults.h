#pragma once
// User defaults: one property list under Library/Preferences named after the
// bundle identifier ("<id>.plist", "kolulumeta.plist" without one). Values
// keep their property-list types across a reload. Thread-safe.
//
// Setters mark the store dirty; synchronize() writes it (atomically, as a
// binary list). Pending changes are also written when the sandbox home
// changes and when a private instance is destroyed; the client's main()
// synchronizes the standard one on the way out.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "NSDate.h"
#include "PropertyList.h"
#include "Result.h"
#include "Types.h"

class NSUserDefaults {
 public:
  // The process-wide defaults of the current sandbox home, loaded on first
  // use. The object lives for the whole run; when the sandbox home (or the
  // bundle identifier) changes, it writes out what is pending and loads the
  // list of the new home.
  static NSUserDefaults& standardUserDefaults();
  // Drops the loaded values without writing them and reloads from the
  // current home. For tests.
  static void resetStandardUserDefaults();
  // "<preferences>/<bundle id>.plist" of the current home and bundle.
  static std::string standardPath();

  explicit NSUserDefaults(std::string plistPath);
  ~NSUserDefaults();
  NSUserDefaults(const NSUserDefaults&) = delete;
  NSUserDefaults& operator=(const NSUserDefaults&) = delete;

  const std::string& path() const { return path_; }

  bool hasKey(const std::string& key) const;
  std::optional<PlistValue> objectForKey(const std::string& key) const;
  // The value as Json (see PropertyList.h for dates and data); null when missing.
  Json jsonForKey(const std::string& key) const;
  // Text value, or a number's text; nullopt when missing or of another kind.
  std::optional<std::string> stringForKey(const std::string& key) const;
  // Numbers, booleans and numeric texts; 0 / false / 0.0 when missing.
  std::int64_t integerForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::optional<NSDate> dateForKey(const std::string& key) const;
  std::optional<Data> dataForKey(const std::string& key) const;
  std::optional<PlistArray> arrayForKey(const std::string& key) const;
  std::optional<PlistDictionary> dictionaryForKey(const std::string& key) const;

  // Storing a null value removes the key.
  void setObject(const PlistValue& value, const std::string& key);
  void setJson(const Json& value, const std::string& key) { setObject(PlistValue::fromJson(value), key); }
  void setString(const std::string& value, const std::string& key) { setObject(PlistValue(value), key); }
  void setInteger(std::int64_t value, const std::string& key) { setObject(PlistValue(value), key); }
  void setBool(bool value, const std::string& key) { setObject(PlistValue(value), key); }
  void setDouble(double value, const std::string& key) { setObject(PlistValue(value), key); }
  void setDate(const NSDate& value, const std::string& key) { setObject(PlistValue(value), key); }
  void setData(const Data& value, const std::string& key) { setObject(PlistValue(value), key); }
  void removeObjectForKey(const std::string& key);

  // The whole store as a dictionary (a copy).
  PlistDictionary dictionaryRepresentation() const;

  // Writes pending changes to disk.
  Status synchronize();
  // Rereads the file, dropping unwritten changes.
  Status reload();

 private:
  // Writes pending changes to the old file and loads `path`.
  void repoint(const std::string& path, bool writePending);
  Status synchronizeLocked();
  Status reloadLocked();

  std::string path_;
  mutable std::mutex mutex_;
  PlistDictionary values_;
  bool dirty_ = false;
};
