#include "library/shelf/BookshelfView.h"

std::shared_ptr<BookshelfView> BookshelfView::fakeInstance() {
  static const std::shared_ptr<BookshelfView> grid = std::make_shared<BookshelfView>();
  return grid;
}
