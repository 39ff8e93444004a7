/*
 * Handles what one chapter's download record needs beyond its plain attributes: progress, file
 * paths, an integrity check and announcements. Paths derive from the chapter id alone, so the
 * static forms work without a record. The integrity check reads the description from the folder
 * and leaves the file comparison to ChapterFolderScan. State changes and progress go out under one
 * notification name and are told apart by a type key.
 */
#include "library/download/ChapterDownloadItem.h"

#include <cstdio>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "QuoralSDK/QKFileIO.h"
#include "foundation/NSNotificationCenter.h"
#include "library/download/BookDownloadItem.h"
#include "library/download/ChapterDescription.h"
#include "library/download/DownloadNotifications.h"
#include "library/download/DownloadRecords.h"

BookDownloadItem ChapterDownloadItem::inBookDownloadItem() const {
  return toOneAs<BookDownloadItem>("inBookDownloadItem");
}

void ChapterDownloadItem::setInBookDownloadItem(const BookDownloadItem& book) {
  (void)object_->setToOne("inBookDownloadItem", book.object());
}

float ChapterDownloadItem::downloadPercent() const {
  const int state = downloadState();
  // A complete chapter reports 1 whatever its counters say, even when no total size was ever
  // stored.
  if (state == ChapterDownloadStateComplete) return 1.0f;
  const std::int64_t total = totalPageSize();
  // Also keeps the division below from dividing by zero when no page declares a size.
  if (state == ChapterDownloadStateNone || total <= 0) return 0.0f;
  // Divided as doubles because byte counts can exceed what a float holds exactly. 512 of 2048
  // bytes gives 0.25.
  return static_cast<float>(static_cast<double>(downloadedPageSize()) / static_cast<double>(total));
}

// ---------------------------------------------------------------- folders

std::string ChapterDownloadItem::downloadRootPath() { return NSStringAdditions::cachePath() + "/download"; }

std::string ChapterDownloadItem::downloadDirectoryPathWithChapterId(const std::string& chapterId) {
  return downloadRootPath() + "/" + NSStringAdditions::md5Hash("chapter_" + chapterId);
}

// Creates the folder as a side effect and ignores a failure, so a returned path does not prove
// that the folder exists.
std::string ChapterDownloadItem::actualDownloadDirectoryPathWithChapterId(const std::string& chapterId) {
  std::string path = downloadDirectoryPathWithChapterId(chapterId);
  (void)QKFileIO::createDirectory(path);
  return path;
}

std::string ChapterDownloadItem::pageFileName(int index) {
  char name[32];
  // Index 7 gives "p00007.bin". Five digits is a minimum width, so 123456 is written in full, and
  // 32 bytes hold any int. The integrity scan builds its names here too, so changing the format
  // would make existing pages look missing.
  std::snprintf(name, sizeof name, "p%05d.bin", index);
  return name;
}

std::string ChapterDownloadItem::generatePageFileNameWithChapterId(const std::string& chapterId, int index) {
  return actualDownloadDirectoryPathWithChapterId(chapterId) + "/" + pageFileName(index);
}

std::string ChapterDownloadItem::actualDownloadDirectoryPath() const {
  return actualDownloadDirectoryPathWithChapterId(chapterId().value_or(""));
}

std::string ChapterDownloadItem::actualComicDescFilePathName() const {
  return actualDownloadDirectoryPath() + "/" + ChapterDescriptionFileName;
}

std::string ChapterDownloadItem::generatePageFileNameWithIndex(int index) const {
  return generatePageFileNameWithChapterId(chapterId().value_or(""), index);
}

// ---------------------------------------------------------------- integrity

bool ChapterDownloadItem::checkChapterIntegratedWithOutTotalPages(std::int32_t* totalPages,
                                                                  std::int32_t* integratedPages,
                                                                  std::int64_t* totalPagesSize,
                                                                  std::int64_t* integratedPagesSize) const {
  // Validity comes first, before any attribute is read. States other than complete return false
  // without touching the disk.
  if (!isValid() || downloadState() != ChapterDownloadStateComplete) return false;
  // Uses the path form that creates nothing, so checking a chapter whose folder is gone does not
  // bring back an empty one.
  const std::string folder = downloadDirectoryPathWithChapterId(chapterId().value_or(""));
  const auto description = ChapterDescription::readFile(folder + "/" + ChapterDescriptionFileName);
  if (!description) return false;

  const ChapterFolderScan scan = ChapterFolderScan::scan(*description, folder);
  // This is the raw header value, which can differ from the number of pages checked: a header of
  // 30 with 25 list entries reports 30 while only 25 files are tested. The outputs are filled even
  // when the result is false.
  if (totalPages) *totalPages = scan.declaredPageCount;
  if (integratedPages) *integratedPages = scan.intactPageCount;
  if (totalPagesSize) *totalPagesSize = scan.totalSize;
  if (integratedPagesSize) *integratedPagesSize = scan.intactSize;
  // A description that is not JSON or lists no pages cannot be read offline.
  return scan.isComplete();
}

// ---------------------------------------------------------------- announcements

void ChapterDownloadItem::notifyStateChangedWithChapterId(const std::string& chapterId, int state) {
  // The record is updated before the post, so an observer that reads it back finds the new state.
  DownloadRecords::updateChapterItemWithChapterId(chapterId, state);
  postStateChangedWithChapterId(chapterId, state);
}

void ChapterDownloadItem::postStateChangedWithChapterId(const std::string& chapterId, int state) {
  Json info = Json::object();
  info[DownloadUserInfoKeyNotificationType] = static_cast<unsigned>(DownloadNotificationTypeStateChanged);
  info[DownloadUserInfoKeyDownloadState] = static_cast<unsigned>(state);
  // The id is the only reference to the chapter in the payload; the notification's object is null,
  // so observers must match on this key.
  info[DownloadUserInfoKeyChapterId] = chapterId;
  NSNotificationCenter::defaultCenter().postNotificationName(ChapterDownloadChangedNotification, nullptr,
                                                             std::move(info));
}

void ChapterDownloadItem::notifyDownloadingWithChapterId(const std::string& chapterId, std::int64_t receivedSize,
                                                         std::int64_t totalSize) {
  // Only posts, leaving the record's counters alone. Observers get the sizes from the payload.
  Json info = Json::object();
  info[DownloadUserInfoKeyNotificationType] = static_cast<unsigned>(DownloadNotificationTypeProgress);
  info[DownloadUserInfoKeyDownloadState] = static_cast<unsigned>(ChapterDownloadStateDownloading);
  info[DownloadUserInfoKeyChapterId] = chapterId;
  info[DownloadUserInfoKeyReceivedSize] = receivedSize;
  info[DownloadUserInfoKeyTotalSize] = totalSize;
  NSNotificationCenter::defaultCenter().postNotificationName(ChapterDownloadChangedNotification, nullptr,
                                                             std::move(info));
}
