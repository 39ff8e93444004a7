/*
 * Pins down how dates turn into text and calendar fields and back, around one sample instant seen
 * in a fixed UTC+8 zone. The formatter tests go from instant to text, from text to instant, and
 * through both. The calendar tests then use the formatter to build their inputs and print their
 * results, so a formatter failure can show up there too. The last calendar test feeds in values
 * beyond the supported range, and the final fixture covers calls that name no zone.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"

namespace {
// 2013-05-07 09:05:03.250 in UTC+8 (a Tuesday).
const NSDate kSample(1367888703.25);
// A plain offset has no daylight saving, so the expected texts hold on any machine.
const NSTimeZone kChina = NSTimeZone::timeZoneForSecondsFromGMT(8 * 3600);

// Flips the sign of each field except weekday, which the expected differences leave at 0. The
// argument is a copy, so the caller's table entry stays as it was.
NSDateComponents negatedForTest(NSDateComponents d) {
  for (int* field : {&d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second}) *field = -*field;
  d.fraction = -d.fraction;
  return d;
}

TEST(NSDateFormatter, FormatsByPatternInAFixedZone) {
  const struct {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"yyyy-MM-dd HH:mm:ss", "2013-05-07 09:05:03"},
      {"yyyy-MM-dd", "2013-05-07"},
      {"MM-dd HH:mm", "05-07 09:05"},
      {"HH:mm", "09:05"},
      {"yyyy", "2013"},
      {"yy/M/d H:m:s", "13/5/7 9:5:3"},
      {"h:mm a", "9:05 AM"},
      {"'at' h:mm a", "at 9:05 AM"},
      {"EEEE", "Tuesday"},
      {"MMM d, yyyy", "May 7, 2013"},
      {"EEE, dd MMMM", "Tue, 07 May"},
      {"HH:mm:ss.SSS", "09:05:03.250"},
      {"yyyyMMdd", "20130507"},
      {"yyyy-MM-dd'T'HH:mm:ssZ", "2013-05-07T09:05:03+0800"},
      {"ZZZZZ", "+08:00"},
      {"'o''clock' ''", "o'clock '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    NSDateFormatter formatter(c.pattern, kChina);
    EXPECT_EQ(formatter.stringFromDate(kSample), c.text);
  }
  EXPECT_EQ(NSDateFormatter("yyyy-MM-dd HH:mm", NSTimeZone::timeZoneForSecondsFromGMT(0)).stringFromDate(kSample),
            "2013-05-07 01:05");
  // 1367856000 is the sample minus 9:05:03, the start of 7 May in UTC+8. Hour 0 has to print as 12
  // on the twelve-hour clock.
  EXPECT_EQ(NSDateFormatter("h a", kChina).stringFromDate(NSDate(1367856000.0)), "12 AM");  // midnight
}

TEST(NSDateFormatter, ParsesByPatternAndRefusesMismatches) {
  // An offset in the text wins over the formatter's zone: 01:05:03+0000 gives the same instant as
  // 09:05:03 read in UTC+8. Fields absent from the pattern fall back to 1 January 1970, so
  // 00:00:01.500 local is 1.5 - 28800 seconds.
  const struct {
    const char* pattern;
    const char* text;
    double seconds;
  } good[] = {
      {"yyyy-MM-dd HH:mm:ss", "2013-05-07 09:05:03", 1367888703.0},
      {"yyyy-MM-dd", "2013-05-07", 1367856000.0},
      {"yyyy-MM-dd", "2013-5-7", 1367856000.0},
      {"yyyyMMddHHmm", "201305070905", 1367888700.0},
      {"MMM d, yyyy h:mm a", "may 7, 2013 9:05 pm", 1367931900.0},
      {"yyyy-MM-dd'T'HH:mm:ssZ", "2013-05-07T01:05:03+0000", 1367888703.0},
      {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "2013-05-07T01:05:03Z", 1367888703.0},
      {"HH:mm:ss.SSS", "00:00:01.500", -28800.0 + 1.5},
      {"yyyy-MM-dd", "2012-02-29", 1330444800.0},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
    auto date = NSDateFormatter(c.pattern, kChina).dateFromString(c.text);
    // Stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(date.has_value());
    EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), c.seconds);
  }
  // Parsing is strict about the whole text and about ranges: a trailing space, a wrong separator
  // or 29 February 2013 yields no date instead of rolling over into March. Hour 13 is also
  // refused, because h counts only to 12.
  const struct {
    const char* pattern;
    const char* text;
  } bad[] = {
      {"yyyy-MM-dd", ""},           {"yyyy-MM-dd", "2013-05-07 "}, {"yyyy-MM-dd", "2013/05/07"},
      {"yyyy-MM-dd", "2013-13-01"}, {"yyyy-MM-dd", "2013-02-29"},  {"yyyy-MM-dd", "2013-04-31"},
      {"HH:mm", "24:00"},           {"HH:mm", "12:60"},            {"yyyy-MM-dd", "abcd-ef-gh"},
      {"yyyyMMdd", "201305"},      {"h:mm a", "13:00 PM"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
    EXPECT_FALSE(NSDateFormatter(c.pattern, kChina).dateFromString(c.text).has_value());
  }
}

TEST(NSDateFormatter, FormatThenParseRoundTrips) {
  // The pattern carries no fraction, so only whole seconds can come back equal. The values include
  // 29 February 2000, a time past the signed 32-bit limit of 2147483647, and one 400 days before
  // 1970.
  for (double seconds : {0.0, 951782400.0, 1367888703.0, 4102444799.0, -86400.0 * 400}) {
    NSDateFormatter formatter("yyyy-MM-dd HH:mm:ss", kChina);
    auto back = formatter.dateFromString(formatter.stringFromDate(NSDate(seconds)));
    ASSERT_TRUE(back.has_value()) << seconds;
    EXPECT_DOUBLE_EQ(back->timeIntervalSince1970(), seconds);
  }
}

TEST(NSCalendar, ComponentsAndArithmetic) {
  const NSCalendar calendar(kChina);
  const NSDateComponents c = calendar.components(kSample);
  EXPECT_EQ(c.year, 2013);
  EXPECT_EQ(c.month, 5);
  EXPECT_EQ(c.day, 7);
  EXPECT_EQ(c.hour, 9);
  EXPECT_EQ(c.minute, 5);
  EXPECT_EQ(c.second, 3);
  EXPECT_EQ(c.weekday, 3);  // Tuesday (1 is Sunday)
  EXPECT_DOUBLE_EQ(c.fraction, 0.25);
  // Exact equality works because .25 has an exact binary form, so splitting off the fraction and
  // adding it back loses nothing.
  EXPECT_EQ(calendar.dateFromComponents(c), kSample);

  EXPECT_EQ(calendar.components(calendar.startOfDay(kSample)).hour, 0);
  EXPECT_EQ(calendar.startOfDay(kSample).timeIntervalSince1970(), 1367856000.0);
  // 31 January plus one month is the last day of February.
  const NSDate jan31 = *NSDateFormatter("yyyy-MM-dd", kChina).dateFromString("2012-01-31");
  EXPECT_EQ(NSDateFormatter("yyyy-MM-dd", kChina).stringFromDate(calendar.dateByAddingMonths(jan31, 1)), "2012-02-29");
  // January has 31 days, so going back 31 from its last day lands on the last day of December.
  EXPECT_EQ(NSDateFormatter("yyyy-MM-dd", kChina).stringFromDate(calendar.dateByAddingDays(jan31, -31)), "2011-12-31");
  // Unlike the parser, dateFromComponents carries values that are out of range: month 13 of 2013
  // becomes January 2014, and day 0 is the day before its first.
  NSDateComponents rolled{2013, 13, 0, 0, 0, 0, 0, 0.0};  // month 13, day 0: 31 December 2013
  EXPECT_EQ(NSDateFormatter("yyyy-MM-dd", kChina).stringFromDate(calendar.dateFromComponents(rolled)), "2013-12-31");
}

TEST(NSCalendar, Differences) {
  const NSCalendar calendar(kChina);
  const NSDateFormatter parse("yyyy-MM-dd HH:mm:ss", kChina);
  // Dereferences the result unchecked, so each text passed in must match the pattern exactly.
  auto at = [&](const char* text) { return *parse.dateFromString(text); };

  NSDateComponents d = calendar.componentsFromDate(at("2013-05-07 09:05:03"), at("2014-05-07 12:06:03"));
  EXPECT_EQ(std::tie(d.year, d.month, d.day, d.hour, d.minute), std::make_tuple(1, 0, 0, 3, 1));
  d = calendar.componentsFromDate(at("2013-05-07 09:05:00"), at("2013-05-08 11:00:00"));
  EXPECT_EQ(std::tie(d.year, d.month, d.day, d.hour, d.minute), std::make_tuple(0, 0, 1, 1, 55));
  // The larger unit is taken first and clamped to the month's length: 31 January plus one month is
  // 28 February, and one more day reaches 1 March.
  d = calendar.componentsFromDate(at("2013-01-31 00:00:00"), at("2013-03-01 00:00:00"));
  EXPECT_EQ(std::tie(d.month, d.day), std::make_tuple(1, 1));
  d = calendar.componentsFromDate(at("2013-05-07 09:10:00"), at("2013-05-07 09:05:00"));  // future: negative
  EXPECT_EQ(std::tie(d.day, d.hour, d.minute), std::make_tuple(0, 0, -5));

  // daysFromDate counts full 24-hour spans, calendarDaysFromDate counts midnights crossed. Two
  // minutes around midnight are therefore 0 of the first and 1 of the second.
  EXPECT_EQ(calendar.daysFromDate(at("2013-05-07 23:59:00"), at("2013-05-08 00:01:00")), 0);
  EXPECT_EQ(calendar.calendarDaysFromDate(at("2013-05-07 23:59:00"), at("2013-05-08 00:01:00")), 1);
  // One second short of seven days truncates to 6.
  EXPECT_EQ(calendar.daysFromDate(at("2013-05-01 12:00:00"), at("2013-05-08 11:59:59")), 6);
  EXPECT_EQ(calendar.daysFromDate(at("2013-05-08 12:00:00"), at("2013-05-01 12:00:00")), -7);
  EXPECT_EQ(calendar.calendarDaysFromDate(at("2012-12-31 10:00:00"), at("2013-01-01 09:00:00")), 1);
}

// Dates at and past the ends of the calendar, NaN and the infinities: every
// call answers at once with the values of the nearest end of the range.
TEST(NSCalendar, HostileDatesReadAsTheEndsOfTheRange) {
  const NSCalendar calendar(NSTimeZone::timeZoneForSecondsFromGMT(0));
  const double inf = std::numeric_limits<double>::infinity();
  constexpr int kLast = NSCalendar::kLastYear, kFirst = NSCalendar::kFirstYear;
  // From 2013-05-07 01:05:03 GMT to the last second of the range, and from
  // the first second of the range to it (whole seconds: near the ends a
  // double holds no quarter seconds).
  const NSDate from(1367888703.0);
  // Counted from 7 May 01:05:03: seven months reach 7 December, 24 days reach the 31st, and
  // 22:54:56 more makes 23:59:59.
  const NSDateComponents toLast{kLast - 2013, 7, 24, 22, 54, 56, 0, 0.0};
  // Counted from 1 January 00:00:00: four months reach 1 May, six days the 7th, and the rest is
  // the time of day.
  const NSDateComponents fromFirst{2013 - kFirst, 4, 6, 1, 5, 3, 0, 0.0};
  const NSDateComponents none{};
  const struct {
    double seconds;
    NSDateComponents fields;      // year, month, day, hour, minute, second, weekday
    NSDateComponents difference;  // from `from`
  } cases[] = {
      {NSCalendar::latestSeconds(), {kLast, 12, 31, 23, 59, 59, 6, 0.0}, toLast},
      {6e15, {kLast, 12, 31, 23, 59, 59, 6, 0.0}, toLast},
      {9223372036854775807.0, {kLast, 12, 31, 23, 59, 59, 6, 0.0}, toLast},
      {1e308, {kLast, 12, 31, 23, 59, 59, 6, 0.0}, toLast},
      {inf, {kLast, 12, 31, 23, 59, 59, 6, 0.0}, toLast},
      {NSCalendar::earliestSeconds(), {kFirst, 1, 1, 0, 0, 0, 2, 0.0}, negatedForTest(fromFirst)},
      {-6e15, {kFirst, 1, 1, 0, 0, 0, 2, 0.0}, negatedForTest(fromFirst)},
      {-1e308, {kFirst, 1, 1, 0, 0, 0, 2, 0.0}, negatedForTest(fromFirst)},
      {-inf, {kFirst, 1, 1, 0, 0, 0, 2, 0.0}, negatedForTest(fromFirst)},
      {std::nan(""), none, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const NSDate date(c.seconds);
    EXPECT_EQ(calendar.components(date), c.fields);
    EXPECT_EQ(calendar.componentsFromDate(from, date), c.difference);
    // Swapping the arguments may only change the sign, also at the clamped ends.
    EXPECT_EQ(calendar.componentsFromDate(date, from), negatedForTest(c.difference));
    const std::int64_t days = calendar.daysFromDate(from, date);
    // Both counts agree here because of the times of day: the last second is later in its day than
    // 01:05:03 and the first is earlier, so no full day is lost to truncation in either direction.
    EXPECT_EQ(days, calendar.calendarDaysFromDate(from, date));
    EXPECT_EQ(calendar.daysFromDate(date, from), -days);
  }
  // Adding more years or months than the range holds stays in 64 bits.
  EXPECT_EQ(calendar.components(calendar.dateByAddingYears(kSample, std::numeric_limits<int>::max())).year, kLast);
  EXPECT_EQ(calendar.components(calendar.dateByAddingMonths(kSample, std::numeric_limits<int>::min())).year, kFirst);
  // This many days is about 5.88 million years, which still fits the range, so the exact year is
  // expected instead of an end.
  EXPECT_EQ(calendar.components(calendar.dateByAddingDays(kSample, std::numeric_limits<int>::max())).year,
            5881623);
}

class DefaultZoneTest : public KLTest {};

// No zone is passed to the formatter or calendar here, so both fall back to the default in force
// under the fixture.
TEST_F(DefaultZoneTest, TestsRunInChinaTimeByDefault) {
  EXPECT_EQ(NSDateFormatter("yyyy-MM-dd HH:mm").stringFromDate(kSample), "2013-05-07 09:05");
  EXPECT_EQ(NSCalendar::currentCalendar().components(kSample).hour, 9);
  EXPECT_EQ(NSTimeZone::timeZoneWithName("GMT+0800"), kChina);
  // The sign covers the minutes as well: -05:30 is -19800 seconds, not five hours back and thirty
  // minutes forward.
  EXPECT_EQ(NSTimeZone::timeZoneWithName("UTC-05:30")->secondsFromGMT(), -(5 * 3600 + 1800));
  EXPECT_FALSE(NSTimeZone::timeZoneWithName("Mars/Olympus").has_value());
}
}  // namespace
