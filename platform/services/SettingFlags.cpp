/*
 * Looks up a main-bundle build setting at each call, keeping no cache, and lower-cases it before
 * matching: "Yes" gives true, while "2" matches neither list and gives the fallback.
 */
#include "SettingFlags.h"

#include <algorithm>
#include <cctype>

#include "foundation/NSBundle.h"

namespace SettingFlags {
bool flag(const std::string& key, bool fallback) {
  std::string value = NSBundle::mainBundle().buildSetting(key);
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  if (value == "1" || value == "yes" || value == "true") return true;
  if (value == "0" || value == "no" || value == "false") return false;
  return fallback;
}
}  // namespace SettingFlags
