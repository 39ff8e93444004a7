/*
 * Looks up values in a JSON object by key or dotted path and turns them into scalars, strings,
 * containers or Unix times, falling back to the caller's default. The scalar getters first get a
 * pointer from valueForKey or valueForKeyPath, where nullptr stands for a missing key, JSON null
 * or a receiver that is no object. They then pass the value to a converter, which gives nullopt
 * for kinds it can't convert. String values go on to scanners that read a leading prefix and
 * ignore what follows. No state is kept between calls.
 */
#include "QuoralSDK/Additions/NSDictionary+Additions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "foundation/TextEncoding.h"

namespace NSDictionaryAdditions {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Casting a NaN or a double outside T's range to an integer is undefined, so both are settled
// before the cast: NaN becomes 0 and the rest take the nearest limit.
template <typename T>
T clampToRange(double value) {
  if (std::isnan(value)) return 0;
  // The int64 maximum has no exact double and rounds up to 2^63, which no longer fits. With >
  // instead of >=, a value of exactly 2^63 would reach the cast.
  if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return static_cast<T>(value);  // truncates toward zero
}

std::string numberText(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  // Unsigned is tested first because is_number_integer is true for unsigned values too, and one
  // above the int64 maximum would come out negative.
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  double real = value.get<double>();
  // Whole reals lose their fraction, so 3.0 gives "3" where dump would give "3.0". Below 1e15 a
  // double holds whole numbers exactly and the cast fits.
  if (std::isfinite(real) && real == std::trunc(real) && std::fabs(real) < 1e15) {
    return std::to_string(static_cast<std::int64_t>(real));
  }
  return value.dump();  // shortest text that reads back the same
}

// Seconds of a broken-down time whose fields are in the zone `offset`
// seconds east of GMT.
std::int64_t secondsFromFields(std::tm fields, long offset) {
  // timegm reads the fields as GMT, so the zone is taken off afterwards: 09:05:03 at +0800 less
  // 28800 seconds is 01:05:03 GMT. The offset is a separate argument because timegm may rewrite
  // the fields it is given, tm_gmtoff among them.
  return static_cast<std::int64_t>(timegm(&fields)) - offset;
}

}  // namespace

