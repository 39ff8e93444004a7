#include "community/plaza/PlazaViewController.h"

#include "foundation/NSBundle.h"
#include "shell/PlaceholderContent.h"

PlazaViewController::PlazaViewController() : StatisticsViewController("") {}

void PlazaViewController::viewDidLoad() {
  const std::string text = NSLocalizedString("PlazaTitle");
  setTitle(text);
  placeholder_ = PlaceholderContent::install(view(), text);
}
