#pragma once
// The records of comics imported from archives, in the shelf store: the
// import record (LocalBookItem) with its page records, and the scan record
// (ScanedItem) of every archive already processed. Also the page at which
// the reader left a local comic.
//
// The import runs on a background queue: it keeps one context (from
// manageObjectContext()) in a local for its whole piece of work and passes
// it to the operations that take one, then saves it itself. Operations
// without a context use manageObjectContext() and save it themselves.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/shelf/LocalBookItem.h"
#include "library/shelf/LocalBookPictureItem.h"
#include "library/shelf/ScanedItem.h"
#include "store/NSManagedObjectContext.h"

// One page of an import: "name" is the page's index as text (fileName),
// "path" the file's name in the unpack folder (originFilePathName).
struct LocalBookPageEntry {
  std::string name;
  std::string path;
};

class LocalBookManager {
 public:
  static LocalBookManager& sharedManager();

  // "local_" + the relative archive path with every "/" replaced by "_".
  static std::string generateLocalBookIdByFilePath(const std::string& relativePath);
  // The id a comic imported from that archive gets: the archive's current
  // comic's id, else generateLocalBookIdByFilePath unless another comic
  // already holds it (a_b.zip and a/b.zip), else that id with a suffix made
  // from the path.
  std::string localBookIdForFilePath(const std::string& relativePath,
                                     const std::shared_ptr<NSManagedObjectContext>& context);
  // The import record (with a shelf entry) of that archive; empty when none.
  LocalBookItem queryLocalBookByOriginPath(const std::string& relativePath,
                                           const std::shared_ptr<NSManagedObjectContext>& context);
  // The archive's file name without its extension ("a/Tale.zip" gives "Tale").
  static std::string bookNameForFilePath(const std::string& relativePath);

  // The calling thread's shelf-store context.
  std::shared_ptr<NSManagedObjectContext> manageObjectContext();

  // Creates, in `context` and unsaved, the shelf entry and import record of
  // a newly unpacked archive. A previous local comic of the same archive is
  // removed first (unpack folder, scan record, shelf entry; the archive
  // stays) and `isUpdate` says so. Empty on a store error.
  LocalBookItem queryAndGenerateLocalBookWithOriginPath(const std::string& originPath, const std::string& coverPath,
                                                        const std::string& uncompressPath, int imageCount,
                                                        const std::shared_ptr<NSManagedObjectContext>& context,
                                                        bool* isUpdate);
  // Replaces the comic's page records in `context` (unsaved); the new pages
  // number on from the largest page orderIndex in the store. Nullopt when
  // the old records cannot be fetched.
  std::optional<std::vector<LocalBookPictureItem>> queryAndGeneratePictureItemWithLocalBook(
      const LocalBookItem& localBook, const std::vector<LocalBookPageEntry>& pictures,
      const std::shared_ptr<NSManagedObjectContext>& context);

  // Every page record, orderIndex descending.
  std::optional<std::vector<LocalBookPictureItem>> queryAllLocalBookPictures();
  std::optional<std::vector<LocalBookPictureItem>> queryAllLocalBookPictures(
      const std::shared_ptr<NSManagedObjectContext>& context);
  // Every scan record, createTime ascending.
  std::optional<std::vector<ScanedItem>> queryAllScanedBooks();
  std::optional<std::vector<ScanedItem>> queryAllScanedBooks(const std::shared_ptr<NSManagedObjectContext>& context);
  // The scan record of that relative path; empty when none.
  ScanedItem queryScanedItemByPath(const std::string& relativePath,
                                   const std::shared_ptr<NSManagedObjectContext>& context);
  // Finds or creates the scan record, sets its changeTime (nanoseconds since
  // 1970) and saves; empty when the save fails.
  ScanedItem queryAndGenerateScanedItem(const std::string& relativePath, std::int64_t changeTimeNs);
  ScanedItem queryAndGenerateScanedItem(const std::string& relativePath, std::int64_t changeTimeNs,
                                        const std::shared_ptr<NSManagedObjectContext>& context);
  // Deletes that path's scan record, if any, and saves.
  void deleteScanedBookByPath(const std::string& relativePath);
  void deleteScanedBookByPath(const std::string& relativePath, const std::shared_ptr<NSManagedObjectContext>& context);
  // Deletes the scan records of all those paths and saves once.
  void deleteScanedBooksWithPaths(const std::vector<std::string>& relativePaths);

  // Stores the page (counted from 1) at which the reader closed a local comic.
  void updateLocalBookByComicId(const std::string& comicId, int lastReadIndex);

 private:
  LocalBookManager() = default;
};
