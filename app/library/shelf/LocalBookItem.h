#pragma once
// The import record of a local comic (one per comic imported from an
// archive): where the archive was, where its pages were unpacked, and the
// page at which the reader last closed it.

#include <optional>
#include <string>
#include <vector>

#include "foundation/NSDate.h"
#include "store/ManagedEntity.h"

class BookshelfItem;
class LocalBookPictureItem;

class LocalBookItem : public ManagedEntity {
 public:
  static constexpr const char* kEntityName = "LocalBookItem";
  using ManagedEntity::ManagedEntity;

  // The archive's path relative to Documents ("comics/Tale.zip").
  std::optional<std::string> originFileName() const { return object_->stringForKey("originFileName"); }
  void setOriginFileName(std::optional<std::string> v) { (void)object_->setString("originFileName", std::move(v)); }
  std::optional<std::string> bookName() const { return object_->stringForKey("bookName"); }
  void setBookName(std::optional<std::string> v) { (void)object_->setString("bookName", std::move(v)); }
  // The cover's file name inside the unpack folder ("cover.jpeg").
  std::optional<std::string> coverPath() const { return object_->stringForKey("coverPath"); }
  void setCoverPath(std::optional<std::string> v) { (void)object_->setString("coverPath", std::move(v)); }
  // The unpack folder relative to "decompressionCache": a GUID and "/".
  std::optional<std::string> uncompressPath() const { return object_->stringForKey("uncompressPath"); }
  void setUncompressPath(std::optional<std::string> v) { (void)object_->setString("uncompressPath", std::move(v)); }
  std::optional<NSDate> createTime() const { return object_->dateForKey("createTime"); }
  void setCreateTime(std::optional<NSDate> v) { (void)object_->setDate("createTime", v); }
  // Page counted from 1 shown when the reader last closed; 0 after an import.
  int lastReadIndex() const { return static_cast<int>(object_->integerForKey("lastReadIndex").value_or(0)); }
  void setLastReadIndex(int v) { (void)object_->setInteger("lastReadIndex", v); }

  BookshelfItem bookshelfItem() const;
  void setBookshelfItem(const BookshelfItem& item);
  std::vector<LocalBookPictureItem> pictures() const;

  // Derived paths. Each is nullopt when the stored relative path is unsafe
  // (empty, absolute, or with ".." or control characters), so a damaged
  // record can never point a removal outside its folder.
  // Documents joined with originFileName: the archive file.
  std::optional<std::string> actualFileName() const;
  // "decompressionCache" joined with uncompressPath: the unpack folder.
  std::optional<std::string> actualUncompressPath() const;
  // actualUncompressPath joined with coverPath.
  std::optional<std::string> actualCoverPath() const;
  // The pages in reading order (orderIndex ascending).
  std::vector<LocalBookPictureItem> localPictureItems() const;
};
