#pragma once
// Keeping an object in a file under a key: the object encodes itself into a
// keyed archive (a JSON object written atomically), and a class reads it
// back, or makes a plain new instance when the file or the key is missing.
//
// C++ has no run-time archiving, so an archivable class adopts
// NSObjectSerialize::Serializable. (The platform's keyed coder has its own
// NSCoding, which archives to property lists by registered class name.)

#include <memory>
#include <string>
#include <type_traits>

#include "foundation/Types.h"

namespace NSObjectSerialize {

class Serializable {
 public:
  virtual ~Serializable() = default;
  // The object's state as a JSON value.
  virtual Json encodeWithCoder() const = 0;
  // Takes the state back; false when it is not one this class wrote.
  virtual bool initWithCoder(const Json& state) = 0;
};

// Writes the archive {key: the object's state} to the path atomically
// (creating the file when there is none); false when it cannot be written.
bool serializeObjectToFile(const Serializable& object, const std::string& path, const std::string& key);
// The state stored under the key; nullptr when the file is missing, is no
// archive, or holds no such key.
std::unique_ptr<Json> archivedState(const std::string& path, const std::string& key);

// The object stored under the key, else a new T made with its plain
// constructor.
template <typename T>
std::shared_ptr<T> deserializeObjectFromFile(const std::string& path, const std::string& key) {
  static_assert(std::is_base_of_v<Serializable, T> && std::is_default_constructible_v<T>);
  if (auto state = archivedState(path, key)) {
    auto object = std::make_shared<T>();
    if (object->initWithCoder(*state)) return object;
  }
  return std::make_shared<T>();
}

}  // namespace NSObjectSerialize
