#pragma once
// Finds ZIP and RAR comics under Documents and imports them as local comics:
// unpack, re-encode each page as a JPEG at most 640 pixels wide with a cover
// thumbnail, and record the comic on the shelf. A companion check removes
// comics whose archive is gone and imports again those missing pages.
//
// Scan and check do their work on the calling thread (callers put them on
// the global queue) and never run at the same time; notices and shelf
// notifications go to the main queue.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Result.h"
#include "graphics/Geometry.h"
#include "library/import/ScanNotices.h"

class FileScaner {
 public:
  // The process-wide scanner, created on first use and never released.
  static FileScaner& sharedScaner();
  FileScaner(const FileScaner&) = delete;
  FileScaner& operator=(const FileScaner&) = delete;

  // Imports every new or changed archive under Documents. A request while
  // a scan runs only records whether the user asked (for its notices).
  // Before importing, it removes the folders under "decompressionCache"
  // that no comic record owns: what an import stopped part-way left.
  void scanFileInDocumentByUser(bool byUser);
  // Removes local comics whose archive is gone (then posts
  // BookshelfChangedNotification) and imports again those with a missing
  // page file.
  void checkFileisExistAndUpdateBookshelf();

  // Unpacks the archive `relativePath` below `folder` and imports it;
  // `modifyTimeNs` goes into its scan record, `isScan` counts it in
  // addCount/updateCount. An error leaves the store and the earlier comic of
  // the archive as they were, and writes no scan record.
  Status decomposeFilePath(const std::string& relativePath, const std::string& folder, std::int64_t modifyTimeNs,
                           bool isScan);
  // The pages and records of an archive unpacked into `extractionFolder`
  // (removed afterwards).
  Status getImagesAndRecordInStorePath(const std::string& extractionFolder, std::int64_t modifyTimeNs,
                                       const std::string& relativePath, bool isScan);

  // Archives imported for the first time / imported again by the running
  // (or latest) scan.
  int addCount() const { return addCount_; }
  void setAddCount(int count) { addCount_ = count; }
  int updateCount() const { return updateCount_; }
  void setUpdateCount(int count) { updateCount_ = count; }
  bool isScanning() const { return isScanning_; }

  // Where notices go; nullptr restores the bottom status bar.
  void setScanNotices(std::shared_ptr<ScanNotices> notices);
  // Threads that re-encode pages; 0 (the default) means one per core.
  void setPageWorkerCount(unsigned workers) { pageWorkers_ = workers; }
  // Called on a page worker after each page file of an import is written
  // (the page's index from 0); an empty function stops it.
  void setPageWrittenObserver(std::function<void(std::size_t index)> observer);

  // The relative path ("sub/b.rar") of every file below `folder` whose
  // extension is one of `suffixes` (case-insensitive, with or without the
  // dot), breadth-first in directory order. Hidden entries (".x") and
  // symbolic links are skipped.
  static std::vector<std::string> scanFileInPath(const std::string& folder, const std::vector<std::string>& suffixes);
  // The relative paths of the page images (jpg, jpeg, png) below `folder` in
  // reading order: each folder's entries sorted by name in byte order, the
  // images of a folder before those of its subfolders.
  static std::vector<std::string> getImagePathByPath(const std::string& folder);

  // A page keeps its size up to 640 points wide, else is scaled to 640 wide.
  static CGSize scaleToDestinationSizeFromSize(CGSize size);
  // The cover: both sides times the larger of 92/width and 125/height.
  static CGSize scaleToThumbnailSizeFromSize(CGSize size);

 private:
  FileScaner() = default;
  std::shared_ptr<ScanNotices> scanNotices();
  void showBeginNotice();
  void showEndNotice();

  // Held by the scan, the check and every import: they never overlap.
  std::recursive_mutex importMutex_;
  std::atomic<bool> isScanning_{false};
  std::atomic<bool> byUser_{false};
  std::atomic<int> addCount_{0};
  std::atomic<int> updateCount_{0};
  // Archives that failed in the running (or latest) scan, and those of them
  // failing for the first time in this run (file and modification time).
  std::atomic<int> failedCount_{0};
  std::atomic<int> newlyFailedCount_{0};
  std::set<std::pair<std::string, std::int64_t>> reportedFailures_;  // guarded by importMutex_
  std::atomic<unsigned> pageWorkers_{0};
  std::mutex noticesMutex_;
  std::shared_ptr<ScanNotices> notices_;
  std::function<void(std::size_t)> pageWritten_;  // guarded by noticesMutex_
};
