/*
 * Supplies one fixed position taken from a build setting. startUpdatingLocation() parses the
 * setting and keeps the result, and location() hands out that copy or an error, so a changed
 * setting takes effect only at the next start.
 */
#include "services/CLLocationManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/NSBundle.h"

namespace {

// The platform's location-unknown error.
constexpr int kCLErrorLocationUnknown = 0;

std::optional<CLLocationCoordinate2D> simulatedCoordinate() {
  const std::string text = NSBundle::mainBundle().buildSetting("KLSimulatedLocation");
  const auto comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::string latitudeText = text.substr(0, comma);
  const std::string longitudeText = text.substr(comma + 1);
  char* end = nullptr;
  const double latitude = std::strtod(latitudeText.c_str(), &end);
  // strtod stops at the first character it cannot use: an empty part leaves end at the start, and
  // "31.2x" leaves it on the x. Both are rejected.
  if (end == latitudeText.c_str() || *end != '\0') return std::nullopt;
  const double longitude = std::strtod(longitudeText.c_str(), &end);
  if (end == longitudeText.c_str() || *end != '\0') return std::nullopt;
  // strtod also accepts "nan", which would pass both range comparisons, so finiteness is tested
  // separately.
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 ||
      std::fabs(longitude) > 180) {
    return std::nullopt;
  }
  return CLLocationCoordinate2D{latitude, longitude};
}

}  // namespace

std::string CLLocation::description() const {
  char text[96];
  std::snprintf(text, sizeof text, "<%+.8f,%+.8f> +/- %.2fm", coordinate.latitude, coordinate.longitude,
                horizontalAccuracy);
  return text;
}

void CLLocationManager::startUpdatingLocation() {
  updating_ = true;
  location_.reset();
  if (auto coordinate = simulatedCoordinate()) {
    CLLocation location;
    location.coordinate = *coordinate;
    // kCLLocationAccuracyBest is -1 and no distance, so it reports 5 metres, while a wish of 10
    // reports 10.
    location.horizontalAccuracy = desiredAccuracy_ > 0 ? desiredAccuracy_ : 5.0;
    location.timestamp = NSDate::date();
    location_ = location;
  }
}

Result<CLLocation> CLLocationManager::location() const {
  if (!updating_ || !location_) return Error::make("kCLErrorDomain", kCLErrorLocationUnknown, "no location");
  return *location_;
}
