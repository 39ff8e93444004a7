#pragma once
// The Gregorian calendar in a time zone: the components of a date, dates from
// components, calendar arithmetic and component differences.
//
// The calendar covers the years kFirstYear...kLastYear. A date before or
// after them (infinities included) counts as the first or last second of that
// range, and its fields (in any zone) read as that second; a NaN date has all
// fields zero and no difference to any date. All arithmetic is done in 64
// bits and takes a bounded number of steps.

#include <cstdint>
#include <optional>

#include "NSDate.h"
#include "NSTimeZone.h"

// Calendar fields of a date, or a difference between two dates. In a
// difference every field is signed and weekday is unused.
struct NSDateComponents {
  int year = 0;
  int month = 0;    // 1...12
  int day = 0;      // 1...31
  int hour = 0;     // 0...23
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 1 is Sunday ... 7 is Saturday
  double fraction = 0.0;  // the part of the second below one, [0, 1)

  bool operator==(const NSDateComponents&) const = default;
};

class NSCalendar {
 public:
  // Within these years every whole second is exact in a double, and any
  // difference of two of them fits an int.
  static constexpr int kFirstYear = -99'999'999;
  static constexpr int kLastYear = 99'999'999;
  // The first and last second of the range, in seconds since 1970.
  static double earliestSeconds();
  static double latestSeconds();

  // The Gregorian calendar in the default time zone (NSTimeZone::defaultTimeZone()).
  static NSCalendar currentCalendar();
  NSCalendar();
  explicit NSCalendar(NSTimeZone zone);

  const NSTimeZone& timeZone() const { return zone_; }
  void setTimeZone(const NSTimeZone& zone) { zone_ = zone; }

  // All fields of the date in this calendar's zone.
  NSDateComponents components(const NSDate& date) const;
  // The date of the given year, month, day, hour, minute, second and
  // fraction (weekday ignored). Out-of-range fields roll over (month 13 is
  // January of the next year, day 0 the last day of the month before).
  NSDate dateFromComponents(const NSDateComponents& components) const;

  // The difference from `from` to `to` as whole years, months, days, hours,
  // minutes and seconds, greatest first: each field is the largest whole
  // count that does not pass `to`. Negative throughout when `to` is earlier.
  NSDateComponents componentsFromDate(const NSDate& from, const NSDate& to) const;
  // Whole days from `from` to `to` (the day field of a difference in days only).
  std::int64_t daysFromDate(const NSDate& from, const NSDate& to) const;
  // Days between the calendar days of the two dates (midnight to midnight):
  // 23:59 to 00:01 the next day is 1.
  std::int64_t calendarDaysFromDate(const NSDate& from, const NSDate& to) const;

  // Calendar arithmetic; the time of day stays. Adding a month to 31 January
  // gives the last day of February.
  NSDate dateByAddingDays(const NSDate& date, int days) const;
  NSDate dateByAddingMonths(const NSDate& date, int months) const;
  NSDate dateByAddingYears(const NSDate& date, int years) const;
  // Midnight that begins the date's day.
  NSDate startOfDay(const NSDate& date) const;
  bool isDateInSameDay(const NSDate& a, const NSDate& b) const;

 private:
  NSDate dateFromWall(std::int64_t year, std::int64_t month, std::int64_t day, const NSDateComponents& time) const;
  NSDate addingDays(const NSDate& date, std::int64_t days) const;
  NSDate addingMonths(const NSDate& date, std::int64_t months) const;
  // Whole days from `from` to a later `to`.
  std::int64_t wholeDaysBetween(const NSDate& from, const NSDate& to) const;

  NSTimeZone zone_;
};
