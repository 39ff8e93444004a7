#pragma once
// One comic on the user's shelf, online or local: a typed view over a
// "BookshelfItem" object. Every shelf list is sorted by orderIndex
// descending (the largest value comes first).

#include <optional>
#include <string>

#include "store/ManagedEntity.h"

class BookItem;
class LocalBookItem;

class BookshelfItem : public ManagedEntity {
 public:
  static constexpr const char* kEntityName = "BookshelfItem";
  using ManagedEntity::ManagedEntity;

  // The account shelf record's id; "" for a local comic.
  std::optional<std::string> bookshelfId() const { return object_->stringForKey("bookshelfId"); }
  void setBookshelfId(std::optional<std::string> v) { (void)object_->setString("bookshelfId", std::move(v)); }
  // True while a server-side removal is pending; the grid leaves it out.
  bool isHidden() const { return object_->boolForKey("isHidden").value_or(false); }
  void setIsHidden(bool v) { (void)object_->setBool("isHidden", v); }
  bool isLocalBook() const { return object_->boolForKey("isLocalBook").value_or(false); }
  void setIsLocalBook(bool v) { (void)object_->setBool("isLocalBook", v); }
  // A newer newest chapter was found by a synchronisation.
  bool isNeedTipUpdate() const { return object_->boolForKey("isNeedTipUpdate").value_or(false); }
  void setIsNeedTipUpdate(bool v) { (void)object_->setBool("isNeedTipUpdate", v); }
  // That new chapter has been announced on the shelf tab.
  bool isPromptedUpdate() const { return object_->boolForKey("isPromptedUpdate").value_or(false); }
  void setIsPromptedUpdate(bool v) { (void)object_->setBool("isPromptedUpdate", v); }
  int orderIndex() const { return static_cast<int>(object_->integerForKey("orderIndex").value_or(0)); }
  void setOrderIndex(int v) { (void)object_->setInteger("orderIndex", v); }

  BookItem bookItem() const;
  void setBookItem(const BookItem& book);
  // The import record of a local comic; empty for an online one.
  LocalBookItem localBookItem() const;
  void setLocalBookItem(const LocalBookItem& record);
};
