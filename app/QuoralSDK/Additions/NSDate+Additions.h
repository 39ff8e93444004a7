#pragma once
// Date additions of the in-house library: the microblog-style relative time
// under comments, fixed patterns and pattern formatting, calendar getters
// and date arithmetic. Current calendar and default time zone throughout.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/NSDate.h"
#include "foundation/NSDateFormatter.h"

namespace NSDateAdditions {

// Less than a day back (or less than a day ahead): "%d小时前", "%d分钟前" or
// "刚刚"; otherwise, a day or more ahead included, "MM-dd HH:mm" (a date past
// the calendar's range shows its last day).
std::string stringLikeDravoFormat(const NSDate& date);

std::string dateFormatString();       // "yyyy-MM-dd"
std::string timeFormatString();       // "HH:mm:ss"
std::string timestampFormatString();  // "yyyy-MM-dd HH:mm:ss"
std::string dbFormatString();         // the timestamp pattern

std::string stringWithFormat(const NSDate& date, const std::string& pattern);
std::string stringFromDate(const NSDate& date, const std::string& pattern);
// Formatted with dbFormatString().
std::string string(const NSDate& date);
// The date in the platform's date and time styles ("" when both are None).
std::string stringWithDateStyle(const NSDate& date, NSDateFormatterStyle dateStyle, NSDateFormatterStyle timeStyle);
std::string stringFromDate(const NSDate& date);
std::optional<NSDate> dateFromString(const std::string& text);
std::optional<NSDate> dateFromString(const std::string& text, const std::string& pattern);

// "%d%02d%02d" of year, month and day.
std::string getFormatYearMonthDay(const NSDate& date);
int getYear(const NSDate& date);
int getMonth(const NSDate& date);
int getDay(const NSDate& date);
int getHour(const NSDate& date);
int getMinute(const NSDate& date);
// 1 is Sunday.
int weekday(const NSDate& date);

NSDate dateAfterDay(const NSDate& date, int days);
NSDate dateafterMonth(const NSDate& date, int months);
NSDate beginningOfDay(const NSDate& date);
// Midnight of the Sunday that starts the week.
NSDate beginningOfWeek(const NSDate& date);
// The Saturday of the week, same time of day.
NSDate endOfWeek(const NSDate& date);
NSDate beginningOfMonth(const NSDate& date);
NSDate endOfMonth(const NSDate& date);
// Weeks counted back from the week's end to the first date of an earlier year.
int getWeekOfYear(const NSDate& date);
// How many weeks the month touches.
int getWeekNumOfMonth(const NSDate& date);

// Calendar days from the date to now.
std::int64_t daysAgo(const NSDate& date);
// Whole 86400-second days from the date's midnight to now.
std::int64_t daysAgoAgainstMidnight(const NSDate& date);
// "Today", "Yesterday" or "%d days ago" (not localized).
std::string stringDaysAgo(const NSDate& date);
std::string stringDaysAgoAgainstMidnight(const NSDate& date, bool againstMidnight);
// "h:mm a" today, the weekday name within the last seven days, else
// "MMM d" (with ", yyyy" for an earlier year); `prefixed` adds "at"/"on".
std::string stringForDisplayFromDate(const NSDate& date, bool prefixed = false);

}  // namespace NSDateAdditions
