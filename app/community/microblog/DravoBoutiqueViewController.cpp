#include "community/microblog/DravoBoutiqueViewController.h"

#include "foundation/NSBundle.h"
#include "shell/PlaceholderContent.h"

DravoBoutiqueViewController::DravoBoutiqueViewController() : StatisticsViewController("") {}

void DravoBoutiqueViewController::viewDidLoad() {
  const std::string text = NSLocalizedString("DravoBoutiqueTitle");
  setTitle(text);
  placeholder_ = PlaceholderContent::install(view(), text);
}
