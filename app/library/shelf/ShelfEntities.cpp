// Relationships and derived paths of the shelf store's entity views.

#include <algorithm>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "library/shelf/BookAuthorItem.h"
#include "library/shelf/BookItem.h"
#include "library/shelf/BookshelfItem.h"
#include "library/shelf/LocalBookItem.h"
#include "library/shelf/LocalBookPictureItem.h"
#include "library/shelf/ShelfPaths.h"

BookshelfItem BookItem::bookshelfItem() const { return toOneAs<BookshelfItem>("bookshelfItem"); }
void BookItem::setBookshelfItem(const BookshelfItem& item) { (void)object_->setToOne("bookshelfItem", item.object()); }
BookAuthorItem BookItem::inAuthorItem() const { return toOneAs<BookAuthorItem>("inAuthorItem"); }
void BookItem::setInAuthorItem(const BookAuthorItem& author) {
  (void)object_->setToOne("inAuthorItem", author.object());
}

std::vector<BookItem> BookAuthorItem::books() const { return toManyAs<BookItem>("books"); }

BookItem BookshelfItem::bookItem() const { return toOneAs<BookItem>("bookItem"); }
void BookshelfItem::setBookItem(const BookItem& book) { (void)object_->setToOne("bookItem", book.object()); }
LocalBookItem BookshelfItem::localBookItem() const { return toOneAs<LocalBookItem>("localBookItem"); }
void BookshelfItem::setLocalBookItem(const LocalBookItem& record) {
  (void)object_->setToOne("localBookItem", record.object());
}

BookshelfItem LocalBookItem::bookshelfItem() const { return toOneAs<BookshelfItem>("bookshelfItem"); }
void LocalBookItem::setBookshelfItem(const BookshelfItem& item) {
  (void)object_->setToOne("bookshelfItem", item.object());
}
std::vector<LocalBookPictureItem> LocalBookItem::pictures() const {
  return toManyAs<LocalBookPictureItem>("pictures");
}

std::optional<std::string> LocalBookItem::actualFileName() const {
  auto relative = originFileName();
  if (!relative) return std::nullopt;
  return ShelfPaths::joinSafely(NSStringAdditions::documentsPath(), *relative);
}

std::optional<std::string> LocalBookItem::actualUncompressPath() const {
  auto relative = uncompressPath();
  if (!relative) return std::nullopt;
  return ShelfPaths::joinSafely(NSStringAdditions::decompressionRootPath(), *relative);
}

std::optional<std::string> LocalBookItem::actualCoverPath() const {
  auto folder = actualUncompressPath();
  auto cover = coverPath();
  if (!folder || !cover) return std::nullopt;
  return ShelfPaths::joinSafely(*folder, *cover);
}

std::vector<LocalBookPictureItem> LocalBookItem::localPictureItems() const {
  auto pages = pictures();
  std::stable_sort(pages.begin(), pages.end(), [](const LocalBookPictureItem& a, const LocalBookPictureItem& b) {
    return a.orderIndex() < b.orderIndex();
  });
  return pages;
}

LocalBookItem LocalBookPictureItem::inLocalBook() const { return toOneAs<LocalBookItem>("inLocalBook"); }
void LocalBookPictureItem::setInLocalBook(const LocalBookItem& book) {
  (void)object_->setToOne("inLocalBook", book.object());
}

std::optional<std::string> LocalBookPictureItem::actualFilePath() const {
  auto book = inLocalBook();
  if (!book) return std::nullopt;
  auto folder = book.actualUncompressPath();
  auto name = originFilePathName();
  if (!folder || !name || !ShelfPaths::isSafePathComponent(*name)) return std::nullopt;
  return ShelfPaths::joinSafely(*folder, *name);
}
