#pragma once
// One attribute value of a managed object, as held in memory and bound to
// SQL. std::monostate is nil (no value), which is distinct from an empty
// string or empty data.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/NSDate.h"
#include "foundation/Types.h"

enum class AttributeType { String, Int16, Int32, Int64, Bool, Double, Date, Binary };

using StoreValue = std::variant<std::monostate, std::string, std::int64_t, double, bool, NSDate, Data>;

namespace StoreValues {

inline bool isNil(const StoreValue& value) { return std::holds_alternative<std::monostate>(value); }

// "string", "int16", ... and back; nullopt for an unknown name.
std::optional<AttributeType> typeFromName(std::string_view name);
const char* typeName(AttributeType type);
bool isIntegerType(AttributeType type);

// Converts `value` to the attribute's type: numbers between the numeric types
// (integers kept whole: a value too wide for its attribute is refused when
// saved, never narrowed), a number
// as seconds since 1970 for dates. Nil stays nil. nullopt when the kinds do
// not mix (text for a number, a number for text, data for anything else).
std::optional<StoreValue> coerce(const StoreValue& value, AttributeType type);
// False when an integer lies outside the attribute's width (int16, int32).
bool fitsType(const StoreValue& value, AttributeType type);

// The value from JSON: null is nil; arrays and objects give nullopt.
std::optional<StoreValue> fromJson(const Json& json);
// JSON for a value: nil is null, dates are seconds since 1970, data is an
// array of byte values.
Json toJson(const StoreValue& value);

// Three-way comparison for sorting and predicates; nil sorts before every
// value. Numbers (integers, bools, doubles, dates) compare numerically,
// text and data bytewise (as SQLite's BINARY collation does).
int compare(const StoreValue& a, const StoreValue& b);
// Equality as predicates see it: nil equals only nil.
bool equal(const StoreValue& a, const StoreValue& b);

}  // namespace StoreValues
