#pragma once
// The catalogue data of a shelf comic: a typed view over a "BookItem"
// object of the shelf store. Found by its business key "comicId"; a local
// comic's id is "local_" plus its archive path.

#include <optional>
#include <string>

#include "foundation/NSDate.h"
#include "store/ManagedEntity.h"

class BookshelfItem;
class BookAuthorItem;

class BookItem : public ManagedEntity {
 public:
  static constexpr const char* kEntityName = "BookItem";
  using ManagedEntity::ManagedEntity;

  std::optional<std::string> comicId() const { return object_->stringForKey("comicId"); }
  void setComicId(std::optional<std::string> v) { (void)object_->setString("comicId", std::move(v)); }
  std::optional<std::string> name() const { return object_->stringForKey("name"); }
  void setName(std::optional<std::string> v) { (void)object_->setString("name", std::move(v)); }
  std::optional<std::string> coverUrl() const { return object_->stringForKey("coverUrl"); }
  void setCoverUrl(std::optional<std::string> v) { (void)object_->setString("coverUrl", std::move(v)); }
  int chapterCount() const { return static_cast<int>(object_->integerForKey("chapterCount").value_or(0)); }
  void setChapterCount(int v) { (void)object_->setInteger("chapterCount", v); }
  std::optional<std::string> chapterNewId() const { return object_->stringForKey("chapterNewId"); }
  void setChapterNewId(std::optional<std::string> v) { (void)object_->setString("chapterNewId", std::move(v)); }
  std::optional<NSDate> createTime() const { return object_->dateForKey("createTime"); }
  void setCreateTime(std::optional<NSDate> v) { (void)object_->setDate("createTime", v); }

  BookshelfItem bookshelfItem() const;
  void setBookshelfItem(const BookshelfItem& item);
  BookAuthorItem inAuthorItem() const;
  void setInAuthorItem(const BookAuthorItem& author);
};
