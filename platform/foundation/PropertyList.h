#pragma once
// Property lists: a value type holding every property-list kind, reading
// (XML or binary, detected) and writing (XML or binary) through libplist,
// and conversions to and from Json.
//
// Json mapping: null, bool, integer, real, string, array and dictionary map
// one to one (dictionary order kept). Json has no date or data: toJson()
// writes a date as its seconds since 1970 (a real) and data as Base64 text;
// fromJson() never produces them. A null has no property-list form: writing
// leaves null entries out of dictionaries and arrays, and a null root is an
// error. The XML form keeps dates to the whole second (binary keeps the
// fraction), so user defaults are written binary.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "NSDate.h"
#include "Result.h"
#include "Types.h"

class PlistValue;

// Keys in insertion order; setting an existing key replaces its value in place.
class PlistDictionary {
 public:
  using Entry = std::pair<std::string, PlistValue>;

  const PlistValue* find(const std::string& key) const;
  PlistValue* find(const std::string& key);
  bool contains(const std::string& key) const { return find(key) != nullptr; }
  void set(const std::string& key, PlistValue value);
  bool remove(const std::string& key);
  std::size_t size() const;
  bool empty() const;
  std::vector<std::string> keys() const;

  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;

  bool operator==(const PlistDictionary& other) const;

 private:
  std::vector<Entry> entries_;
};

using PlistArray = std::vector<PlistValue>;

class PlistValue {
 public:
  enum class Type { null, boolean, integer, real, string, date, data, array, dictionary };

  PlistValue() = default;
  PlistValue(std::nullptr_t) {}
  PlistValue(bool value) : value_(value) {}
  template <typename I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  PlistValue(I value) : value_(static_cast<std::int64_t>(value)) {}
  PlistValue(double value) : value_(value) {}
  PlistValue(std::string value) : value_(std::move(value)) {}
  PlistValue(const char* value) : value_(std::string(value)) {}
  PlistValue(NSDate value) : value_(value) {}
  PlistValue(Data value) : value_(std::move(value)) {}
  PlistValue(PlistArray value) : value_(std::move(value)) {}
  PlistValue(PlistDictionary value) : value_(std::move(value)) {}

  Type type() const { return static_cast<Type>(value_.index()); }
  bool isNull() const { return type() == Type::null; }
  bool isBool() const { return type() == Type::boolean; }
  bool isInteger() const { return type() == Type::integer; }
  bool isReal() const { return type() == Type::real; }
  bool isNumber() const { return isInteger() || isReal(); }
  bool isString() const { return type() == Type::string; }
  bool isDate() const { return type() == Type::date; }
  bool isData() const { return type() == Type::data; }
  bool isArray() const { return type() == Type::array; }
  bool isDictionary() const { return type() == Type::dictionary; }

  // Exact accessors: nullptr when the value holds another kind.
  const bool* asBool() const { return std::get_if<bool>(&value_); }
  const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&value_); }
  const double* asReal() const { return std::get_if<double>(&value_); }
  const std::string* asString() const { return std::get_if<std::string>(&value_); }
  const NSDate* asDate() const { return std::get_if<NSDate>(&value_); }
  const Data* asData() const { return std::get_if<Data>(&value_); }
  const PlistArray* asArray() const { return std::get_if<PlistArray>(&value_); }
  PlistArray* asArray() { return std::get_if<PlistArray>(&value_); }
  const PlistDictionary* asDictionary() const { return std::get_if<PlistDictionary>(&value_); }
  PlistDictionary* asDictionary() { return std::get_if<PlistDictionary>(&value_); }

  // Lenient readers in the manner of the platform's number and string
  // values: numbers and booleans convert into each other; a string gives its
  // leading number ("12abc" is 12, "YES"/"true" is true); anything else
  // gives the fallback.
  std::int64_t integerValue(std::int64_t fallback = 0) const;
  double doubleValue(double fallback = 0.0) const;
  bool boolValue(bool fallback = false) const;
  // Strings as they are, numbers in their shortest text; else the fallback.
  std::string stringValue(const std::string& fallback = "") const;

  // Dictionary member, nullptr when missing or not a dictionary.
  const PlistValue* find(const std::string& key) const;

  Json toJson() const;
  static PlistValue fromJson(const Json& json);

  bool operator==(const PlistValue& other) const { return value_ == other.value_; }

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, NSDate, Data, PlistArray, PlistDictionary>
      value_;
};

inline std::size_t PlistDictionary::size() const { return entries_.size(); }
inline bool PlistDictionary::empty() const { return entries_.empty(); }
inline std::vector<PlistDictionary::Entry>::const_iterator PlistDictionary::begin() const { return entries_.begin(); }
inline std::vector<PlistDictionary::Entry>::const_iterator PlistDictionary::end() const { return entries_.end(); }

enum class PlistFormat { xml, binary };

class PropertyList {
 public:
  // Reads XML or binary (told apart by content). An error for anything else.
  static Result<PlistValue> parse(const Data& bytes);
  static Result<PlistValue> parse(std::string_view bytes);
  static Result<PlistValue> readFile(const std::string& path);

  static Result<Data> serialize(const PlistValue& value, PlistFormat format = PlistFormat::xml);
  // Writes through a temporary file and a rename, so a reader never sees a
  // half-written list.
  static Status writeFile(const PlistValue& value, const std::string& path, PlistFormat format = PlistFormat::xml);
};
