#include "catalogue/store/BookStoreViewController.h"

#include "foundation/NSBundle.h"
#include "shell/PlaceholderContent.h"

BookStoreViewController::BookStoreViewController() : StatisticsViewController("") {}

void BookStoreViewController::viewDidLoad() {
  const std::string text = NSLocalizedString("BookStoreTitle");
  setTitle(text);
  placeholder_ = PlaceholderContent::install(view(), text);
}

void BookStoreViewController::locatedTabByClickType(int clickType) {
  static const int positions[] = {0, 1, 3, 2};
  if (clickType < 10 || clickType > 13) return;
  selectedMenuPosition_ = positions[clickType - 10];
}
