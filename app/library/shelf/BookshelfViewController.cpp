#include "library/shelf/BookshelfViewController.h"

#include "foundation/NSBundle.h"
#include "shell/PlaceholderContent.h"

BookshelfViewController::BookshelfViewController() : StatisticsViewController("") {}

void BookshelfViewController::viewDidLoad() {
  const std::string text = NSLocalizedString("MyBookshelf");
  setTitle(text);
  placeholder_ = PlaceholderContent::install(view(), text);
}
