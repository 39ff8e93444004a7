/*
 * Formats and parses dates and does calendar arithmetic on them, with the current calendar or a
 * formatter made for the call. Formatting ends in stringWithFormat and parsing in the two-argument
 * dateFromString; the shorter overloads supply dbFormatString as the pattern. The week and month
 * functions build on the day steps and getters, so a change to weekday or dateAfterDay reaches
 * them too. The relative texts read the clock on each call, so one date can give different texts
 * over time.
 */
#include "QuoralSDK/Additions/NSDate+Additions.h"

#include <cmath>
#include <cstdio>

#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"

namespace NSDateAdditions {
namespace {

NSCalendar calendar() { return NSCalendar::currentCalendar(); }
NSDateComponents parts(const NSDate& date) { return calendar().components(date); }

}  // namespace

std::string stringLikeDravoFormat(const NSDate& date) {
  const auto difference = calendar().componentsFromDate(date, NSDate::date());
  // Less than a day ahead is a clock that runs fast and reads as just now; a
  // date a day or more ahead, or no date at all, shows as it stands.
  const bool aheadByDays = difference.year < 0 || difference.month < 0 || difference.day < 0;
  // A date without a value has NaN seconds and must not pass as recent. The larger unit wins: 90
  // minutes back has hour 1 and minute 30 and shows only the hour.
  if (!std::isnan(date.timeIntervalSince1970()) && !aheadByDays && difference.year == 0 && difference.month == 0 &&
      difference.day == 0) {
    if (difference.hour > 0) return std::to_string(difference.hour) + "小时前";
    if (difference.minute > 0) return std::to_string(difference.minute) + "分钟前";
    return "刚刚";
  }
  return stringWithFormat(date, "MM-dd HH:mm");
}

std::string dateFormatString() { return "yyyy-MM-dd"; }
std::string timeFormatString() { return "HH:mm:ss"; }
std::string timestampFormatString() { return "yyyy-MM-dd HH:mm:ss"; }
std::string dbFormatString() { return timestampFormatString(); }

std::string stringWithFormat(const NSDate& date, const std::string& pattern) {
  return NSDateFormatter(pattern).stringFromDate(date);
}
std::string stringFromDate(const NSDate& date, const std::string& pattern) { return stringWithFormat(date, pattern); }

std::string stringWithDateStyle(const NSDate& date, NSDateFormatterStyle dateStyle, NSDateFormatterStyle timeStyle) {
  const std::string pattern = NSDateFormatter::patternForStyles(dateStyle, timeStyle);
  // An empty pattern means there is nothing to show, so the formatter is not run at all.
  return pattern.empty() ? std::string() : stringWithFormat(date, pattern);
}
std::string string(const NSDate& date) { return stringWithFormat(date, dbFormatString()); }
std::string stringFromDate(const NSDate& date) { return string(date); }
std::optional<NSDate> dateFromString(const std::string& text) { return dateFromString(text, dbFormatString()); }
std::optional<NSDate> dateFromString(const std::string& text, const std::string& pattern) {
  return NSDateFormatter(pattern).dateFromString(text);
}

std::string getFormatYearMonthDay(const NSDate& date) {
  auto p = parts(date);
  char text[32];
  // Zero padding keeps month and day two digits wide: 7 May 2013 gives 20130507.
  std::snprintf(text, sizeof text, "%d%02d%02d", p.year, p.month, p.day);
  return text;
}
int getYear(const NSDate& date) { return parts(date).year; }
int getMonth(const NSDate& date) { return parts(date).month; }
int getDay(const NSDate& date) { return parts(date).day; }
int getHour(const NSDate& date) { return parts(date).hour; }
int getMinute(const NSDate& date) { return parts(date).minute; }
int weekday(const NSDate& date) { return parts(date).weekday; }

NSDate dateAfterDay(const NSDate& date, int days) { return calendar().dateByAddingDays(date, days); }
NSDate dateafterMonth(const NSDate& date, int months) { return calendar().dateByAddingMonths(date, months); }
NSDate beginningOfDay(const NSDate& date) { return calendar().startOfDay(date); }
// With Sunday as 1, a Wednesday is 4: three days back reach Sunday, and endOfWeek goes 7 - 4 = 3
// days on to Saturday. The time of day is cleared here but kept there.
NSDate beginningOfWeek(const NSDate& date) { return beginningOfDay(dateAfterDay(date, -(weekday(date) - 1))); }
NSDate endOfWeek(const NSDate& date) { return dateAfterDay(date, 7 - weekday(date)); }
// Moves by whole days only, so the time of day stays as it was.
NSDate beginningOfMonth(const NSDate& date) { return dateAfterDay(date, -(getDay(date) - 1)); }
// Goes to the first of the month before adding a month, because a day such as the 31st does not
// exist in every month. From 31 January the steps are 1 January, 1 February, 31 January.
NSDate endOfMonth(const NSDate& date) { return dateAfterDay(dateafterMonth(beginningOfMonth(date), 1), -1); }

int getWeekOfYear(const NSDate& date) {
  // The Saturday decides the year, so the week holding 1 January is week 1 even if it began in
  // December. For 12 January 2013, a Saturday, the probe visits 5 January and 29 December, which
  // makes 2. By the same rule 31 December 2013 is in week 1, as its Saturday is 4 January 2014.
  NSDate end = endOfWeek(date);
  int year = getYear(end);
  // A year has at most 53 Saturdays, so the limit of 60 is not met in normal counting; it ends the
  // loop if the probe's year never drops.
  int steps = 0;
  NSDate probe = end;
  do {
    probe = dateAfterDay(probe, -7);
    ++steps;
  } while (getYear(probe) >= year && steps < 60);
  return steps;
}

int getWeekNumOfMonth(const NSDate& date) {
  return getWeekOfYear(endOfMonth(date)) - getWeekOfYear(beginningOfMonth(date)) + 1;
}

std::int64_t daysAgo(const NSDate& date) { return calendar().calendarDaysFromDate(date, NSDate::date()); }

std::int64_t daysAgoAgainstMidnight(const NSDate& date) {
  NSDate midnight = beginningOfDay(date);
  // Divides elapsed seconds, whereas daysAgo counts calendar days. The two can differ around a
  // clock change, when a day lasts 23 or 25 hours.
  auto seconds = static_cast<std::int64_t>(std::trunc(NSDate::date().timeIntervalSinceDate(midnight)));
  return seconds / 86400;
}

std::string stringDaysAgo(const NSDate& date) { return stringDaysAgoAgainstMidnight(date, true); }

std::string stringDaysAgoAgainstMidnight(const NSDate& date, bool againstMidnight) {
  std::int64_t days = againstMidnight ? daysAgoAgainstMidnight(date) : daysAgo(date);
  if (days == 0) return "Today";
  if (days == 1) return "Yesterday";
  return std::to_string(days) + " days ago";
}

std::string stringForDisplayFromDate(const NSDate& date, bool prefixed) {
  // The clock is read once so that the comparisons below share the same instant.
  NSDate now = NSDate::date();
  std::string pattern;
  if (date > beginningOfDay(now)) {
    // Quoted words are literal text in a date pattern; unquoted, their letters would be read as
    // fields. The prefixed form gives a text like "at 3:05 PM".
    pattern = prefixed ? "'at' h:mm a" : "h:mm a";
  } else {
    // The seven days are counted back from the present moment, not from midnight.
    if (date > now.dateByAddingTimeInterval(-7 * 86400.0)) {
      pattern = "EEEE";
    } else {
      pattern = getYear(date) < getYear(now) ? "MMM d, yyyy" : "MMM d";
    }
    // Added last, so that it stands before whichever pattern was chosen, as in "on May 7".
    if (prefixed) pattern = "'on' " + pattern;
  }
  return stringWithFormat(date, pattern);
}

}  // namespace NSDateAdditions
