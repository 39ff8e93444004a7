#pragma once
// Yes/no build settings of the service stand-ins ("1", "YES", "true" / "0",
// "NO", "false", case-insensitive; anything else takes the default).

#include <string>

namespace SettingFlags {
bool flag(const std::string& key, bool fallback);
}
