#include "NSCalendar.h"

#include <cmath>

#include "CivilTime.h"

namespace {
// Seconds since 1970 of a wall-clock time, as if the zone were GMT.
double wallSeconds(std::int64_t year, int month, int day, int hour, int minute, int second) {
  std::int64_t y = year;
  std::int64_t m = month - 1;
  y += civil::floorDiv(m, 12);
  m -= civil::floorDiv(m, 12) * 12;
  const std::int64_t days = civil::daysFromCivil(y, static_cast<int>(m) + 1, 1) + (day - 1);
  return static_cast<double>(days * 86400 + std::int64_t(hour) * 3600 + std::int64_t(minute) * 60 + second);
}
}  // namespace

NSCalendar NSCalendar::currentCalendar() { return NSCalendar(); }
NSCalendar::NSCalendar() : zone_(NSTimeZone::defaultTimeZone()) {}
NSCalendar::NSCalendar(NSTimeZone zone) : zone_(zone) {}

NSDateComponents NSCalendar::components(const NSDate& date) const {
  NSDateComponents c;
  const double seconds = date.timeIntervalSince1970();
  if (!std::isfinite(seconds)) return c;
  const double whole = std::floor(seconds);
  const auto local = static_cast<std::int64_t>(whole) + zone_.secondsFromGMTForDate(date);
  const std::int64_t days = civil::floorDiv(local, 86400);
  const std::int64_t secondOfDay = local - days * 86400;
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

NSDate NSCalendar::dateFromComponents(const NSDateComponents& c) const {
  const double wall = wallSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second);
  // The zone's offset depends on the instant; two rounds settle it across a
  // daylight-saving change.
  double guess = wall - zone_.secondsFromGMTForDate(NSDate(wall));
  guess = wall - zone_.secondsFromGMTForDate(NSDate(guess));
  return NSDate(guess + c.fraction);
}

NSDate NSCalendar::dateByAddingDays(const NSDate& date, int days) const {
  NSDateComponents c = components(date);
  c.day += days;
  return dateFromComponents(c);
}

NSDate NSCalendar::dateByAddingMonths(const NSDate& date, int months) const {
  NSDateComponents c = components(date);
  const int monthIndex = c.year * 12 + (c.month - 1) + months;
  c.year = static_cast<int>(civil::floorDiv(monthIndex, 12));
  c.month = monthIndex - c.year * 12 + 1;
  const int last = civil::daysInMonth(c.year, c.month);
  if (c.day > last) c.day = last;
  return dateFromComponents(c);
}

NSDate NSCalendar::dateByAddingYears(const NSDate& date, int years) const { return dateByAddingMonths(date, years * 12); }

NSDate NSCalendar::startOfDay(const NSDate& date) const {
  NSDateComponents c = components(date);
  c.hour = c.minute = c.second = 0;
  c.fraction = 0.0;
  return dateFromComponents(c);
}

bool NSCalendar::isDateInSameDay(const NSDate& a, const NSDate& b) const {
  const auto ca = components(a), cb = components(b);
  return ca.year == cb.year && ca.month == cb.month && ca.day == cb.day;
}

NSDateComponents NSCalendar::componentsFromDate(const NSDate& from, const NSDate& to) const {
  NSDateComponents d;
  if (!std::isfinite(from.timeIntervalSince1970()) || !std::isfinite(to.timeIntervalSince1970())) return d;
  if (to < from) {
    d = componentsFromDate(to, from);
    d.year = -d.year;
    d.month = -d.month;
    d.day = -d.day;
    d.hour = -d.hour;
    d.minute = -d.minute;
    d.second = -d.second;
    d.fraction = -d.fraction;
    return d;
  }
  const NSDateComponents a = components(from), b = components(to);
  int months = (b.year * 12 + b.month) - (a.year * 12 + a.month);
  while (months > 0 && dateByAddingMonths(from, months) > to) --months;
  const NSDate afterMonths = dateByAddingMonths(from, months);
  d.year = months / 12;
  d.month = months % 12;

  int days = static_cast<int>(std::floor(to.timeIntervalSinceDate(afterMonths) / 86400.0));
  while (days > 0 && dateByAddingDays(afterMonths, days) > to) --days;
  while (dateByAddingDays(afterMonths, days + 1) <= to) ++days;
  d.day = days;

  const double rest = to.timeIntervalSinceDate(dateByAddingDays(afterMonths, days));
  const auto whole = static_cast<std::int64_t>(std::floor(rest));
  d.hour = static_cast<int>(whole / 3600);
  d.minute = static_cast<int>(whole % 3600 / 60);
  d.second = static_cast<int>(whole % 60);
  d.fraction = rest - static_cast<double>(whole);
  return d;
}

std::int64_t NSCalendar::daysFromDate(const NSDate& from, const NSDate& to) const {
  if (!std::isfinite(from.timeIntervalSince1970()) || !std::isfinite(to.timeIntervalSince1970())) return 0;
  if (to < from) return -daysFromDate(to, from);
  auto days = static_cast<std::int64_t>(std::floor(to.timeIntervalSinceDate(from) / 86400.0));
  while (days > 0 && dateByAddingDays(from, static_cast<int>(days)) > to) --days;
  while (dateByAddingDays(from, static_cast<int>(days + 1)) <= to) ++days;
  return days;
}

std::int64_t NSCalendar::calendarDaysFromDate(const NSDate& from, const NSDate& to) const {
  const auto a = components(from), b = components(to);
  return civil::daysFromCivil(b.year, b.month, b.day) - civil::daysFromCivil(a.year, a.month, a.day);
}
