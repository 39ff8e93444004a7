#pragma once
// A small keyed coder: an object that can be archived writes its values
// under keys (encodeWithCoder), and the archive is a property list holding
// the name of the class that restores it (classForKeyedArchiver) and those
// values. Unarchiving looks the name up among the registered classes and
// lets that class read its values back (a factory taking the decoder).
//
//   <dict> <key>$class</key> <string>NAME</string>
//          <key>$values</key> <dict> KEY: VALUE ... </dict> </dict>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "PropertyList.h"
#include "Result.h"
#include "Types.h"

class NSKeyedArchiver;
class NSKeyedUnarchiver;

class NSCoding {
 public:
  virtual ~NSCoding() = default;
  // The registered name of the class that restores the archive.
  virtual std::string classForKeyedArchiver() const = 0;
  virtual void encodeWithCoder(NSKeyedArchiver& coder) const = 0;
};

class NSKeyedArchiver {
 public:
  // The object's archive as a binary property list; an error when it cannot be written.
  static Result<Data> archivedDataWithRootObject(const NSCoding& object);

  // Encoding (from encodeWithCoder): a later value under the same key replaces the earlier.
  void encodeObject(const PlistValue& value, const std::string& key) { values_.set(key, value); }
  const PlistDictionary& values() const { return values_; }

 private:
  PlistDictionary values_;
};

class NSKeyedUnarchiver {
 public:
  // Makes the object from its decoder; nullptr when the values do not fit.
  using Factory = std::function<std::shared_ptr<NSCoding>(const NSKeyedUnarchiver& decoder)>;

  static void registerClass(const std::string& className, Factory factory);
  // The restored object; nullptr for bytes that are no archive or name a class
  // that is not registered.
  static std::shared_ptr<NSCoding> unarchiveObjectWithData(const Data& data);

  explicit NSKeyedUnarchiver(PlistDictionary values) : values_(std::move(values)) {}
  // The value under `key`; nullptr when there is none.
  const PlistValue* decodeObjectForKey(const std::string& key) const { return values_.find(key); }
  bool containsValueForKey(const std::string& key) const { return values_.contains(key); }

 private:
  PlistDictionary values_;
};
