#pragma once
// The download record of one queued chapter (a typed view over a
// "ChapterDownloadItem" object of the shelf store, found by "chapterId"),
// the chapter's folder on disk and the integrity check of a downloaded
// chapter.
//
// Folder of a chapter: Caches/download/<md5 of "chapter_<id>">, holding
// "info.bin" (the chapter description exactly as served) and "p%05d.bin"
// (page i's image bytes, i from 0). The folder name is an MD5 digest, so no
// outside id ever becomes a path segment.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/NSDate.h"
#include "store/ManagedEntity.h"

class BookDownloadItem;

// The download state of a chapter (downloadState).
enum ChapterDownloadState : int {
  ChapterDownloadStateNone = 0,
  ChapterDownloadStatePaused = 1,
  ChapterDownloadStateDownloading = 2,
  ChapterDownloadStateWaiting = 3,
  ChapterDownloadStateComplete = 4,
  ChapterDownloadStateFailed = 5,
};

inline constexpr char ChapterDescriptionFileName[] = "info.bin";

class ChapterDownloadItem : public ManagedEntity {
 public:
  static constexpr const char* kEntityName = "ChapterDownloadItem";
  using ManagedEntity::ManagedEntity;

  // ---- Attributes ----
  std::optional<std::string> chapterId() const { return object_->stringForKey("chapterId"); }
  void setChapterId(std::optional<std::string> v) { (void)object_->setString("chapterId", std::move(v)); }
  // As the catalogue gave it (may hold HTML entities).
  std::optional<std::string> chapterName() const { return object_->stringForKey("chapterName"); }
  void setChapterName(std::optional<std::string> v) { (void)object_->setString("chapterName", std::move(v)); }
  int chapterIndex() const { return static_cast<int>(object_->integerForKey("chapterIndex").value_or(0)); }
  void setChapterIndex(int v) { (void)object_->setInteger("chapterIndex", v); }
  std::optional<NSDate> createTime() const { return object_->dateForKey("createTime"); }
  void setCreateTime(std::optional<NSDate> v) { (void)object_->setDate("createTime", v); }
  // URL of the chapter description.
  std::optional<std::string> downloadUrl() const { return object_->stringForKey("downloadUrl"); }
  void setDownloadUrl(std::optional<std::string> v) { (void)object_->setString("downloadUrl", std::move(v)); }
  int downloadState() const { return static_cast<int>(object_->integerForKey("downloadState").value_or(0)); }
  void setDownloadState(int v) { (void)object_->setInteger("downloadState", v); }
  // The four counters are unset (0) until the download task first scans.
  std::int32_t totalPageCount() const { return static_cast<std::int32_t>(object_->integerForKey("totalPageCount").value_or(0)); }
  void setTotalPageCount(std::int32_t v) { (void)object_->setInteger("totalPageCount", v); }
  std::int32_t downloadedPageCount() const {
    return static_cast<std::int32_t>(object_->integerForKey("downloadedPageCount").value_or(0));
  }
  void setDownloadedPageCount(std::int32_t v) { (void)object_->setInteger("downloadedPageCount", v); }
  std::int64_t totalPageSize() const { return object_->integerForKey("totalPageSize").value_or(0); }
  void setTotalPageSize(std::int64_t v) { (void)object_->setInteger("totalPageSize", v); }
  std::int64_t downloadedPageSize() const { return object_->integerForKey("downloadedPageSize").value_or(0); }
  void setDownloadedPageSize(std::int64_t v) { (void)object_->setInteger("downloadedPageSize", v); }

  BookDownloadItem inBookDownloadItem() const;
  void setInBookDownloadItem(const BookDownloadItem& book);

  // downloadState as a plain number; the setter neither posts nor saves.
  unsigned clearlyDownloadState() const { return static_cast<unsigned>(downloadState()); }
  void setClearlyDownloadState(unsigned state) { setDownloadState(static_cast<int>(state)); }
  // 1 when complete; 0 in state 0 or without a total size; else the share
  // of declared bytes already intact.
  float downloadPercent() const;

  // ---- The chapter folder ----
  // The folder of a chapter, created (with parents) when absent.
  static std::string actualDownloadDirectoryPathWithChapterId(const std::string& chapterId);
  // The same path without touching the disk, for checks and lookups that
  // must not leave empty folders behind.
  static std::string downloadDirectoryPathWithChapterId(const std::string& chapterId);
  // Caches/download
  static std::string downloadRootPath();
  // Page file of index `index` in the chapter's folder ("p%05d.bin"); the
  // folder is created when absent.
  static std::string generatePageFileNameWithChapterId(const std::string& chapterId, int index);
  // The page file's name alone.
  static std::string pageFileName(int index);

  // The same for this record's chapter; this path is what the reader gets
  // as the chapter's "downloadUrl".
  std::string actualDownloadDirectoryPath() const;
  std::string actualComicDescFilePathName() const;
  std::string generatePageFileNameWithIndex(int index) const;

  // ---- Integrity ----
  // Whether a complete chapter is still whole on disk: YES when the record
  // is in state 4, its description is readable JSON listing at least one
  // page, and every considered page file exists and reaches its declared
  // size. The out-parameters (each may be null) receive "header.pageNum",
  // the intact count, the declared total and the declared intact size; they
  // are left untouched when the state is not 4 or the description cannot be
  // read. Never creates the folder.
  bool checkChapterIntegratedWithOutTotalPages(std::int32_t* totalPages, std::int32_t* integratedPages,
                                               std::int64_t* totalPagesSize, std::int64_t* integratedPagesSize) const;

  // ---- Announcements ----
  // Stores the state on the chapter's record (saving the store), then posts
  // the state-change notification, also when there is no record.
  static void notifyStateChangedWithChapterId(const std::string& chapterId, int state);
  // Posts the state-change notification only (the caller saves).
  static void postStateChangedWithChapterId(const std::string& chapterId, int state);
  // Posts the progress notification (state 2, the two sizes).
  static void notifyDownloadingWithChapterId(const std::string& chapterId, std::int64_t receivedSize,
                                             std::int64_t totalSize);
};
