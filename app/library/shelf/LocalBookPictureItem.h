#pragma once
// One page of a local comic: a JPEG file in the comic's unpack folder.

#include <optional>
#include <string>

#include "foundation/NSDate.h"
#include "store/ManagedEntity.h"

class LocalBookItem;

class LocalBookPictureItem : public ManagedEntity {
 public:
  static constexpr const char* kEntityName = "LocalBookPictureItem";
  using ManagedEntity::ManagedEntity;

  // The page's index from 0 as decimal text.
  std::optional<std::string> fileName() const { return object_->stringForKey("fileName"); }
  void setFileName(std::optional<std::string> v) { (void)object_->setString("fileName", std::move(v)); }
  // The file's name in the unpack folder ("3.PNG"; JPEG content whatever the extension).
  std::optional<std::string> originFilePathName() const { return object_->stringForKey("originFilePathName"); }
  void setOriginFilePathName(std::optional<std::string> v) {
    (void)object_->setString("originFilePathName", std::move(v));
  }
  int orderIndex() const { return static_cast<int>(object_->integerForKey("orderIndex").value_or(0)); }
  void setOrderIndex(int v) { (void)object_->setInteger("orderIndex", v); }
  std::optional<NSDate> createTime() const { return object_->dateForKey("createTime"); }
  void setCreateTime(std::optional<NSDate> v) { (void)object_->setDate("createTime", v); }

  LocalBookItem inLocalBook() const;
  void setInLocalBook(const LocalBookItem& book);

  // The comic's unpack folder joined with originFilePathName; nullopt when
  // either part is unsafe or the page has no comic.
  std::optional<std::string> actualFilePath() const;
};
