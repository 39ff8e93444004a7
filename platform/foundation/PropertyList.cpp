/*
 * Converts property lists between files, libplist node trees, PlistValue trees and Json. Reading
 * runs from readFile() through parse() to fromNode(), which copies everything out before the nodes
 * are freed; writing runs from writeFile() through serialize() to toNode(). Nulls can live in a
 * PlistValue tree but have no node form, so they vanish on writing. Dates and data turn into plain
 * numbers and text in Json and do not regain their type on the way back.
 */
#include "PropertyList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include <plist/plist.h>

#include "Crypto.h"
#include "NSFileManager.h"

namespace {
// Property-list dates count from 2001-01-01 00:00:00 GMT.
constexpr double kReferenceDate = 978307200.0;

// Freeing a node frees its whole subtree, so only a root may be put in a handle; children belong
// to their container.
struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

// Builds a libplist node; nullptr for a null value (left out by the caller).
plist_t toNode(const PlistValue& value) {
  switch (value.type()) {
    case PlistValue::Type::null: return nullptr;
    case PlistValue::Type::boolean: return plist_new_bool(*value.asBool() ? 1 : 0);
    // The cast keeps the 64 bits: -1 goes in as 18446744073709551615, and the opposite cast in
    // fromNode() makes it -1 again.
    case PlistValue::Type::integer: return plist_new_uint(static_cast<std::uint64_t>(*value.asInteger()));
    case PlistValue::Type::real: return plist_new_real(*value.asReal());
    case PlistValue::Type::string: return plist_new_string(value.asString()->c_str());
    case PlistValue::Type::date: {
      const double since2001 = value.asDate()->timeIntervalSince1970() - kReferenceDate;
      // Rounding down keeps the microseconds non-negative before 2001 as well: -0.25 becomes -1
      // second plus 750000 microseconds, which adds up to -0.25 again when read.
      double whole = std::floor(since2001);
      auto micro = static_cast<std::int32_t>(std::llround((since2001 - whole) * 1e6));
      // A fraction such as 0.9999996 rounds to 1000000 microseconds and has to carry into the next
      // second.
      if (micro >= 1000000) {
        micro -= 1000000;
        whole += 1;
      }
      constexpr double kMin = std::numeric_limits<std::int32_t>::min(), kMax = std::numeric_limits<std::int32_t>::max();
      // The node holds 32-bit seconds, about 68 years either side of 2001. Dates beyond that are
      // stored at the limit, as converting an out-of-range double would be undefined.
      whole = std::clamp(whole, kMin, kMax);
      return plist_new_date(static_cast<std::int32_t>(whole), micro);
    }
    case PlistValue::Type::data: {
      const Data& data = *value.asData();
      return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
    }
    case PlistValue::Type::array: {
      plist_t array = plist_new_array();
      for (const PlistValue& item : *value.asArray()) {
        // A skipped null closes the gap, so [1, null, 2] is written as [1, 2] and later indexes
        // shift. The array takes ownership of the appended node.
        if (plist_t node = toNode(item)) plist_array_append_item(array, node);
      }
      return array;
    }
    case PlistValue::Type::dictionary: {
      plist_t dict = plist_new_dict();
      for (const auto& [key, item] : *value.asDictionary()) {
        // A key whose value is null is left out entirely, so it reads back as missing.
        if (plist_t node = toNode(item)) plist_dict_set_item(dict, key.c_str(), node);
      }
      return dict;
    }
  }
  return nullptr;
}

PlistValue fromNode(plist_t node, int depth) {
  // The root has depth 0. Anything nested deeper than 512 becomes null, which bounds the recursion
  // on deeply nested input.
  if (!node || depth > 512) return PlistValue();
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return PlistValue(value != 0);
    }
    case PLIST_UINT: {
      std::uint64_t value = 0;
      plist_get_uint_val(node, &value);
      // Stored as 64 bits; negative integers come back in two's complement.
      return PlistValue(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return PlistValue(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      std::uint64_t length = 0;
      // The pointer is borrowed from the node, so the text is copied. Using the length keeps any
      // zero bytes inside it.
      const char* text = plist_get_string_ptr(node, &length);
      return PlistValue(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0, micro = 0;
      plist_get_date_val(node, &seconds, &micro);
      return PlistValue(NSDate(kReferenceDate + seconds + micro / 1e6));
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      return PlistValue(bytes ? Data(bytes, bytes + length) : Data());
    }
    case PLIST_UID: {
      std::uint64_t value = 0;
      plist_get_uid_val(node, &value);
      // A UID turns into an ordinary integer and would be written back as one.
      return PlistValue(static_cast<std::int64_t>(value));
    }
    case PLIST_ARRAY: {
      PlistArray array;
      const std::uint32_t size = plist_array_get_size(node);
      array.reserve(size);
      // The items are borrowed from the array and must not be freed here.
      for (std::uint32_t i = 0; i < size; ++i) array.push_back(fromNode(plist_array_get_item(node, i), depth + 1));
      return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
      PlistDictionary dict;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &key, &item);
        // A null item marks the end. The key is an allocated copy that this loop has to free on
        // each turn, while the item still belongs to the dictionary.
        if (!item) {
          std::free(key);
          break;
        }
        dict.set(key ? key : "", fromNode(item, depth + 1));
        std::free(key);
      }
      std::free(iter);
      return PlistValue(std::move(dict));
    }
    default: return PlistValue();
  }
}

