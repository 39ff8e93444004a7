#pragma once
// Typed getters with explicit defaults on JSON dictionaries (server replies,
// push payloads, URL-scheme parameters).
//
// A value is absent when its key (or a step of its key path) is missing or
// holds JSON null; absent values give the default. A receiver that is not a
// dictionary answers every getter with its default. Present values convert
// leniently, in the manner of the platform's number and string values:
//
//   target   from a number             from a string
//   int      truncated (clamped)       leading blanks, sign, digits: "12abc" is 12, "abc" is 0
//   int64    truncated (clamped)       the same in 64 bits
//   float    the number                leading decimal number with exponent, else 0
//   bool     non-zero                  after blanks, sign and zeros: Y, y, T, t or 1-9 is true
//   string   decimal text (bools 1/0)  the string itself
//
// Arrays and dictionaries asked for as scalars or strings give the default.
// Key paths are dot-separated ("result.code") and walk nested dictionaries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Types.h"

namespace NSDictionaryAdditions {

// The raw value, nullptr when absent (missing, null, or not a dictionary).
// The pointer lives as long as `dict` is unchanged.
const Json* valueForKey(const Json& dict, std::string_view key);
const Json* valueForKey(const Json&& dict, std::string_view key) = delete;
Json valueForKey(const Json& dict, std::string_view key, const Json& defaultValue);
const Json* valueForKeyPath(const Json& dict, std::string_view keyPath);
const Json* valueForKeyPath(const Json&& dict, std::string_view keyPath) = delete;
Json valueForKeyPath(const Json& dict, std::string_view keyPath, const Json& defaultValue);

int intValueForKey(const Json& dict, std::string_view key, int defaultValue = 0);
bool boolValueForKey(const Json& dict, std::string_view key, bool defaultValue = false);
float floatValueForKey(const Json& dict, std::string_view key, float defaultValue = 0.0f);
double doubleValueForKey(const Json& dict, std::string_view key, double defaultValue = 0.0);
std::int64_t longLongValueForKey(const Json& dict, std::string_view key, std::int64_t defaultValue = 0);
std::string stringValueForKey(const Json& dict, std::string_view key, const std::string& defaultValue);
// Nullopt when absent (or an array or dictionary).
std::optional<std::string> stringValueForKey(const Json& dict, std::string_view key);

int intValueForKeyPath(const Json& dict, std::string_view keyPath, int defaultValue = 0);
bool boolValueForKeyPath(const Json& dict, std::string_view keyPath, bool defaultValue = false);
float floatValueForKeyPath(const Json& dict, std::string_view keyPath, float defaultValue = 0.0f);
std::int64_t longLongValueForKeyPath(const Json& dict, std::string_view keyPath, std::int64_t defaultValue = 0);
// A string at the path as it is; a number as its decimal text.
std::string stringValueForKeyPath(const Json& dict, std::string_view keyPath, const std::string& defaultValue);
std::optional<std::string> stringValueForKeyPath(const Json& dict, std::string_view keyPath);

// The value only when it is an array (respectively a dictionary); nullptr otherwise.
const Json* arrayValueForKey(const Json& dict, std::string_view key);
const Json* arrayValueForKey(const Json&& dict, std::string_view key) = delete;
const Json* dictionaryValueForKey(const Json& dict, std::string_view key);
const Json* dictionaryValueForKey(const Json&& dict, std::string_view key) = delete;
// The same as copies, with a default for every other case.
Json arrayObjectForKey(const Json& dict, std::string_view key, const Json& defaultValue = Json::array());
Json dictionaryObjectForKey(const Json& dict, std::string_view key, const Json& defaultValue = Json::object());

// Seconds since 1970. Integers beyond the 32-bit range are milliseconds;
// 13-character texts are milliseconds, 10-character texts seconds; other
// texts are parsed as "Tue May 07 09:05:03 +0800 2013" or the RFC 822 form
// "Tue, 07 May 2013 09:05:03 +0800". Anything else gives the default.
std::int64_t timeValueForKey(const Json& dict, std::string_view key, std::int64_t defaultValue = 0);
// Parses only date texts (the two forms above); a non-text value is taken as its text.
std::int64_t timeValueForKeyPath(const Json& dict, std::string_view keyPath, std::int64_t defaultValue = 0);

// The conversions themselves, for values already in hand (also used by the
// settings store). Arrays, dictionaries and null give nullopt.
std::optional<std::int64_t> toLongLong(const Json& value);
std::optional<int> toInt(const Json& value);
std::optional<double> toDouble(const Json& value);
std::optional<bool> toBool(const Json& value);
std::optional<std::string> toText(const Json& value);

// The string conversions on their own.
std::int64_t longLongFromString(std::string_view text);
int intFromString(std::string_view text);
double doubleFromString(std::string_view text);
bool boolFromString(std::string_view text);
// Parses the two date forms above; nullopt when neither matches.
std::optional<std::int64_t> parseDateText(const std::string& text);

}  // namespace NSDictionaryAdditions
