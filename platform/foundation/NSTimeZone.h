#pragma once
// Time zones for calendar work and date formatting: the system's local zone
// (as the C library sees it, daylight saving included) or a fixed offset
// from GMT. The process default is the local zone; tests pin a fixed one.

#include <optional>
#include <string>

#include "NSDate.h"

class NSTimeZone {
 public:
  // The system's local zone (TZ / /etc/localtime).
  static NSTimeZone localTimeZone();
  // A zone with a fixed offset east of GMT, in seconds (28800 for UTC+8).
  static NSTimeZone timeZoneForSecondsFromGMT(int seconds);
  // "UTC", "GMT", "GMT+8", "GMT+0800", "UTC-05:30", "local"; nullopt otherwise.
  static std::optional<NSTimeZone> timeZoneWithName(const std::string& name);

  // The zone formatters and calendars use when none is set: the local zone
  // unless a test (or the launch) pins another.
  static NSTimeZone defaultTimeZone();
  static void setDefaultTimeZone(const NSTimeZone& zone);
  static void resetDefaultTimeZone();

  bool isLocal() const { return local_; }
  // Offset east of GMT at the given moment, in seconds.
  int secondsFromGMTForDate(const NSDate& date) const;
  int secondsFromGMT() const { return secondsFromGMTForDate(NSDate::date()); }
  // "local" or "GMT+0800".
  std::string name() const;

  bool operator==(const NSTimeZone& other) const = default;

 private:
  NSTimeZone(bool local, int offset) : local_(local), offset_(offset) {}
  bool local_ = true;
  int offset_ = 0;
};
