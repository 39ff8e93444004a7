#pragma once
// Formats and parses dates by Unicode pattern, in the default time zone
// unless another is set, with English names (a fixed POSIX locale).
//
// Pattern letters: yyyy yy y (year), MMMM MMM MM M (month), dd d (day),
// HH H (0-23), hh h (1-12), KK K (0-11), kk k (1-24), mm m, ss s, SSS...
// (fraction), a (AM/PM), EEEE EEE E (weekday), Z ZZZZZ (offset "+0800",
// "+08:00"). Text in single quotes is literal ('' is a quote); other
// non-letters stand for themselves.

#include <optional>
#include <string>

#include "NSDate.h"
#include "NSTimeZone.h"

// The platform's fixed date and time styles (English, POSIX locale).
enum class NSDateFormatterStyle { None, Short, Medium, Long, Full };

class NSDateFormatter {
 public:
  // The pattern of a date style and a time style ("" for None and None):
  // short "M/d/yy" and "h:mm a", medium "MMM d, y" and "h:mm:ss a", long
  // "MMMM d, y" and "h:mm:ss a Z", full "EEEE, MMMM d, y" and
  // "h:mm:ss a ZZZZZ"; a date and a time are joined by ", ".
  static std::string patternForStyles(NSDateFormatterStyle dateStyle, NSDateFormatterStyle timeStyle);

  NSDateFormatter();
  explicit NSDateFormatter(std::string pattern);
  NSDateFormatter(std::string pattern, NSTimeZone zone);

  const std::string& dateFormat() const { return pattern_; }
  void setDateFormat(std::string pattern) { pattern_ = std::move(pattern); }
  const NSTimeZone& timeZone() const { return zone_; }
  void setTimeZone(const NSTimeZone& zone) { zone_ = zone; }

  std::string stringFromDate(const NSDate& date) const;
  // The date the whole text names under the pattern; nullopt when the text
  // does not match (extra text, a field out of range, 30 February).
  // Fields the pattern lacks default to 1970-01-01 00:00:00.
  std::optional<NSDate> dateFromString(const std::string& text) const;

  // One-call forms.
  static std::string format(const NSDate& date, const std::string& pattern);
  static std::optional<NSDate> parse(const std::string& text, const std::string& pattern);

 private:
  std::string pattern_;
  NSTimeZone zone_;
};
