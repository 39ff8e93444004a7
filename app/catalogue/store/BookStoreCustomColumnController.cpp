#include "catalogue/store/BookStoreCustomColumnController.h"

#include "shell/PlaceholderContent.h"

BookStoreCustomColumnController::BookStoreCustomColumnController() : StatisticsViewController("") {}

void BookStoreCustomColumnController::viewDidLoad() {
  const std::string text = columnTitle_;
  setTitle(text);
  placeholder_ = PlaceholderContent::install(view(), text);
}

BookStoreCustomColumnController::Ptr BookStoreCustomColumnController::initWithTitle(const std::string& title,
                                                                                   const std::string& cateId) {
  auto page = std::make_shared<BookStoreCustomColumnController>();
  page->columnTitle_ = title;
  page->cateId_ = cateId;
  return page;
}
