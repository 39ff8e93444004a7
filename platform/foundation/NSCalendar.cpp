/*
 * Converts between instants and the wall-clock fields of one time zone, and does date arithmetic
 * on those fields. To add days or months, components() splits the date, the fields are changed,
 * and dateFromWall() turns them back into an instant, looking up the zone's offset anew. This
 * keeps the time of day over a daylight-saving change, which adding multiples of 86400 seconds
 * would not. Differences in whole days or months start from an estimate that is corrected against
 * the adding methods. The adding methods hand a NaN date back as it is.
 */
#include "NSCalendar.h"

#include <cmath>

#include "CivilTime.h"

namespace {
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kEarliestSecond = civil::daysFromCivil(NSCalendar::kFirstYear, 1, 1) * kSecondsPerDay;
constexpr std::int64_t kLatestSecond = (civil::daysFromCivil(NSCalendar::kLastYear, 12, 31) + 1) * kSecondsPerDay - 1;
static_assert(kLatestSecond < (std::int64_t(1) << 53) && -kEarliestSecond < (std::int64_t(1) << 53),
              "every second of the calendar's range is exact in a double");

// The date moved into the calendar's range (NaN stays NaN).
double clampedSeconds(double seconds) {
  if (std::isnan(seconds)) return seconds;
  if (seconds < static_cast<double>(kEarliestSecond)) return static_cast<double>(kEarliestSecond);
  if (seconds > static_cast<double>(kLatestSecond)) return static_cast<double>(kLatestSecond);
  return seconds;
}

// Seconds since 1970 of a wall-clock time, as if the zone were GMT. Every
// field may lie out of its range and rolls over; with int fields the sum
// stays far inside 64 bits.
std::int64_t calendarWallSeconds(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                                 std::int64_t minute, std::int64_t second) {
  std::int64_t y = year;
  std::int64_t m = month - 1;
  // The year takes the carry before `m` is reduced. Month 14 of 2023 gives m = 13, so the year
  // becomes 2024 and m becomes 1, February; month 0 gives m = -1, December of the year before.
  y += civil::floorDiv(m, 12);
  m -= civil::floorDiv(m, 12) * 12;
  const std::int64_t days = civil::daysFromCivil(y, static_cast<int>(m) + 1, 1) + (day - 1);
  return days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

NSDateComponents negated(NSDateComponents d) {
  d.year = -d.year;
  d.month = -d.month;
  d.day = -d.day;
  d.hour = -d.hour;
  d.minute = -d.minute;
  d.second = -d.second;
  d.fraction = -d.fraction;
  return d;
}
}  // namespace

double NSCalendar::earliestSeconds() { return static_cast<double>(kEarliestSecond); }
double NSCalendar::latestSeconds() { return static_cast<double>(kLatestSecond); }

NSCalendar NSCalendar::currentCalendar() { return NSCalendar(); }
NSCalendar::NSCalendar() : zone_(NSTimeZone::defaultTimeZone()) {}
NSCalendar::NSCalendar(NSTimeZone zone) : zone_(zone) {}

NSDateComponents NSCalendar::components(const NSDate& date) const {
  NSDateComponents c;
  const double given = date.timeIntervalSince1970();
  if (std::isnan(given)) return c;
  const double seconds = clampedSeconds(given);
  // Rounding down, not towards zero, keeps the fraction from 0 up to 1 for dates before 1970 too:
  // -0.25 splits into -1 and 0.75.
  const double whole = std::floor(seconds);
  // The wall clock stays in the range too, and a date past either end reads
  // as that end's second in every zone.
  std::int64_t local = static_cast<std::int64_t>(whole) + zone_.secondsFromGMTForDate(NSDate(whole));
  if (local < kEarliestSecond || given < static_cast<double>(kEarliestSecond)) local = kEarliestSecond;
  if (local > kLatestSecond || given > static_cast<double>(kLatestSecond)) local = kLatestSecond;
  const std::int64_t days = civil::floorDiv(local, kSecondsPerDay);
  const std::int64_t secondOfDay = local - days * kSecondsPerDay;
  const auto ymd = civil::civilFromDays(days);
  c.year = static_cast<int>(ymd.year);
  c.month = ymd.month;
  c.day = ymd.day;
  c.hour = static_cast<int>(secondOfDay / 3600);
  c.minute = static_cast<int>(secondOfDay % 3600 / 60);
  c.second = static_cast<int>(secondOfDay % 60);
  c.weekday = civil::weekdayFromDays(days);
  c.fraction = seconds - whole;
  return c;
}

NSDate NSCalendar::dateFromWall(std::int64_t year, std::int64_t month, std::int64_t day,
                                const NSDateComponents& c) const {
  const auto wall = static_cast<double>(calendarWallSeconds(year, month, day, c.hour, c.minute, c.second));
  // The zone's offset depends on the instant; two rounds settle it across a
  // daylight-saving change.
  double guess = wall - zone_.secondsFromGMTForDate(NSDate(wall));
  // Starts from `wall` again, with the offset at the first guess. In a zone going from GMT-5 to
  // GMT-4 at 07:00 GMT, 03:30 that day is first read with GMT-5, giving 08:30 GMT; the offset
  // there is GMT-4, so this round gives 07:30 GMT.
  guess = wall - zone_.secondsFromGMTForDate(NSDate(guess));
  return NSDate(guess + c.fraction);
}

NSDate NSCalendar::dateFromComponents(const NSDateComponents& c) const {
  return dateFromWall(c.year, c.month, c.day, c);
}

NSDate NSCalendar::addingDays(const NSDate& date, std::int64_t days) const {
  const NSDateComponents c = components(date);
  if (std::isnan(date.timeIntervalSince1970())) return date;
  return dateFromWall(c.year, c.month, std::int64_t(c.day) + days, c);
}

NSDate NSCalendar::addingMonths(const NSDate& date, std::int64_t months) const {
  const NSDateComponents c = components(date);
  if (std::isnan(date.timeIntervalSince1970())) return date;
  const std::int64_t monthIndex = std::int64_t(c.year) * 12 + (c.month - 1) + months;
  const std::int64_t year = civil::floorDiv(monthIndex, 12);
  const int month = static_cast<int>(monthIndex - year * 12 + 1);
  // 31 January 2024 plus one month is month index 24289, so year 2024 and month 2; the day is cut
  // from 31 to 29 instead of rolling over into March.
  const int last = civil::daysInMonth(year, month);
  return dateFromWall(year, month, c.day > last ? last : c.day, c);
}

NSDate NSCalendar::dateByAddingDays(const NSDate& date, int days) const { return addingDays(date, days); }
NSDate NSCalendar::dateByAddingMonths(const NSDate& date, int months) const { return addingMonths(date, months); }
NSDate NSCalendar::dateByAddingYears(const NSDate& date, int years) const {
  // Going through months cuts 29 February 2024 plus one year to 28 February 2025.
  return addingMonths(date, std::int64_t(years) * 12);
}

NSDate NSCalendar::startOfDay(const NSDate& date) const {
  NSDateComponents c = components(date);
  if (std::isnan(date.timeIntervalSince1970())) return date;
  c.hour = c.minute = c.second = 0;
  c.fraction = 0.0;
  return dateFromComponents(c);
}

bool NSCalendar::isDateInSameDay(const NSDate& a, const NSDate& b) const {
  const auto ca = components(a), cb = components(b);
  return ca.year == cb.year && ca.month == cb.month && ca.day == cb.day;
}

std::int64_t NSCalendar::wholeDaysBetween(const NSDate& from, const NSDate& to) const {
  // The elapsed time gives the count to within a daylight-saving shift; at
  // most two steps either way settle it.
  auto days = static_cast<std::int64_t>(std::floor(to.timeIntervalSinceDate(from) / 86400.0));
  // Callers pass `from` no later than `to`. Noon to noon over a night when clocks go forward an
  // hour is 23 hours, so the estimate is 0 and the second loop raises it to 1. When they go back,
  // noon to 11:00 is 24 hours, and this loop lowers 1 to 0.
  for (int step = 0; step < 2 && days > 0 && addingDays(from, days) > to; ++step) --days;
  for (int step = 0; step < 2 && addingDays(from, days + 1) <= to; ++step) ++days;
  return days;
}

NSDateComponents NSCalendar::componentsFromDate(const NSDate& from, const NSDate& to) const {
  NSDateComponents d;
  // An infinite date becomes the nearer end of the range, so the casts below work on finite
  // numbers.
  const NSDate a(clampedSeconds(from.timeIntervalSince1970())), b(clampedSeconds(to.timeIntervalSince1970()));
  if (std::isnan(a.timeIntervalSince1970()) || std::isnan(b.timeIntervalSince1970())) return d;
  if (b < a) return negated(componentsFromDate(b, a));

  const NSDateComponents ca = components(a), cb = components(b);
  std::int64_t months = (std::int64_t(cb.year) - ca.year) * 12 + (cb.month - ca.month);
  if (months < 0) months = 0;  // a wall clock set back across a month's end
  // The fields' month count passes `to` by one at most, when the day or
  // time of day of `from` is later in its month than that of `to`.
  for (int step = 0; step < 2 && months > 0 && addingMonths(a, months) > b; ++step) --months;
  // 31 January to 1 March 2024 starts at 2 months, but that leads to 31 March, so 1 is left; from
  // 29 February one day remains. Each try counts from `a`, so a day cut in a short month is not
  // carried on.
  const NSDate afterMonths = addingMonths(a, months);
  d.year = static_cast<int>(months / 12);
  d.month = static_cast<int>(months % 12);

  const std::int64_t days = wholeDaysBetween(afterMonths, b);
  d.day = static_cast<int>(days);

  // What is left is elapsed time, so `hour` can reach 24 on a 25-hour day.
  const double rest = b.timeIntervalSinceDate(addingDays(afterMonths, days));
  const auto whole = static_cast<std::int64_t>(std::floor(rest));
  d.hour = static_cast<int>(whole / 3600);
  d.minute = static_cast<int>(whole % 3600 / 60);
  d.second = static_cast<int>(whole % 60);
  d.fraction = rest - static_cast<double>(whole);
  return d;
}

std::int64_t NSCalendar::daysFromDate(const NSDate& from, const NSDate& to) const {
  const NSDate a(clampedSeconds(from.timeIntervalSince1970())), b(clampedSeconds(to.timeIntervalSince1970()));
  if (std::isnan(a.timeIntervalSince1970()) || std::isnan(b.timeIntervalSince1970())) return 0;
  if (b < a) return -daysFromDate(b, a);
  return wholeDaysBetween(a, b);
}

// Counts changes of date, not full days: 23:00 to 01:00 the next day is 1 here and 0 in
// daysFromDate().
std::int64_t NSCalendar::calendarDaysFromDate(const NSDate& from, const NSDate& to) const {
  if (std::isnan(from.timeIntervalSince1970()) || std::isnan(to.timeIntervalSince1970())) return 0;
  const auto a = components(from), b = components(to);
  return civil::daysFromCivil(b.year, b.month, b.day) - civil::daysFromCivil(a.year, a.month, a.day);
}
