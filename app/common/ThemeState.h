#pragma once
// Day or night, as the request conventions send it ("skin"). Reads the
// theme's user default "theme_style" (absent or "day_theme.bundle" is day)
// unless the theme manager installs its own answer.

#include <functional>

class ThemeState {
 public:
  static bool isDayTheme();
  // An empty function restores the user-default reading.
  static void setDayThemeProvider(std::function<bool()> provider);
};
