#include "ui/UISystemText.h"

#include "foundation/NSBundle.h"

std::string UISystemText::localized(const std::string& english) {
  if (english.empty()) return english;
  const std::string key = "UIKit." + english;
  std::string text = NSBundle::mainBundle().localizedString(key);
  // A missing key answers the key itself.
  return text.empty() || text == key ? english : text;
}
