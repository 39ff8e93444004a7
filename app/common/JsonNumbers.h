#pragma once
// Whole numbers read from outside JSON (push payloads, replies). A JSON
// number counts only when it is a whole number within the asked range: a
// fraction, a value out of range, NaN or infinity reads as missing, so no
// conversion can overflow.

#include <climits>
#include <optional>

#include "foundation/Types.h"

namespace JsonNumbers {

// The number as a whole number within [least, most]; anything that is not
// such a JSON number (text, booleans and null included) is missing.
std::optional<long long> wholeNumber(const Json& value, long long least = LLONG_MIN, long long most = LLONG_MAX);
// The same within the range of int.
std::optional<int> intNumber(const Json& value);

}  // namespace JsonNumbers
