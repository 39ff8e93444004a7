#pragma once
// A point in time: seconds since 1970 as a double. Calendar components,
// formatting and parsing live in NSDateFormatter and NSCalendar.

#include <compare>
#include <limits>

class NSDate {
 public:
  NSDate() = default;
  explicit NSDate(double secondsSince1970) : seconds_(secondsSince1970) {}

  // Now, from the process clock (virtual in tests).
  static NSDate date();
  static NSDate dateWithTimeIntervalSinceNow(double seconds) { return NSDate(date().seconds_ + seconds); }
  static NSDate dateWithTimeIntervalSince1970(double seconds) { return NSDate(seconds); }
  static NSDate distantFuture() { return NSDate(std::numeric_limits<double>::infinity()); }
  static NSDate distantPast() { return NSDate(-std::numeric_limits<double>::infinity()); }

  double timeIntervalSince1970() const { return seconds_; }
  double timeIntervalSinceNow() const { return seconds_ - date().seconds_; }
  double timeIntervalSinceDate(const NSDate& other) const { return seconds_ - other.seconds_; }
  NSDate dateByAddingTimeInterval(double seconds) const { return NSDate(seconds_ + seconds); }

  auto operator<=>(const NSDate&) const = default;

 private:
  double seconds_ = 0.0;
};
