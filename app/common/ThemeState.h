#pragma once
// Day or night, as the request conventions send it ("skin"). Reads the
// theme's user default "theme_style" (absent or "day_theme.bundle" is day)
// unless a test installs its own answer. ThemeManager reads the same
// default through activeBundleName(), so both always agree.

#include <functional>
#include <string>

class ThemeState {
 public:
  static bool isDayTheme();
  // The folder of the active theme's images: the stored "theme_style", or
  // "day_theme.bundle" when none is stored.
  static std::string activeBundleName();
  // An empty function restores the user-default reading.
  static void setDayThemeProvider(std::function<bool()> provider);
};