// Leading number of a text in the manner of the platform's string values.
double leadingNumber(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  // Reads as far as the text is a number: "12.5kg" gives 12.5. When nothing could be read, end
  // stays at start and the result is 0.
  const double value = std::strtod(start, &end);
  return end == start ? 0.0 : value;
}
}  // namespace

// ---- PlistDictionary

const PlistValue* PlistDictionary::find(const std::string& key) const {
  // A linear search in stored order. The pointer refers into entries_, so use it before adding or
  // removing keys.
  for (const auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

PlistValue* PlistDictionary::find(const std::string& key) {
  for (auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

void PlistDictionary::set(const std::string& key, PlistValue value) {
  // An existing key keeps its position and only its value changes; a new key goes to the end. This
  // also keeps keys unique.
  if (PlistValue* existing = find(key)) {
    *existing = std::move(value);
  } else {
    entries_.emplace_back(key, std::move(value));
  }
}

bool PlistDictionary::remove(const std::string& key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      // Returns at once, since the erase may invalidate the iterator and set() leaves no second
      // entry with the same key.
      return true;
    }
  }
  return false;
}

std::vector<std::string> PlistDictionary::keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& entry : entries_) keys.push_back(entry.first);
  return keys;
}

// Dictionaries are equal with the same pairs, whatever their order.
bool PlistDictionary::operator==(const PlistDictionary& other) const {
  // With equal sizes and unique keys, looking up each pair in one direction is enough: {a: 1, b:
  // 2} equals {b: 2, a: 1}.
  if (entries_.size() != other.entries_.size()) return false;
  for (const auto& [key, value] : entries_) {
    const PlistValue* theirs = other.find(key);
    if (!theirs || !(*theirs == value)) return false;
  }
  return true;
}

// ---- PlistValue

std::int64_t PlistValue::integerValue(std::int64_t fallback) const {
  // Each accessor gives a null pointer unless the value has that type, so the first match decides
  // the conversion.
  if (auto v = asInteger()) return *v;
  if (auto v = asReal()) {
    // NaN and infinity have no integer form; converting them would be undefined.
    if (!std::isfinite(*v)) return fallback;
    // The limit lies just inside the 64-bit range, so the cast is defined: 1e19 gives
    // 9200000000000000000. Fractions are cut toward zero, so -2.7 gives -2.
    return static_cast<std::int64_t>(std::clamp(*v, -9.2e18, 9.2e18));
  }
  if (auto v = asBool()) return *v ? 1 : 0;
  if (auto v = asString()) {
    const char* start = v->c_str();
    char* end = nullptr;
    const long long value = std::strtoll(start, &end, 10);
    // Text without a leading number gives 0, not the fallback. "12abc" gives 12, "3.9" gives 3,
    // and numbers too large stop at the 64-bit limit.
    return end == start ? 0 : value;
  }
  return fallback;
}

double PlistValue::doubleValue(double fallback) const {
  if (auto v = asReal()) return *v;
  // Integers beyond 2^53 may be rounded, as a double cannot hold them all.
  if (auto v = asInteger()) return static_cast<double>(*v);
  if (auto v = asBool()) return *v ? 1.0 : 0.0;
  if (auto v = asString()) return leadingNumber(*v);
  return fallback;
}

