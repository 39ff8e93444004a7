/*
 * Reads and writes single keys of a property list on disk. An access to the cached store takes the
 * lock, copies the seed in if the file is absent, loads the whole dictionary and then picks or
 * changes one entry. The integer and boolean forms build on the general reader and writer, while
 * reads of the bundle's own copy use neither the lock nor the cached file.
 */
#include "QuoralSDK/QKConfig.h"

#include <mutex>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/PropertyList.h"

namespace {

// Not recursive: the helpers ending in Locked expect the caller to hold it already, and a public
// reader called under it would lock it twice.
std::mutex& storeLock() {
  static std::mutex lock;
  return lock;
}

std::optional<std::string> seedPath() { return NSBundle::mainBundle().pathForResource("config", "plist"); }

std::optional<PlistDictionary> readDictionary(const std::string& path) {
  auto value = PropertyList::readFile(path);
  if (!value.ok() || !value->isDictionary()) return std::nullopt;
  return *value->asDictionary();
}

// Copies the seed over `path` (absent or unreadable). False without a seed.
bool seed(const std::string& path) {
  auto source = seedPath();
  if (!source) return false;
  auto contents = NSFileManager::defaultManager().contentsAtPath(*source);
  if (!contents) return false;
  return NSFileManager::defaultManager().writeAtomically(path, *contents).ok();
}

std::string pathLocked() {
  auto path = NSFileManager::join(NSStringAdditions::cachePath(), "config.plist");
  // A failed copy is not reported here; the load that follows finds no file and answers nullopt.
  if (!NSFileManager::defaultManager().fileExistsAtPath(path)) (void)seed(path);
  return path;
}

// The store's dictionary; an unreadable file is re-seeded once.
std::optional<PlistDictionary> loadLocked(const std::string& path) {
  if (auto dict = readDictionary(path)) return dict;
  // A file still absent was already tried by pathLocked, so only one that exists but does not read
  // as a dictionary is replaced, which drops everything stored in it.
  if (!NSFileManager::defaultManager().fileExistsAtPath(path)) return std::nullopt;
  Log::warn() << "settings store unreadable, restoring it from the bundle's seed";
  if (!seed(path)) return std::nullopt;
  return readDictionary(path);
}

}  // namespace

QKConfig::QKConfig() {
  auto domain = readValueWithKey("Domain");
  if (domain && domain->is_string()) serverURL_ = domain->get<std::string>();
}

QKConfig& QKConfig::engine() {
  static QKConfig instance;
  return instance;
}

std::string QKConfig::configPath() {
  std::lock_guard<std::mutex> guard(storeLock());
  return pathLocked();
}

std::optional<Json> QKConfig::readValueWithKey(const std::string& key) {
  std::lock_guard<std::mutex> guard(storeLock());
  auto dict = loadLocked(pathLocked());
  if (!dict) return std::nullopt;
  const PlistValue* value = dict->find(key);
  if (!value) return std::nullopt;
  return value->toJson();
}

Json QKConfig::readValueWithKey(const std::string& key, const Json& defaultValue) {
  return readValueWithKey(key).value_or(defaultValue);
}

std::optional<Json> QKConfig::readMainValueWithKey(const std::string& key) {
  auto source = seedPath();
  if (!source) return std::nullopt;
  auto dict = readDictionary(*source);
  if (!dict) return std::nullopt;
  const PlistValue* value = dict->find(key);
  if (!value) return std::nullopt;
  return value->toJson();
}

Json QKConfig::readMainValueWithKey(const std::string& key, const Json& defaultValue) {
  return readMainValueWithKey(key).value_or(defaultValue);
}

int QKConfig::readIntegerWithKey(const std::string& key, int defaultValue) {
  auto value = readValueWithKey(key);
  if (!value) return defaultValue;
  // The default covers a missing key only: a stored "abc" gives 0 even when defaultValue is 7.
  return NSDictionaryAdditions::toInt(*value).value_or(0);
}

bool QKConfig::readBoolWithKey(const std::string& key, bool defaultValue) {
  auto value = readValueWithKey(key);
  if (!value) return defaultValue;
  // A stored "2" is true and "-1" is false; text without a number is false even when the default
  // is true.
  return NSDictionaryAdditions::toInt(*value).value_or(0) > 0;
}

bool QKConfig::setValue(const Json& value, const std::string& key) {
  if (key.empty() || value.is_null()) return false;
  std::lock_guard<std::mutex> guard(storeLock());
  auto path = pathLocked();
  auto dict = loadLocked(path);
  // With neither a readable store nor a seed nothing is written, so a store holding just this one
  // key is never created.
  if (!dict) return false;
  dict->set(key, PlistValue::fromJson(value));
  return PropertyList::writeFile(PlistValue(std::move(*dict)), path).ok();
}

bool QKConfig::setIntegerValue(int value, const std::string& key) { return setValue(std::to_string(value), key); }

// The literals become JSON strings, which toInt reads back as 1 or 0, the two sides of the "> 0"
// test.
bool QKConfig::setBoolValue(bool value, const std::string& key) { return setValue(value ? "1" : "0", key); }
