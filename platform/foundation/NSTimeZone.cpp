/*
 * Represents a zone as either the system's local rules or a fixed offset in seconds, and converts
 * between offsets and names. A mutex guards the process-wide default, which can be replaced or
 * reset at run time.
 */
#include "NSTimeZone.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {
std::mutex gDefaultMutex;
// While empty, the default is the local zone.
std::optional<NSTimeZone> gDefaultZone;

// "+8", "+0800", "+08:00", "-5:30"; nullopt otherwise.
std::optional<int> parseOffset(const std::string& text) {
  // A bare "UTC" or "GMT" leaves no text here and means offset zero.
  if (text.empty()) return 0;
  if (text[0] != '+' && text[0] != '-') return std::nullopt;
  const int sign = text[0] == '-' ? -1 : 1;
  std::string digits;
  bool colon = false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == ':' && !colon) {
      colon = true;
      // Pads a one-digit hour so the split below works: "-5:30" becomes "0530", giving -(5 * 3600
      // + 30 * 60) = -19800.
      if (digits.size() == 1) digits = std::string("0") + digits;
      if (digits.size() != 2) return std::nullopt;
    } else if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      digits.push_back(text[i]);
    } else {
      return std::nullopt;
    }
  }
  int hours = 0, minutes = 0;
  // Hours alone, as in "+8"; a trailing colon, as in "+08:", falls through and is rejected.
  if (digits.size() <= 2 && !colon) {
    if (digits.empty()) return std::nullopt;
    hours = std::stoi(digits);
  } else if (digits.size() == 3 || digits.size() == 4) {
    // The last two digits are minutes, so "+530" is 5 hours 30.
    hours = std::stoi(digits.substr(0, digits.size() - 2));
    minutes = std::stoi(digits.substr(digits.size() - 2));
  } else {
    return std::nullopt;
  }
  if (hours > 18 || minutes > 59) return std::nullopt;
  return sign * (hours * 3600 + minutes * 60);
}
}  // namespace

NSTimeZone NSTimeZone::localTimeZone() { return NSTimeZone(true, 0); }
NSTimeZone NSTimeZone::timeZoneForSecondsFromGMT(int seconds) { return NSTimeZone(false, seconds); }

std::optional<NSTimeZone> NSTimeZone::timeZoneWithName(const std::string& name) {
  if (name == "local") return localTimeZone();
  for (const char* prefix : {"UTC", "GMT"}) {
    if (name.rfind(prefix, 0) == 0) {
      // Tests for presence, not value, so a zero offset still succeeds.
      if (auto offset = parseOffset(name.substr(3))) return timeZoneForSecondsFromGMT(*offset);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

NSTimeZone NSTimeZone::defaultTimeZone() {
  std::lock_guard lock(gDefaultMutex);
  return gDefaultZone.value_or(localTimeZone());
}

void NSTimeZone::setDefaultTimeZone(const NSTimeZone& zone) {
  std::lock_guard lock(gDefaultMutex);
  gDefaultZone = zone;
}

void NSTimeZone::resetDefaultTimeZone() {
  std::lock_guard lock(gDefaultMutex);
  gDefaultZone.reset();
}

int NSTimeZone::secondsFromGMTForDate(const NSDate& date) const {
  if (!local_) return offset_;
  const double seconds = date.timeIntervalSince1970();
  if (!std::isfinite(seconds)) return 0;
  // Floor keeps times before 1970 in the right second: -0.5 becomes -1, where a plain cast gives
  // 0.
  const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
  std::tm parts{};
  if (!localtime_r(&t, &parts)) return 0;
  // Includes daylight saving in force at that date, so the result can differ between dates.
  return static_cast<int>(parts.tm_gmtoff);
}

std::string NSTimeZone::name() const {
  if (local_) return "local";
  // The sign is printed separately, so -19800 gives "GMT-0530"; seconds beyond whole minutes are
  // dropped.
  const int magnitude = offset_ < 0 ? -offset_ : offset_;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "GMT%c%02d%02d", offset_ < 0 ? '-' : '+', magnitude / 3600, magnitude % 3600 / 60);
  return buffer;
}
