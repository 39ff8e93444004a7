/*
 * Reads a JSON number as an integer only when it is whole and within the limits; anything else
 * gives no value, never a rounded or clamped one.
 */
#include "common/JsonNumbers.h"

#include <cmath>

namespace JsonNumbers {

std::optional<long long> wholeNumber(const Json& value, long long least, long long most) {
  // Tested first because unsigned values also pass is_number_integer, and one above 2^63 - 1 would
  // turn negative there.
  if (value.is_number_unsigned()) {
    const auto number = value.get<unsigned long long>();
    // A negative limit must be caught before the cast: -1 would become 2^64 - 1 and admit
    // everything.
    if (most < 0 || number > static_cast<unsigned long long>(most)) return std::nullopt;
    const auto whole = static_cast<long long>(number);
    if (whole < least) return std::nullopt;
    return whole;
  }
  if (value.is_number_integer()) {
    const auto number = value.get<long long>();
    if (number < least || number > most) return std::nullopt;
    return number;
  }
  if (!value.is_number_float()) return std::nullopt;
  const double number = value.get<double>();
  // -2^63 is a long long, 2^63 is not: the range is checked before converting.
  if (!std::isfinite(number) || number != std::trunc(number) || number < -0x1p63 || number >= 0x1p63)
    return std::nullopt;
  // Whole floats are accepted: 3.0 gives 3, while 3.5 was turned away above.
  const auto whole = static_cast<long long>(number);
  if (whole < least || whole > most) return std::nullopt;
  return whole;
}

std::optional<int> intNumber(const Json& value) {
  if (auto whole = wholeNumber(value, INT_MIN, INT_MAX)) return static_cast<int>(*whole);
  return std::nullopt;
}

}  // namespace JsonNumbers
