/*
 * Collects independent static helpers for the system version, file paths, language and location.
 * They keep no state between calls, though the path helper also creates folders on disk.
 */
#include "QuoralSDK/QKTool.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "foundation/NSFileManager.h"
#include "ui/UIDevice.h"

bool QKTool::isOSVersionAfter5_0() { return isOSVersionAfter5_0(UIDevice::currentDevice().systemVersion()); }

bool QKTool::isOSVersionAfter5_0(std::string_view systemVersion) {
  // Compared as numbers because as text "10.0" would sort before "5.0".
  return NSDictionaryAdditions::doubleFromString(systemVersion) >= 5.0;
}

std::optional<std::string> QKTool::url2Filepath(const std::string& url) {
  auto scheme = url.find("://");
  if (url.empty() || scheme == std::string::npos) return std::nullopt;
  // The text is outside input: it must stay under Documents.
  std::string rest = url.substr(scheme + 3);
  for (char c : rest) {
    // Without the unsigned cast, UTF-8 bytes above 0x7F could be negative and count as control
    // characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\') return std::nullopt;
  }
  // Covers ".." as the whole text, at the start, in the middle and at the end; a name such as
  // "a..b" passes, since only a full path component climbs.
  if (rest == ".." || rest.rfind("../", 0) == 0 || rest.find("/../") != std::string::npos ||
      (rest.size() >= 3 && rest.compare(rest.size() - 3, 3, "/..") == 0)) {
    return std::nullopt;
  }
  std::string path = NSStringAdditions::documentsPath() + "/" + url.substr(scheme + 3);
  if (!path.empty() && path.back() == '/') path += "hello";
  auto folder = path.substr(0, path.rfind('/'));
  auto& files = NSFileManager::defaultManager();
  if (!files.fileExistsAtPath(folder)) (void)files.createDirectoryAtPath(folder, true);
  return path;
}

std::optional<std::string> QKTool::getPreferredLanguage() { return NSStringAdditions::getPreferredLanguage(); }

Result<CLLocation> QKTool::getCurLocation() {
  CLLocationManager manager;
  manager.setDesiredAccuracy(kCLLocationAccuracyNearestTenMeters);
  manager.startUpdatingLocation();
  auto location = manager.location();
  manager.stopUpdatingLocation();
  return location;
}

std::string QKTool::getAddressByLocation(const CLLocation& location) { return location.description(); }
