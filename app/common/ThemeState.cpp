/*
 * Answers which theme is active from the user defaults, or from an installed provider that takes
 * precedence in isDayTheme only. The mutex guards the provider, not the defaults.
 */
#include "common/ThemeState.h"

#include <mutex>

#include "foundation/NSUserDefaults.h"

namespace {

std::mutex& lock() {
  static std::mutex mutex;
  return mutex;
}

std::function<bool()>& themeProvider() {
  static std::function<bool()> current;
  return current;
}

}  // namespace

bool ThemeState::isDayTheme() {
  std::function<bool()> current;
  {
    // Copied under the lock and called outside it, so a provider may itself call
    // setDayThemeProvider without deadlocking.
    std::lock_guard<std::mutex> guard(lock());
    current = themeProvider();
  }
  if (current) return current();
  return activeBundleName() == "day_theme.bundle";
}

std::string ThemeState::activeBundleName() {
  auto style = NSUserDefaults::standardUserDefaults().stringForKey("theme_style");
  return style ? *style : std::string("day_theme.bundle");
}

void ThemeState::setDayThemeProvider(std::function<bool()> newProvider) {
  std::lock_guard<std::mutex> guard(lock());
  themeProvider() = std::move(newProvider);
}
