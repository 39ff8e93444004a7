#pragma once
// Small tools of the in-house library.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/Result.h"
#include "services/CLLocationManager.h"

class QKTool {
 public:
  // Whether the device's system version, read as a decimal number, is 5.0 or more.
  static bool isOSVersionAfter5_0();
  static bool isOSVersionAfter5_0(std::string_view systemVersion);
  // The part after "://" as a path under Documents, creating its folder
  // part; a text ending in "/" gets the file name "hello". Nullopt for an
  // empty text, one without "://", or one that
  // would leave Documents ("..", a backslash, control characters).
  static std::optional<std::string> url2Filepath(const std::string& url);
  // The current location from a location manager started with
  // nearest-ten-metres accuracy and released again; the "no location" error
  // when the location service has none.
  static Result<CLLocation> getCurLocation();
  // The location's description text.
  static std::string getAddressByLocation(const CLLocation& location);
  // The first entry of the user default "AppleLanguages".
  static std::optional<std::string> getPreferredLanguage();
};
