/*
 * Converts stored values between attribute types and JSON, and puts them in order. asNumber gives
 * the numeric view that coerce, kindRank and compare build on, and one constant table serves type
 * names in both directions. Conversions that can fail return an empty optional, which differs from
 * an optional holding nil: the latter is a success.
 */
#include "store/StoreValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace StoreValues {
namespace {

struct TypeName {
  const char* name;
  AttributeType type;
};
constexpr TypeName kTypeNames[] = {
    {"string", AttributeType::String}, {"int16", AttributeType::Int16}, {"int32", AttributeType::Int32},
    {"int64", AttributeType::Int64},   {"bool", AttributeType::Bool},   {"double", AttributeType::Double},
    {"date", AttributeType::Date},     {"binary", AttributeType::Binary},
};

// Numeric view of integers, bools, doubles and dates.
std::optional<double> asNumber(const StoreValue& value) {
  if (auto i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
  if (auto d = std::get_if<double>(&value)) return *d;
  if (auto b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
  if (auto t = std::get_if<NSDate>(&value)) return t->timeIntervalSince1970();
  return std::nullopt;
}

// Integers are taken directly, as a detour through double would round large ones. Fractions are
// cut towards zero: 2.9 gives 2 and -2.9 gives -2.
std::optional<std::int64_t> asInteger(const StoreValue& value) {
  if (auto i = std::get_if<std::int64_t>(&value)) return *i;
  if (auto b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (auto n = asNumber(value)) {
    // NaN and the infinities have no integer form.
    if (!std::isfinite(*n)) return std::nullopt;
    return static_cast<std::int64_t>(*n);
  }
  return std::nullopt;
}

// Order of kinds when kinds differ, as SQLite orders storage classes.
int kindRank(const StoreValue& value) {
  if (isNil(value)) return 0;
  // Tests whether the optional is filled, not the number in it, so 0 and false rank as numbers
  // too.
  if (asNumber(value)) return 1;
  if (std::holds_alternative<std::string>(value)) return 2;
  return 3;
}

}  // namespace

// The match is exact, including case: "int16" is found, "Int16" is not.
std::optional<AttributeType> typeFromName(std::string_view name) {
  for (const auto& entry : kTypeNames)
    if (name == entry.name) return entry.type;
  return std::nullopt;
}

const char* typeName(AttributeType type) {
  for (const auto& entry : kTypeNames)
    if (entry.type == type) return entry.name;
  return "?";
}

bool isIntegerType(AttributeType type) {
  return type == AttributeType::Int16 || type == AttributeType::Int32 || type == AttributeType::Int64;
}

// Only integers are range-checked; any other kind passes, so check after coerce. 40000 coerces to
// Int16 without complaint but fails here, as the limit is 32767.
bool fitsType(const StoreValue& value, AttributeType type) {
  const auto* integer = std::get_if<std::int64_t>(&value);
  if (!integer) return true;
  if (type == AttributeType::Int16)
    return *integer >= std::numeric_limits<std::int16_t>::min() && *integer <= std::numeric_limits<std::int16_t>::max();
  if (type == AttributeType::Int32)
    return *integer >= std::numeric_limits<std::int32_t>::min() && *integer <= std::numeric_limits<std::int32_t>::max();
  return true;
}

// Nil is accepted for every type. Text is not parsed and numbers are not formatted: the string
// "12" does not coerce to Int64, nor 12 to String. Among the numeric types any kind converts, so
// 0.5 becomes true as a Bool.
std::optional<StoreValue> coerce(const StoreValue& value, AttributeType type) {
  if (isNil(value)) return StoreValue();
  switch (type) {
    case AttributeType::String:
      if (std::holds_alternative<std::string>(value)) return value;
      return std::nullopt;
    case AttributeType::Binary:
      if (std::holds_alternative<Data>(value)) return value;
      return std::nullopt;
    case AttributeType::Int16:
    case AttributeType::Int32:
    // The three widths share one path and the result stays 64 bits wide; fitsType tells whether it
    // suits the narrower types.
    case AttributeType::Int64: {
      auto integer = asInteger(value);
      if (!integer) return std::nullopt;
      return StoreValue(*integer);
    }
    case AttributeType::Bool: {
      auto number = asNumber(value);
      if (!number) return std::nullopt;
      return StoreValue(*number != 0.0);
    }
    case AttributeType::Double: {
      auto number = asNumber(value);
      if (!number) return std::nullopt;
      return StoreValue(*number);
    }
    case AttributeType::Date: {
      auto number = asNumber(value);
      if (!number) return std::nullopt;
      return StoreValue(NSDate(*number));
    }
  }
  return std::nullopt;
}

// JSON null is a success holding nil, while arrays and objects give an empty optional.
std::optional<StoreValue> fromJson(const Json& json) {
  if (json.is_null()) return StoreValue();
  if (json.is_boolean()) return StoreValue(json.get<bool>());
  if (json.is_number_integer()) return StoreValue(json.get<std::int64_t>());
  if (json.is_number_unsigned()) return StoreValue(static_cast<std::int64_t>(json.get<std::uint64_t>()));
  if (json.is_number_float()) return StoreValue(json.get<double>());
  if (json.is_string()) return StoreValue(json.get<std::string>());
  if (json.is_binary()) return StoreValue(Data(json.get_binary().begin(), json.get_binary().end()));
  return std::nullopt;
}

Json toJson(const StoreValue& value) {
  if (auto s = std::get_if<std::string>(&value)) return *s;
  if (auto i = std::get_if<std::int64_t>(&value)) return *i;
  if (auto d = std::get_if<double>(&value)) return *d;
  if (auto b = std::get_if<bool>(&value)) return *b;
  // A date becomes a plain number, so fromJson reads it back as a number and coerce with Date is
  // needed to restore it.
  if (auto t = std::get_if<NSDate>(&value)) return t->timeIntervalSince1970();
  if (auto data = std::get_if<Data>(&value)) return Json(*data);
  return nullptr;
}

// Answers -1, 0 or 1. Different kinds are decided by rank alone, so nil comes before every number
// and any number before any text.
int compare(const StoreValue& a, const StoreValue& b) {
  int rankA = kindRank(a), rankB = kindRank(b);
  if (rankA != rankB) return rankA < rankB ? -1 : 1;
  switch (rankA) {
    case 0:
      return 0;
    case 1: {
      // Integers compare exactly; mixed kinds through doubles.
      auto ia = std::get_if<std::int64_t>(&a), ib = std::get_if<std::int64_t>(&b);
      // As doubles, 9007199254740992 and 9007199254740993 would come out equal.
      if (ia && ib) return *ia < *ib ? -1 : (*ia > *ib ? 1 : 0);
      double na = *asNumber(a), nb = *asNumber(b);
      return na < nb ? -1 : (na > nb ? 1 : 0);
    }
    case 2: {
      // Compares bytes without regard to language, so "Z" comes before "a".
      int c = std::get<std::string>(a).compare(std::get<std::string>(b));
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: {
      const Data& da = std::get<Data>(a);
      const Data& db = std::get<Data>(b);
      std::size_t common = std::min(da.size(), db.size());
      // The shared length decides first, and then the shorter value comes first: {1, 2} is less
      // than {1, 2, 0}. memcmp is skipped at length zero because an empty container's pointer may
      // be null.
      int c = common ? std::memcmp(da.data(), db.data(), common) : 0;
      if (c != 0) return c < 0 ? -1 : 1;
      return da.size() < db.size() ? -1 : (da.size() > db.size() ? 1 : 0);
    }
  }
}

// Follows compare, so true, 1 and 1.0 are equal to each other, and so are two nils, unlike NULL =
// NULL in SQL.
bool equal(const StoreValue& a, const StoreValue& b) { return compare(a, b) == 0; }

}  // namespace StoreValues