bool PlistValue::boolValue(bool fallback) const {
  if (auto v = asBool()) return *v;
  if (auto v = asInteger()) return *v != 0;
  if (auto v = asReal()) return *v != 0.0;
  if (auto v = asString()) {
    // Skips blanks and a sign, then Y, y, T, t or a non-zero digit (after
    // leading zeros) is true.
    std::size_t i = 0;
    while (i < v->size() && std::isspace(static_cast<unsigned char>((*v)[i]))) ++i;
    if (i < v->size() && ((*v)[i] == '+' || (*v)[i] == '-')) ++i;
    while (i < v->size() && (*v)[i] == '0') ++i;
    // Nothing is left after the sign and zeros: "", "+" and "000" are false, whatever the
    // fallback. " -007" goes on to the 7 and is true.
    if (i >= v->size()) return false;
    const char c = (*v)[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
  }
  return fallback;
}

std::string PlistValue::stringValue(const std::string& fallback) const {
  if (auto v = asString()) return *v;
  if (auto v = asInteger()) return std::to_string(*v);
  // Json writes the shortest text that reads back as the same double and keeps the decimal point,
  // so 3.0 gives "3.0".
  if (auto v = asReal()) return Json(*v).dump();
  if (auto v = asBool()) return *v ? "1" : "0";
  return fallback;
}

const PlistValue* PlistValue::find(const std::string& key) const {
  const PlistDictionary* dict = asDictionary();
  // A value of another type acts like a dictionary without the key, so callers need a single null
  // check.
  return dict ? dict->find(key) : nullptr;
}

Json PlistValue::toJson() const {
  switch (type()) {
    case Type::null: return nullptr;
    case Type::boolean: return *asBool();
    case Type::integer: return *asInteger();
    case Type::real: return *asReal();
    case Type::string: return *asString();
    // Written as seconds since 1970, not since 2001 as in the file. fromJson() cannot tell the
    // number from any other and makes it a real or an integer.
    case Type::date: return asDate()->timeIntervalSince1970();
    // Bytes become base64 text, which fromJson() keeps as a string.
    case Type::data: return Crypto::base64Encode(*asData());
    case Type::array: {
      Json array = Json::array();
      for (const PlistValue& item : *asArray()) array.push_back(item.toJson());
      return array;
    }
    case Type::dictionary: {
      Json object = Json::object();
      for (const auto& [key, item] : *asDictionary()) object[key] = item.toJson();
      return object;
    }
  }
  return nullptr;
}

PlistValue PlistValue::fromJson(const Json& json) {
  switch (json.type()) {
    case Json::value_t::boolean: return PlistValue(json.get<bool>());
    case Json::value_t::number_integer: return PlistValue(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      const auto value = json.get<std::uint64_t>();
      // A value above the signed 64-bit maximum would turn negative in the cast, so it becomes a
      // real and may lose its last digits: 18446744073709551615 becomes about 1.8446744e19.
      if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return PlistValue(static_cast<double>(value));
      }
      return PlistValue(static_cast<std::int64_t>(value));
    }
    case Json::value_t::number_float: return PlistValue(json.get<double>());
    case Json::value_t::string: return PlistValue(json.get<std::string>());
    case Json::value_t::binary: return PlistValue(Data(json.get_binary().begin(), json.get_binary().end()));
    case Json::value_t::array: {
      PlistArray array;
      for (const Json& item : json) array.push_back(fromJson(item));
      return PlistValue(std::move(array));
    }
    case Json::value_t::object: {
      PlistDictionary dict;
      for (const auto& [key, item] : json.items()) dict.set(key, fromJson(item));
      return PlistValue(std::move(dict));
    }
    // Json null ends up here and stays in the tree as a null value until toNode() drops it.
    default: return PlistValue();
  }
}

// ---- PropertyList

Result<PlistValue> PropertyList::parse(std::string_view bytes) {
  // libplist takes a 32-bit length, so a larger size would be cut off by the cast below and only
  // part of the input read.
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    return Error::make("plist", 1, "empty or oversized property list");
  }
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  if (!root) return Error::make("plist", 2, "not a property list");
  // Owns the nodes until the return value has been built from them.
  PlistHandle handle(root);
  return fromNode(root, 0);
}

Result<PlistValue> PropertyList::parse(const Data& bytes) {
  return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<PlistValue> PropertyList::readFile(const std::string& path) {
  auto contents = NSFileManager::defaultManager().contentsAtPath(path);
  if (!contents) return Error::make("io", 2, "cannot read " + path);
  return parse(*contents);
}

Result<Data> PropertyList::serialize(const PlistValue& value, PlistFormat format) {
  // Only a null at the top is an error; nulls further down are left out by toNode().
  if (value.isNull()) return Error::make("plist", 3, "a null has no property-list form");
  PlistHandle root(toNode(value));
  // Stays null when libplist produces no output, which is how failure is noticed below.
  char* bytes = nullptr;
  std::uint32_t length = 0;
  if (format == PlistFormat::binary) {
    plist_to_bin(root.get(), &bytes, &length);
  } else {
    plist_to_xml(root.get(), &bytes, &length);
  }
  if (!bytes) return Error::make("plist", 4, "property list could not be written");
  Data out(bytes, bytes + length);
  // libplist allocated the buffer, so it goes back through the release function of the same format
  // once the bytes are copied.
  if (format == PlistFormat::binary) plist_to_bin_free(bytes);
  else plist_to_xml_free(bytes);
  return out;
}

Status PropertyList::writeFile(const PlistValue& value, const std::string& path, PlistFormat format) {
  auto bytes = serialize(value, format);
  // Serializing finishes before the path is touched, so a value that cannot be written leaves an
  // existing file as it was.
  if (!bytes) return bytes.error();
  return NSFileManager::defaultManager().writeAtomically(path, *bytes);
}
