#pragma once
// A (section, row) position in a table view or picker. A plain value:
// comparable, hashable and ordered by section, then row.

#include <compare>
#include <cstddef>
#include <functional>
#include <ostream>

struct NSIndexPath {
  long section = 0;
  long row = 0;

  static NSIndexPath indexPathForRow(long row, long section) { return NSIndexPath{section, row}; }

  long item() const { return row; }
  auto operator<=>(const NSIndexPath&) const = default;
  bool operator==(const NSIndexPath&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const NSIndexPath& path) {
  return out << "[" << path.section << ", " << path.row << "]";
}

template <>
struct std::hash<NSIndexPath> {
  std::size_t operator()(const NSIndexPath& p) const noexcept {
    return std::hash<long>()(p.section) * 1000003u ^ std::hash<long>()(p.row);
  }
};
