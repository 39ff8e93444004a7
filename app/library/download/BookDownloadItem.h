#pragma once
// The download record of one comic: a typed view over a "BookDownloadItem"
// object of the shelf store, one per comic with at least one queued chapter.
// Found by its business key "bookId" (the comic id). Its name, author and
// cover are copied from the shelf once, when it is created.

#include <optional>
#include <string>
#include <vector>

#include "foundation/NSDate.h"
#include "store/ManagedEntity.h"

class ChapterDownloadItem;

class BookDownloadItem : public ManagedEntity {
 public:
  static constexpr const char* kEntityName = "BookDownloadItem";
  using ManagedEntity::ManagedEntity;

  std::optional<std::string> bookId() const { return object_->stringForKey("bookId"); }
  void setBookId(std::optional<std::string> v) { (void)object_->setString("bookId", std::move(v)); }
  std::optional<std::string> bookName() const { return object_->stringForKey("bookName"); }
  void setBookName(std::optional<std::string> v) { (void)object_->setString("bookName", std::move(v)); }
  std::optional<std::string> authorKoluId() const { return object_->stringForKey("authorKoluId"); }
  void setAuthorKoluId(std::optional<std::string> v) { (void)object_->setString("authorKoluId", std::move(v)); }
  std::optional<std::string> bookCoverUrl() const { return object_->stringForKey("bookCoverUrl"); }
  void setBookCoverUrl(std::optional<std::string> v) { (void)object_->setString("bookCoverUrl", std::move(v)); }
  std::optional<NSDate> createTime() const { return object_->dateForKey("createTime"); }
  void setCreateTime(std::optional<NSDate> v) { (void)object_->setDate("createTime", v); }
  bool isSectionExpandedInDownloaded() const {
    return object_->boolForKey("isSectionExpandedInDownloaded").value_or(false);
  }
  void setIsSectionExpandedInDownloaded(bool v) { (void)object_->setBool("isSectionExpandedInDownloaded", v); }
  bool isSectionExpandedInDownloading() const {
    return object_->boolForKey("isSectionExpandedInDownloading").value_or(false);
  }
  void setIsSectionExpandedInDownloading(bool v) { (void)object_->setBool("isSectionExpandedInDownloading", v); }

  // Every chapter record of the comic, in no particular order.
  std::vector<ChapterDownloadItem> chapterDownloadItems() const;

  // Computed on every call, sorted by chapterIndex ascending; nullopt for a
  // record that is no longer valid (deleted).
  std::optional<std::vector<ChapterDownloadItem>> downloadingChapterItems() const;  // state not 4
  std::optional<std::vector<ChapterDownloadItem>> downloadedChapterItems() const;   // state 4
  // Hooks some callers send before reading the lists again; nothing is cached.
  void resetDownloadedChapterItems() {}
  void resetDownloadingChapterItems() {}
};
