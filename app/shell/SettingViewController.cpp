#include "shell/SettingViewController.h"

#include "foundation/NSBundle.h"
#include "shell/PlaceholderContent.h"

SettingViewController::SettingViewController() : StatisticsViewController("") {}

void SettingViewController::viewDidLoad() {
  const std::string text = NSLocalizedString("SettingTitle");
  setTitle(text);
  placeholder_ = PlaceholderContent::install(view(), text);
}
