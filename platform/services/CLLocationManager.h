#pragma once
// The location service stand-in. A machine here has no positioning
// hardware: the position comes from the build setting "KLSimulatedLocation"
// ("latitude,longitude" in degrees, for example "31.2304,121.4737"); without
// a readable setting there is no location and the manager answers the
// "no location" error.

#include <optional>
#include <string>

#include "foundation/NSDate.h"
#include "foundation/Result.h"

struct CLLocationCoordinate2D {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const CLLocationCoordinate2D&) const = default;
};

// Desired accuracies, in metres.
inline constexpr double kCLLocationAccuracyBest = -1.0;
inline constexpr double kCLLocationAccuracyNearestTenMeters = 10.0;

struct CLLocation {
  CLLocationCoordinate2D coordinate;
  double horizontalAccuracy = 0;  // metres
  NSDate timestamp;
  // "<+31.23040000,+121.47370000> +/- 10.00m" like the platform's description.
  std::string description() const;
};

class CLLocationManager {
 public:
  void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
  double desiredAccuracy() const { return desiredAccuracy_; }
  // Reads the setting; location() answers from then on.
  void startUpdatingLocation();
  void stopUpdatingLocation() { updating_ = false; }
  // The current location, or the "no location" error (also before a start).
  Result<CLLocation> location() const;

 private:
  double desiredAccuracy_ = kCLLocationAccuracyBest;
  bool updating_ = false;
  std::optional<CLLocation> location_;
};
