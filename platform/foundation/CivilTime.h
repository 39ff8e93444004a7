/*
 * Converts between calendar dates and day counts in constexpr integer arithmetic, using years that
 * start in March and repeat in 400-year eras of 146097 days. Floor division keeps the position
 * within an era non-negative for dates before the epoch too.
 */
#pragma once
// Proleptic Gregorian day arithmetic shared by the calendar and the date
// formatter (days counted from 1970-01-01).

#include <cstdint>

namespace civil {

// C++ division truncates toward zero, so one is subtracted when a remainder exists and the signs
// differ: floorDiv(-1, 400) is -1, not 0.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

constexpr std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // January and February count with the previous year, which puts the leap day last. For
  // 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, giving 584388 + 135080 - 719468
  // = 0.
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct YearMonthDay {
  std::int64_t year;
  int month;
  int day;
};

constexpr YearMonthDay civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

constexpr bool isLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table unchecked.
constexpr int daysInMonth(std::int64_t y, int m) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// 1 is Sunday ... 7 is Saturday.
constexpr int weekdayFromDays(std::int64_t z) { return static_cast<int>(((z % 7) + 7 + 4) % 7) + 1; }

}  // namespace civil
