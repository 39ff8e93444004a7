#pragma once
// NSRange: a location and length, counted in UTF-16 units as the platform
// counts string characters. CFRange is the same thing.

#include <cstddef>

struct NSRange {
  std::size_t location = 0;
  std::size_t length = 0;
  bool operator==(const NSRange&) const = default;
};
using CFRange = NSRange;

inline constexpr std::size_t NSNotFound = static_cast<std::size_t>(-1) >> 1;

inline NSRange NSMakeRange(std::size_t location, std::size_t length) { return {location, length}; }
inline NSRange CFRangeMake(std::size_t location, std::size_t length) { return {location, length}; }
inline std::size_t NSMaxRange(NSRange r) { return r.location + r.length; }
