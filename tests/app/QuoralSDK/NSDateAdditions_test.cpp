/*
 * Checks the date helpers against one fixed moment: the fixture pins the default time zone to
 * UTC+8 and the virtual clock to a set instant, so texts that depend on now do not change from run
 * to run. Tests build dates from calendar fields or as an offset from now, pass them through a
 * formatter or calendar helper, and compare the result with expected text or numbers. Both
 * settings are in place before a test body runs, and the zone is reset afterwards.
 */
#include <gtest/gtest.h>

#include "QuoralSDK/Additions/NSDate+Additions.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "TestEnvironment.h"
#include "foundation/Clock.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSTimeZone.h"

using namespace NSDateAdditions;

namespace {

class NSDateAdditionsTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    // The zone must be set before at() turns wall-clock fields into an instant; in another zone
    // 16:30 would be a different moment.
    NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(8 * 3600));
    // Now: Thursday 7 May 2026, 16:30:00 in UTC+8.
    Clock::setVirtualNow(at(2026, 5, 7, 16, 30, 0).timeIntervalSince1970());
  }
  void TearDown() override {
    NSTimeZone::resetDefaultTimeZone();
    KLTest::TearDown();
  }
  static NSDate at(int y, int mo, int d, int h, int mi, int s) {
    NSDateComponents c;
    c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = s;
    return NSCalendar::currentCalendar().dateFromComponents(c);
  }
  // Positive seconds lie in the past, negative ones in the future.
  static NSDate ago(double seconds) { return NSDate::dateWithTimeIntervalSinceNow(-seconds); }
};

TEST_F(NSDateAdditionsTest, RelativeTimeOfComments) {
  struct Case {
    NSDate date;
    const char* text;
  };
  // Elapsed units are cut, not rounded: 310 seconds give 5 minutes, and 3 hours 59 minutes give 3
  // hours. Past a day the text is month, day and time without the year, so 26 hours before 16:30
  // on 7 May reads 05-06 14:30.
  const Case cases[] = {
      {ago(30), "刚刚"},
      {ago(5 * 60 + 10), "5分钟前"},
      {ago(3 * 3600 + 59 * 60), "3小时前"},
      {ago(23 * 3600 + 59 * 60), "23小时前"},
      {ago(26 * 3600), "05-06 14:30"},
      {at(2025, 5, 7, 13, 30, 0), "05-07 13:30"},  // a year and three hours back
      {ago(-300), "刚刚"},                        // in the future
      {ago(-23 * 3600), "刚刚"},                  // less than a day ahead: a clock running fast
      {ago(-2 * 86400), "05-09 16:30"},           // days ahead show the date
      {NSDate(6e15), "12-31 23:59"},              // past the calendar: its last minute
      {NSDate(9223372036854775807.0), "12-31 23:59"},
      {NSDate(1e308), "12-31 23:59"},
      {NSDate(-1e308), "01-01 00:00"},            // before the calendar: its first minute
  };
  for (const auto& c : cases) EXPECT_EQ(stringLikeDravoFormat(c.date), c.text);
}

TEST_F(NSDateAdditionsTest, PatternsAndCalendar) {
  NSDate may7 = at(2013, 5, 7, 9, 5, 3);
  EXPECT_EQ(stringFromDate(may7, dateFormatString()), "2013-05-07");
  EXPECT_EQ(string(may7), "2013-05-07 09:05:03");
  EXPECT_EQ(dateFromString("2013-05-07 09:05:03"), may7);
  // A day the month lacks is refused, not rolled over into March.
  EXPECT_FALSE(dateFromString("2013-02-30 00:00:00").has_value());
  EXPECT_EQ(getFormatYearMonthDay(may7), "20130507");
  EXPECT_EQ(weekday(may7), 3);  // a Tuesday
  EXPECT_EQ(string(beginningOfWeek(may7)), "2013-05-05 00:00:00");
  // Weeks run from Sunday to Saturday. The beginning is moved to midnight, but the ends of week
  // and month keep the input's time of day.
  EXPECT_EQ(string(endOfWeek(may7)), "2013-05-11 09:05:03");
  EXPECT_EQ(string(endOfMonth(may7)), "2013-05-31 09:05:03");
  EXPECT_EQ(getWeekOfYear(at(2013, 1, 1, 12, 0, 0)), 1);
  // This is the number of weeks May 2013 touches, counted from Sunday (1-4, 5-11, 12-18, 19-25,
  // 26-31), not the week holding the 7th, which would be 2.
  EXPECT_EQ(getWeekNumOfMonth(may7), 5);
}

TEST_F(NSDateAdditionsTest, DateAndTimeStyles) {
  using Style = NSDateFormatterStyle;
  const NSDate may7 = at(2013, 5, 7, 21, 5, 3);
  struct Case {
    Style date, time;
    const char* text;
  };
  const Case cases[] = {
      {Style::Short, Style::None, "5/7/13"},
      {Style::Medium, Style::None, "May 7, 2013"},
      {Style::Long, Style::None, "May 7, 2013"},
      {Style::Full, Style::None, "Tuesday, May 7, 2013"},
      {Style::None, Style::Short, "9:05 PM"},
      {Style::None, Style::Medium, "9:05:03 PM"},
      {Style::None, Style::Long, "9:05:03 PM +0800"},
      {Style::Medium, Style::Short, "May 7, 2013, 9:05 PM"},
      {Style::Full, Style::Full, "Tuesday, May 7, 2013, 9:05:03 PM +08:00"},
      {Style::None, Style::None, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stringWithDateStyle(may7, c.date, c.time), c.text)
        << static_cast<int>(c.date) << "/" << static_cast<int>(c.time);
  }
}

TEST_F(NSDateAdditionsTest, DaysAgo) {
  EXPECT_EQ(daysAgoAgainstMidnight(at(2026, 5, 7, 0, 0, 1)), 0);
  // Midnights are counted, not spans of 24 hours: 23:59 yesterday is under 17 hours back and
  // midnight yesterday over 40, yet both give 1.
  EXPECT_EQ(daysAgoAgainstMidnight(at(2026, 5, 6, 23, 59, 0)), 1);
  EXPECT_EQ(daysAgoAgainstMidnight(at(2026, 5, 6, 0, 0, 0)), 1);
  EXPECT_EQ(stringDaysAgo(at(2026, 5, 7, 1, 0, 0)), "Today");
  EXPECT_EQ(stringDaysAgo(at(2026, 5, 6, 1, 0, 0)), "Yesterday");
  EXPECT_EQ(stringDaysAgo(at(2026, 5, 1, 1, 0, 0)), "6 days ago");
}

TEST_F(NSDateAdditionsTest, TimeTexts) {
  NSDate may7 = at(2013, 5, 7, 9, 5, 3);
  EXPECT_EQ(NSStringAdditions::stringWithTime(may7, true, true), "2013-5-7 09:05:03");
  EXPECT_EQ(NSStringAdditions::stringWithTime(may7, false, true), "2013-5-7");
  // On the same day the localized "Today" (the key itself without a table) leads.
  auto today = NSStringAdditions::stringWithTime(at(2026, 5, 7, 9, 5, 3), true, true);
  // The last 9 characters are the space and the 8 of the time, so the check holds whatever the
  // localized word before them is.
  EXPECT_EQ(today.substr(today.size() - 9), " 09:05:03");
  EXPECT_NE(today.substr(0, 4), "2026");
  // With the last flag off, even today is written as a numeric date.
  EXPECT_EQ(NSStringAdditions::stringWithTime(at(2026, 5, 7, 9, 5, 3), true, false), "2026-5-7 09:05:03");
}

}  // namespace