std::int64_t longLongFromString(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number so the smallest value fits.
  std::int64_t value = 0;
  const std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
  bool overflow = false;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    int digit = text[i] - '0';
    if (overflow) continue;
    // Tests whether value * 10 - digit would pass the minimum, without computing it. Division
    // rounds toward zero, which gives the exact bound: at -922337203685477580 a digit 8 still fits
    // and lands on the minimum, while a 9 moves the bound to -922337203685477579 and overflows.
    if (value < (minimum + digit) / 10) {
      overflow = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (overflow) return negative ? minimum : std::numeric_limits<std::int64_t>::max();
  if (negative) return value;
  // The minimum has no positive counterpart, so "9223372036854775808" gives the maximum instead of
  // being negated.
  return value == minimum ? std::numeric_limits<std::int64_t>::max() : -value;
}

int intFromString(std::string_view text) {
  std::int64_t wide = longLongFromString(text);
  // Clamped rather than cut to 32 bits, so "3000000000" gives 2147483647.
  if (wide > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (wide < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(wide);
}

// Marks out the numeric prefix by hand before strtod sees it, because strtod also takes "inf",
// "nan" and hexadecimal. "0x10" therefore gives 0 here, not 16.
double doubleFromString(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  // A sign or a point alone is no number, while "5." and ".5" have a digit and go on.
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t mark = i++;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i < text.size() && isDigit(text[i])) {
      while (i < text.size() && isDigit(text[i])) ++i;
    } else {
      i = mark;  // an "e" without digits is not part of the number
    }
  }
  // strtod needs a terminated string, which a string_view doesn't promise.
  std::string number(text.substr(start, i - start));
  return std::strtod(number.c_str(), nullptr);
}

// The first character after blanks, one sign and any zeros decides alone: "-0042" stops at the 4
// and is true, "000" runs out and is false, "no" is false.
bool boolFromString(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::optional<std::int64_t> toLongLong(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_unsigned()) {
    auto raw = value.get<std::uint64_t>();
    // Held at the int64 maximum, since a plain cast would turn larger values negative.
    return raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(raw);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return clampToRange<std::int64_t>(value.get<double>());
  if (value.is_string()) return longLongFromString(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<int> toInt(const Json& value) {
  // Reals are clamped straight to int, other kinds after toLongLong; 1e10 and "10000000000" both
  // end as 2147483647.
  if (value.is_number_float()) return clampToRange<int>(value.get<double>());
  auto wide = toLongLong(value);
  if (!wide) return std::nullopt;
  if (*wide > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (*wide < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(*wide);
}

std::optional<double> toDouble(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return doubleFromString(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<bool> toBool(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // Compared as a real, since a detour through an integer would make 0.5 false.
  if (value.is_number_float()) return value.get<double>() != 0.0;
  if (value.is_number()) return value.get<std::int64_t>() != 0;
  if (value.is_string()) return boolFromString(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<std::string> toText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number() || value.is_boolean()) return numberText(value);
  return std::nullopt;
}

const Json* valueForKey(const Json& dict, std::string_view key) {
  if (!dict.is_object()) return nullptr;
  auto found = dict.find(key);
  // An explicit null counts as absent here, so the getters built on this lookup need no null check
  // of their own.
  if (found == dict.end() || found->is_null()) return nullptr;
  return &*found;
}

Json valueForKey(const Json& dict, std::string_view key, const Json& defaultValue) {
  const Json* value = valueForKey(dict, key);
  return value ? *value : defaultValue;
}

// Takes one step per turn: for "result.code" the dot is at 6, so "result" is looked up, seven
// characters are dropped, and "code" is the last step. A step that lands on something other than
// an object ends the walk with nullptr. A key that itself contains a dot can't be reached this
// way.
const Json* valueForKeyPath(const Json& dict, std::string_view keyPath) {
  const Json* current = &dict;
  while (true) {
    std::size_t dot = keyPath.find('.');
    current = valueForKey(*current, keyPath.substr(0, dot));
    if (!current || dot == std::string_view::npos) return current;
    keyPath.remove_prefix(dot + 1);
  }
}

Json valueForKeyPath(const Json& dict, std::string_view keyPath, const Json& defaultValue) {
  const Json* value = valueForKeyPath(dict, keyPath);
  return value ? *value : defaultValue;
}

namespace {
template <typename T, typename Convert>
T scalar(const Json* value, T defaultValue, Convert convert) {
  if (!value) return defaultValue;
  auto converted = convert(*value);
  return converted ? static_cast<T>(*converted) : defaultValue;
}
}  // namespace

int intValueForKey(const Json& dict, std::string_view key, int defaultValue) {
  return scalar(valueForKey(dict, key), defaultValue, toInt);
}
bool boolValueForKey(const Json& dict, std::string_view key, bool defaultValue) {
  return scalar(valueForKey(dict, key), defaultValue, toBool);
}
float floatValueForKey(const Json& dict, std::string_view key, float defaultValue) {
  return scalar(valueForKey(dict, key), defaultValue, toDouble);
}
double doubleValueForKey(const Json& dict, std::string_view key, double defaultValue) {
  return scalar(valueForKey(dict, key), defaultValue, toDouble);
}
std::int64_t longLongValueForKey(const Json& dict, std::string_view key, std::int64_t defaultValue) {
  return scalar(valueForKey(dict, key), defaultValue, toLongLong);
}
std::string stringValueForKey(const Json& dict, std::string_view key, const std::string& defaultValue) {
  // An array or object also ends as nullopt in the overload called here, so it gives the default
  // just as a missing key does.
  return stringValueForKey(dict, key).value_or(defaultValue);
}
std::optional<std::string> stringValueForKey(const Json& dict, std::string_view key) {
  const Json* value = valueForKey(dict, key);
  return value ? toText(*value) : std::nullopt;
}

int intValueForKeyPath(const Json& dict, std::string_view keyPath, int defaultValue) {
  return scalar(valueForKeyPath(dict, keyPath), defaultValue, toInt);
}
bool boolValueForKeyPath(const Json& dict, std::string_view keyPath, bool defaultValue) {
  return scalar(valueForKeyPath(dict, keyPath), defaultValue, toBool);
}
float floatValueForKeyPath(const Json& dict, std::string_view keyPath, float defaultValue) {
  return scalar(valueForKeyPath(dict, keyPath), defaultValue, toDouble);
}
std::int64_t longLongValueForKeyPath(const Json& dict, std::string_view keyPath, std::int64_t defaultValue) {
  return scalar(valueForKeyPath(dict, keyPath), defaultValue, toLongLong);
}
std::string stringValueForKeyPath(const Json& dict, std::string_view keyPath, const std::string& defaultValue) {
  return stringValueForKeyPath(dict, keyPath).value_or(defaultValue);
}
std::optional<std::string> stringValueForKeyPath(const Json& dict, std::string_view keyPath) {
  const Json* value = valueForKeyPath(dict, keyPath);
  return value ? toText(*value) : std::nullopt;
}

const Json* arrayValueForKey(const Json& dict, std::string_view key) {
  const Json* value = valueForKey(dict, key);
  // A value of another kind looks the same to the caller as a missing one.
  return value && value->is_array() ? value : nullptr;
}
const Json* dictionaryValueForKey(const Json& dict, std::string_view key) {
  const Json* value = valueForKey(dict, key);
  return value && value->is_object() ? value : nullptr;
}
Json arrayObjectForKey(const Json& dict, std::string_view key, const Json& defaultValue) {
  const Json* value = arrayValueForKey(dict, key);
  return value ? *value : defaultValue;
}
Json dictionaryObjectForKey(const Json& dict, std::string_view key, const Json& defaultValue) {
  const Json* value = dictionaryValueForKey(dict, key);
  return value ? *value : defaultValue;
}

std::optional<std::int64_t> parseDateText(const std::string& text) {
  // "%a %b %d %H:%M:%S %z %Y" (the microblog form), then RFC 822.
  for (const char* pattern : {"%a %b %d %H:%M:%S %z %Y", "%a, %d %b %Y %H:%M:%S %z"}) {
    // Fresh zeroed fields for each pattern, so that nothing a failed first attempt filled in leaks
    // into the second.
    std::tm fields{};
    const char* end = strptime(text.c_str(), pattern, &fields);
    // The whole text has to match; anything left after the pattern, even a space, rejects the
    // form.
    if (end && *end == '\0') return secondsFromFields(fields, fields.tm_gmtoff);
  }
  return std::nullopt;
}

std::int64_t timeValueForKey(const Json& dict, std::string_view key, std::int64_t defaultValue) {
  const Json* value = valueForKey(dict, key);
  if (!value) return defaultValue;
  if (value->is_number_integer()) {
    // The dereference relies on toLongLong giving a value for each kind of number.
    auto number = *toLongLong(*value);
    // Present-day seconds fit in 32 bits, so a larger magnitude is taken as milliseconds:
    // 1367888703 stays as it is and 1367888703000 is divided down to the same time.
    bool milliseconds = number > std::numeric_limits<std::int32_t>::max() ||
                        number < std::numeric_limits<std::int32_t>::min();
    return milliseconds ? number / 1000 : number;
  }
  // Only reals get here, and they count as seconds whatever their size.
  if (value->is_number()) return *toLongLong(*value);
  if (!value->is_string()) return defaultValue;
  const auto& text = value->get_ref<const std::string&>();
  // The lengths count characters (UTF-16 units), not bytes.
  auto length = TextEncoding::utf16Length(text);
  // Length alone picks the unit, before the date forms are tried, so "1367888703000" gives
  // 1367888703.
  if (length == 13) return longLongFromString(text) / 1000;
  if (length == 10) return longLongFromString(text);
  return parseDateText(text).value_or(defaultValue);
}

std::int64_t timeValueForKeyPath(const Json& dict, std::string_view keyPath, std::int64_t defaultValue) {
  const Json* value = valueForKeyPath(dict, keyPath);
  if (!value) return defaultValue;
  auto text = toText(*value);
  if (!text) return defaultValue;
  // A plain number such as 1367888703 matches neither date form as text and gives the default,
  // unlike in timeValueForKey.
  return parseDateText(*text).value_or(defaultValue);
}

}  // namespace NSDictionaryAdditions
