#include "catalogue/store/BookStoreSeniorViewController.h"

BookStoreSeniorViewController::BookStoreSeniorViewController(std::weak_ptr<BookStoreViewController> parent)
    : StatisticsViewController(""), parentVC_(std::move(parent)) {}

BookStoreSeniorViewController::Ptr BookStoreSeniorViewController::initWithParentVC(
    const std::shared_ptr<BookStoreViewController>& parent) {
  return std::make_shared<BookStoreSeniorViewController>(parent);
}
