/*
 * Keeps key and object pairs in a vector and finds a key by scanning it from the front, so a
 * lookup, store or removal takes time proportional to the count. Null keys and objects are refused
 * on entry, so the code that walks the pairs finds both parts set. An archive holds each pair as
 * two JSON texts, and restoring sends them back through setObject, under the same rules as a
 * direct call.
 */
#include "QuoralSDK/LXMutableDictionary.h"

#include <algorithm>
#include <exception>

#include "foundation/JsonReading.h"
#include "foundation/Log.h"

namespace {

constexpr char kStorageKey[] = "dictionary";

// Registered when this file is linked in, which every user of the class does.
const bool registered = [] {
  NSKeyedUnarchiver::registerClass(LXMutableDictionary::kClassName, [](const NSKeyedUnarchiver& decoder) {
    return std::static_pointer_cast<NSCoding>(LXMutableDictionary::createWithCoder(decoder));
  });
  return true;
}();

std::string describe(const LXObject& object) { return object ? object->dump() : "nil"; }

}  // namespace

LXMutableDictionary::Ptr LXMutableDictionary::createWithCapacity(std::size_t capacity) {
  (void)registered;
  auto dictionary = std::make_shared<LXMutableDictionary>();
  try {
    dictionary->dictionary_.reserve(capacity);
  } catch (const std::exception&) {
    return nullptr;  // more than can ever be held
  }
  return dictionary;
}

LXMutableDictionary::Ptr LXMutableDictionary::createWithCoder(const NSKeyedUnarchiver& decoder) {
  const PlistValue* storage = decoder.decodeObjectForKey(kStorageKey);
  // Storage that is absent or not an array fails the whole restore, while a bad entry in the loop
  // below is only skipped, so the result may hold fewer pairs than the archive.
  if (!storage || !storage->isArray()) return nullptr;
  auto dictionary = create();
  for (const auto& entry : *storage->asArray()) {
    const PlistValue* key = entry.find("key");
    const PlistValue* object = entry.find("object");
    if (!key || !key->isString() || !object || !object->isString()) continue;
    const Json k = JsonReading::parse(*key->asString());
    const Json o = JsonReading::parse(*object->asString());
    if (k.is_discarded() || o.is_discarded()) continue;
    dictionary->setObject(lxObject(o), lxObject(k));
  }
  return dictionary;
}

// Compares the keys' present values. Keys are shared and mutable, so changing a stored key through
// another reference changes which lookups find it.
std::vector<LXMutableDictionary::Entry>::iterator LXMutableDictionary::find(const LXObject& key) {
  return std::find_if(dictionary_.begin(), dictionary_.end(),
                      [&](const Entry& e) { return lxObjectsEqual(e.first, key); });
}

LXObject LXMutableDictionary::objectForKey(const LXObject& key) const {
  if (!key) return nullptr;
  // The cast only reaches the non-const find; the iterator is read and nothing is changed through
  // it.
  auto it = const_cast<LXMutableDictionary*>(this)->find(key);
  return it == dictionary_.end() ? nullptr : it->second;
}

// Storing a=1, b=2 and then a=3 leaves a=3 in first place: the pair is updated where it stands.
void LXMutableDictionary::setObject(const LXObject& object, const LXObject& key) {
  if (!object || !key) return;
  auto it = find(key);
  if (it == dictionary_.end()) dictionary_.emplace_back(key, object);
  else it->second = object;  // the key first stored stays
}

void LXMutableDictionary::removeObjectForKey(const LXObject& key) {
  if (!key) return;
  auto it = find(key);
  if (it != dictionary_.end()) dictionary_.erase(it);
}

std::vector<LXObject> LXMutableDictionary::keyEnumerator() const {
  std::vector<LXObject> keys;
  for (const auto& [key, object] : dictionary_) keys.push_back(key);
  return keys;
}

std::vector<LXObject> LXMutableDictionary::objectEnumerator() const {
  std::vector<LXObject> objects;
  for (const auto& [key, object] : dictionary_) objects.push_back(object);
  return objects;
}

std::string LXMutableDictionary::debugDescription() const {
  std::string text = "{";
  for (const auto& [key, object] : dictionary_) text += "\n    " + describe(key) + " = " + describe(object) + ";";
  return text + (dictionary_.empty() ? "}" : "\n}");
}

// Only the list of pairs is duplicated. Adding or removing in one dictionary leaves the other
// alone, but changing a shared value shows in both.
LXMutableDictionary::Ptr LXMutableDictionary::copy() const {
  auto copied = create();
  copied->dictionary_ = dictionary_;
  return copied;
}

void LXMutableDictionary::encodeWithCoder(NSKeyedArchiver& coder) const {
  PlistArray storage;
  for (const auto& [key, object] : dictionary_) {
    PlistDictionary entry;
    // Key and object are dereferenced unchecked, which relies on setObject having refused nulls.
    entry.set("key", key->dump());
    entry.set("object", object->dump());
    storage.push_back(std::move(entry));
  }
  coder.encodeObject(PlistValue(std::move(storage)), kStorageKey);
}

void LXMutableDictionary::encodeObject(const LXObject& object, const std::string& key) const {
  Log::info() << "encodeObject=" << describe(object) << " forKey=" << key;
}
