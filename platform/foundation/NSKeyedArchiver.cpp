/*
 * Turns an NSCoding object into a two-entry binary property list and back. Archiving lets the
 * object fill a coder, then stores those values beside its class name. Unarchiving checks both
 * entries and passes the values to the factory found under that name, so registerClass must run
 * first.
 */
#include "NSKeyedArchiver.h"

#include <mutex>

#include "Log.h"

namespace {

constexpr char kClassKey[] = "$class";
constexpr char kValuesKey[] = "$values";

std::mutex registryMutex;
// Built on first use and never deleted, so it outlives static destructors that may still use it.
std::map<std::string, NSKeyedUnarchiver::Factory>& unarchiverFactories() {
  static auto* classes = new std::map<std::string, NSKeyedUnarchiver::Factory>();
  return *classes;
}

}  // namespace

Result<Data> NSKeyedArchiver::archivedDataWithRootObject(const NSCoding& object) {
  NSKeyedArchiver coder;
  object.encodeWithCoder(coder);
  PlistDictionary root;
  root.set(kClassKey, object.classForKeyedArchiver());
  root.set(kValuesKey, coder.values_);
  return PropertyList::serialize(PlistValue(std::move(root)), PlistFormat::binary);
}

void NSKeyedUnarchiver::registerClass(const std::string& className, Factory factory) {
  std::lock_guard lock(registryMutex);
  // Registering a name again replaces its earlier factory.
  unarchiverFactories()[className] = std::move(factory);
}

std::shared_ptr<NSCoding> NSKeyedUnarchiver::unarchiveObjectWithData(const Data& data) {
  auto parsed = PropertyList::parse(data);
  if (!parsed.ok()) return nullptr;
  const PlistValue* name = parsed->find(kClassKey);
  const PlistValue* values = parsed->find(kValuesKey);
  if (!name || !name->isString() || !values || !values->isDictionary()) return nullptr;
  // Copied out so the factory runs unlocked and may itself unarchive or register without deadlock.
  Factory factory;
  {
    std::lock_guard lock(registryMutex);
    auto it = unarchiverFactories().find(*name->asString());
    if (it != unarchiverFactories().end()) factory = it->second;
  }
  if (!factory) {
    Log::warn() << "archive of unknown class \"" << *name->asString() << "\"";
    return nullptr;
  }
  return factory(NSKeyedUnarchiver(*values->asDictionary()));
}
