/*
 * Keeps one property list in memory and serves typed reads and writes from it under mutex_. The
 * getters fetch a copy through objectForKey() and convert it after the lock is released; setters
 * mark the store dirty, and synchronizeLocked() writes it out. Functions ending in "Locked" expect
 * the caller to hold mutex_, which is not recursive. The shared instance also compares its path
 * with the current one at each access and moves to the new file when they differ.
 */
#include "NSUserDefaults.h"

#include "Log.h"
#include "NSBundle.h"
#include "NSFileManager.h"
#include "Sandbox.h"

namespace {
// Guards creation and repointing of the shared instance. It is taken before the instance's own
// mutex_, and that order must be kept to avoid a deadlock.
std::mutex gStandardMutex;

// A bundle identifier turned into a safe file name.
std::string preferencesName() {
  std::string id = NSBundle::mainBundle().bundleIdentifier();
  // A separator or a dot name would lead the joined path to another place than one file in the
  // preferences directory.
  if (id.empty() || id == "." || id == ".." || id.find_first_of("/\\") != std::string::npos) id = "kolulumeta";
  for (char& c : id) {
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  return id + ".plist";
}
}  // namespace

std::string NSUserDefaults::standardPath() { return NSFileManager::join(Sandbox::preferencesPath(), preferencesName()); }

// Created on first use and never destroyed, so no caller outlives it.
// Called with gStandardMutex held.
static NSUserDefaults& standardInstance() {
  // The destructor never runs for this object, so its pending changes reach the disk only through
  // synchronize() or a repoint that writes them.
  static NSUserDefaults* defaults = new NSUserDefaults(NSUserDefaults::standardPath());
  return *defaults;
}

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
  std::lock_guard lock(gStandardMutex);
  NSUserDefaults& defaults = standardInstance();
  const std::string path = standardPath();
  if (path != defaults.path()) defaults.repoint(path, true);
  return defaults;
}

void NSUserDefaults::resetStandardUserDefaults() {
  std::lock_guard lock(gStandardMutex);
  // Reloads even when the path is unchanged, which is what discards the values in memory.
  standardInstance().repoint(standardPath(), false);
}

// The load status is ignored because a failed load still leaves a usable, empty store.
NSUserDefaults::NSUserDefaults(std::string plistPath) : path_(std::move(plistPath)) {
  std::lock_guard lock(mutex_);
  (void)reloadLocked();
}

NSUserDefaults::~NSUserDefaults() {
  std::lock_guard lock(mutex_);
  if (dirty_) (void)synchronizeLocked();
}

void NSUserDefaults::repoint(const std::string& path, bool writePending) {
  std::lock_guard lock(mutex_);
  // Must run before path_ changes, or the old home's values would be written into the new home's
  // file.
  if (writePending && dirty_) (void)synchronizeLocked();
  path_ = path;
  (void)reloadLocked();
}

bool NSUserDefaults::hasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

std::optional<PlistValue> NSUserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  // Returns a copy, since a pointer into values_ could go stale once the lock is released and
  // another thread changes the store.
  if (const PlistValue* value = values_.find(key)) return *value;
  return std::nullopt;
}

Json NSUserDefaults::jsonForKey(const std::string& key) const {
  auto value = objectForKey(key);
  return value ? value->toJson() : Json(nullptr);
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value || !(value->isString() || value->isNumber())) return std::nullopt;
  return value->stringValue();
}

std::int64_t NSUserDefaults::integerForKey(const std::string& key) const {
  auto value = objectForKey(key);
  return value ? value->integerValue(0) : 0;
}

bool NSUserDefaults::boolForKey(const std::string& key) const {
  auto value = objectForKey(key);
  return value ? value->boolValue(false) : false;
}

double NSUserDefaults::doubleForKey(const std::string& key) const {
  auto value = objectForKey(key);
  return value ? value->doubleValue(0.0) : 0.0;
}

std::optional<NSDate> NSUserDefaults::dateForKey(const std::string& key) const {
  auto value = objectForKey(key);
  // No conversion here, unlike the numeric getters: a date that went through jsonForKey() and
  // setJson() is stored as a number and gives nullopt.
  if (!value || !value->isDate()) return std::nullopt;
  return *value->asDate();
}

std::optional<Data> NSUserDefaults::dataForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value || !value->isData()) return std::nullopt;
  return *value->asData();
}

std::optional<PlistArray> NSUserDefaults::arrayForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value || !value->isArray()) return std::nullopt;
  return *value->asArray();
}

std::optional<PlistDictionary> NSUserDefaults::dictionaryForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value || !value->isDictionary()) return std::nullopt;
  return *value->asDictionary();
}

void NSUserDefaults::setObject(const PlistValue& value, const std::string& key) {
  // Handled before locking because removeObjectForKey() takes the same mutex and would otherwise
  // deadlock.
  if (value.isNull()) {
    removeObjectForKey(key);
    return;
  }
  std::lock_guard lock(mutex_);
  values_.set(key, value);
  // The old value is not compared, so storing an equal value also causes a write at the next
  // synchronize.
  dirty_ = true;
}

void NSUserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Removing a missing key leaves the store unchanged and needs no write.
  if (values_.remove(key)) dirty_ = true;
}

PlistDictionary NSUserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return values_;
}

Status NSUserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  return synchronizeLocked();
}

Status NSUserDefaults::synchronizeLocked() {
  if (!dirty_) return Status::success();
  Status status = PropertyList::writeFile(PlistValue(values_), path_, PlistFormat::binary);
  // Cleared only after a successful write, so a failed one is tried again by the next synchronize.
  if (status) dirty_ = false;
  else Log::warn() << "user defaults not written: " << status.error().message;
  return status;
}

Status NSUserDefaults::reload() {
  std::lock_guard lock(mutex_);
  return reloadLocked();
}

Status NSUserDefaults::reloadLocked() {
  // Cleared first, so each early return below leaves an empty store and never values of an earlier
  // file.
  values_ = PlistDictionary();
  dirty_ = false;
  // A missing file is the normal state before the first write and counts as success.
  if (!NSFileManager::defaultManager().fileExistsAtPath(path_)) return Status::success();
  auto loaded = PropertyList::readFile(path_);
  if (!loaded) {
    Log::warn() << "user defaults unreadable, starting empty: " << loaded.error().message;
    // The store is not dirty at this point, so the unreadable file stays on disk until a setter is
    // followed by a write.
    return loaded.error();
  }
  if (const PlistDictionary* dict = loaded->asDictionary()) {
    values_ = *dict;
    return Status::success();
  }
  Log::warn() << "user defaults are not a dictionary, starting empty: " << path_;
  return Error::make("plist", 5, "user defaults are not a dictionary");
}
