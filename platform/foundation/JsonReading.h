#pragma once
// Reading JSON text from outside (replies, stored files, pushes) with a
// bound on nesting. The JSON library builds and copies nested values
// recursively, so a few hundred kilobytes of brackets nested 100,000 deep
// would overflow the stack; text nested deeper than kMaxDepth reads as
// unusable, like text that is no JSON at all (a discarded value), without
// an exception.

#include <iterator>
#include <memory>
#include <string_view>

#include "foundation/Types.h"

namespace JsonReading {

inline constexpr int kMaxDepth = 512;

// Whether arrays and objects in `text` nest deeper than `limit` (brackets
// inside strings do not count).
bool nestsDeeperThan(std::string_view text, int limit);

// The value of `text`; a discarded value when it is no JSON or nests deeper
// than kMaxDepth.
Json parse(std::string_view text);

// The same for a contiguous range of bytes or characters.
template <class Iterator>
Json parse(Iterator begin, Iterator end) {
  const auto length = static_cast<std::size_t>(std::distance(begin, end));
  if (length == 0) return parse(std::string_view());
  return parse(std::string_view(reinterpret_cast<const char*>(std::to_address(begin)), length));
}

}  // namespace JsonReading
