#include "common/ThemeState.h"

#include <mutex>

#include "foundation/NSUserDefaults.h"

namespace {

std::mutex& lock() {
  static std::mutex mutex;
  return mutex;
}

std::function<bool()>& provider() {
  static std::function<bool()> current;
  return current;
}

}  // namespace

bool ThemeState::isDayTheme() {
  std::function<bool()> current;
  {
    std::lock_guard<std::mutex> guard(lock());
    current = provider();
  }
  if (current) return current();
  auto style = NSUserDefaults::standardUserDefaults().stringForKey("theme_style");
  return !style || *style == "day_theme.bundle";
}

void ThemeState::setDayThemeProvider(std::function<bool()> newProvider) {
  std::lock_guard<std::mutex> guard(lock());
  provider() = std::move(newProvider);
}
