#pragma once
// A mutable dictionary that never fails: a missing key or object makes a
// call do nothing or answer nullptr. Keys and objects are held by reference
// (shared), never copied, and keys are found by equality of their values;
// entries keep the order of insertion. It archives with the keyed coder and
// comes back from an archive as an LXMutableDictionary.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QuoralSDK/LXObject.h"
#include "foundation/NSKeyedArchiver.h"

class LXMutableDictionary : public NSCoding {
 public:
  using Ptr = std::shared_ptr<LXMutableDictionary>;
  using Entry = std::pair<LXObject, LXObject>;
  static constexpr char kClassName[] = "LXMutableDictionary";

  static Ptr create() { return createWithCapacity(0); }
  // nullptr when the storage cannot be made.
  static Ptr createWithCapacity(std::size_t capacity);
  // Restores a dictionary written by encodeWithCoder; nullptr when the
  // decoder holds no "dictionary".
  static Ptr createWithCoder(const NSKeyedUnarchiver& decoder);

  std::size_t count() const { return dictionary_.size(); }
  // nullptr for a null key or a missing entry.
  LXObject objectForKey(const LXObject& key) const;
  // Ignored when the object or the key is null; an equal key is replaced.
  void setObject(const LXObject& object, const LXObject& key);
  void removeObjectForKey(const LXObject& key);
  void removeAllObjects() { dictionary_.clear(); }

  std::vector<LXObject> keyEnumerator() const;
  std::vector<LXObject> objectEnumerator() const;
  std::vector<Entry>::const_iterator begin() const { return dictionary_.begin(); }
  std::vector<Entry>::const_iterator end() const { return dictionary_.end(); }
  std::string debugDescription() const;
  // A new dictionary holding the same key and object references.
  Ptr copy() const;

  // ---- Keyed archiving ----
  std::string classForKeyedArchiver() const override { return kClassName; }
  // The storage under "dictionary": each entry's key and object as JSON text.
  void encodeWithCoder(NSKeyedArchiver& coder) const override;
  // Logs the pair and stores nothing.
  void encodeObject(const LXObject& object, const std::string& key) const;

 private:
  std::vector<Entry>::iterator find(const LXObject& key);
  std::vector<Entry> dictionary_;
};
