/*
 * Keeps the database records behind local comics: one per imported archive, one per unpacked page
 * and one per scanned file. An import first calls queryAndGenerateLocalBookWithOriginPath, which
 * replaces an earlier comic of the same archive, and then passes the record to
 * queryAndGeneratePictureItemWithLocalBook for its pages. Neither of the two calls save on the
 * context itself, while the methods that change scan records or the reading position do. Overloads
 * without a context take the one from manageObjectContext. Where a list is optional, nullopt means
 * that the query could not be made or failed, and an empty list that nothing matched.
 */
#include "library/shelf/LocalBookManager.h"

#include <algorithm>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "foundation/Log.h"
#include "library/shelf/BookshelfItem.h"
#include "library/shelf/BookshelfManager.h"

namespace {

constexpr char kLocalCoverFileName[] = "cover.jpeg";

// Oldest record first. Without a predicate every record matches, and a limit of 0 means no limit.
std::optional<std::vector<ScanedItem>> fetchScanRecords(const std::shared_ptr<NSManagedObjectContext>& context,
                                                        const std::optional<NSPredicate>& predicate,
                                                        std::size_t limit) {
  if (!context) return std::nullopt;
  auto request = ManagedEntity::fetchRequest<ScanedItem>();
  request.setPredicate(predicate);
  request.setSortDescriptors({NSSortDescriptor("createTime", true)});
  request.setFetchLimit(limit);
  auto records = ManagedEntity::fetch<ScanedItem>(context, request);
  if (!records) return std::nullopt;
  return std::move(*records);
}

}  // namespace

LocalBookManager& LocalBookManager::sharedManager() {
  static LocalBookManager* instance = new LocalBookManager();  // never destroyed during the run
  return *instance;
}

// "comics/Tale.zip" becomes "local_comics_Tale.zip". Different paths can give the same id, so a
// new comic gets its id through localBookIdForFilePath.
std::string LocalBookManager::generateLocalBookIdByFilePath(const std::string& relativePath) {
  std::string id = relativePath;
  std::replace(id.begin(), id.end(), '/', '_');
  return "local_" + id;
}

// Records without a shelf entry are passed over, so a caller may use the bookshelfItem of a
// non-empty result without testing it.
LocalBookItem LocalBookManager::queryLocalBookByOriginPath(const std::string& relativePath,
                                                          const std::shared_ptr<NSManagedObjectContext>& context) {
  if (!context) return {};
  auto request = ManagedEntity::fetchRequest<LocalBookItem>();
  request.setPredicate(NSPredicate::predicateWithFormat("originFileName == %@", {relativePath}));
  auto found = ManagedEntity::fetch<LocalBookItem>(context, request);
  if (!found) return {};
  for (const auto& record : *found) {
    if (record.bookshelfItem()) return record;
  }
  return {};
}

std::string LocalBookManager::localBookIdForFilePath(const std::string& relativePath,
                                                     const std::shared_ptr<NSManagedObjectContext>& context) {
  const std::string plain = generateLocalBookIdByFilePath(relativePath);
  // Without a context nothing can be looked up, so the plain id is returned unchecked.
  if (!context) return plain;
  auto shelf = BookshelfManager::sharedManager();
  // The plain id unless another comic holds it (Documents/a_b.zip and
  // Documents/a/b.zip both give local_a_b.zip): then a suffix made from the
  // path's digest, numbered on in the unlikely case that is taken too.
  auto takenByOther = [&](const std::string& id) {
    // An id counts as free when no entry has it or when its entry was imported from this same
    // path. An entry without an import record counts as another comic.
    auto item = shelf->queryItemByComicId(id, context);
    if (!item) return false;
    auto record = item.localBookItem();
    return !(record && record.originFileName() == relativePath);
  };
  if (!takenByOther(plain)) return plain;
  const std::string distinct = plain + "~" + NSStringAdditions::md5Hash(relativePath).substr(0, 8);
  std::string id = distinct;
  // The first candidate is the plain id, "~" and eight digits of the digest; if that is taken,
  // "~2", "~3" and so on are added until one is free.
  for (int n = 2; takenByOther(id); ++n) id = distinct + "~" + std::to_string(n);
  return id;
}

// "comics/Tale.v2.zip" gives "Tale.v2", as only the last extension goes. A name whose only dot
// comes first, such as ".zip", is kept whole, so the title does not become empty.
std::string LocalBookManager::bookNameForFilePath(const std::string& relativePath) {
  const auto slash = relativePath.find_last_of('/');
  std::string name = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::shared_ptr<NSManagedObjectContext> LocalBookManager::manageObjectContext() {
  return BookshelfManager::sharedManager()->threadSafetyMOC();
}

// Makes the shelf entry and its import record for one archive, or returns an empty item when the
// context is null or a step fails. isUpdate may be null; it is set to true only when an earlier
// comic of this archive was found.
LocalBookItem LocalBookManager::queryAndGenerateLocalBookWithOriginPath(
    const std::string& originPath, const std::string& coverPath, const std::string& uncompressPath, int imageCount,
    const std::shared_ptr<NSManagedObjectContext>& context, bool* isUpdate) {
  if (isUpdate) *isUpdate = false;
  if (!context) return {};
  auto shelf = BookshelfManager::sharedManager();
  const std::string bookName = bookNameForFilePath(originPath);
  const NSDate now = NSDate::date();

  // The earlier comic of this very archive is replaced and its id kept.
  std::string comicId;
  if (auto previous = queryLocalBookByOriginPath(originPath, context)) {
    // The id is read before the delete, while the earlier entry can still be asked for it.
    comicId = previous.bookshelfItem().bookItem().comicId().value_or("");
    shelf->deleteItemKeepingArchiveByComicId(comicId, context);
    if (isUpdate) *isUpdate = true;
  }
  // Reached with an empty id for a new archive, and also when the earlier entry had no id stored.
  if (comicId.empty()) comicId = localBookIdForFilePath(originPath, context);

  // The entry gets the fixed cover name, whereas the import record below keeps the coverPath that
  // was passed in.
  auto item = shelf->generateItemWithId("", imageCount, comicId, kLocalCoverFileName, now, true, bookName, "",
                                        context);
  if (!item) return {};

  auto request = ManagedEntity::fetchRequest<LocalBookItem>();
  request.setPredicate(NSPredicate::predicateWithFormat("bookshelfItem == %@", {item}));
  auto found = ManagedEntity::fetch<LocalBookItem>(context, request);
  if (!found) return {};
  // A record already tied to this entry is filled again rather than joined by a second one, so
  // only a new record needs the link to the entry.
  LocalBookItem record = found->empty() ? ManagedEntity::insert<LocalBookItem>(context) : found->front();
  if (!record) return {};
  if (found->empty()) record.setBookshelfItem(item);
  record.setOriginFileName(originPath);
  record.setBookName(bookName);
  record.setCoverPath(coverPath);
  record.setUncompressPath(uncompressPath);
  record.setCreateTime(now);
  // A repeated import also starts again at 0, because the earlier reading position may not match
  // the new pages.
  record.setLastReadIndex(0);
  return record;
}

// Replaces the comic's pages: the old ones are deleted, then one record is inserted per entry in
// the order of `pictures`, which becomes the reading order. Returns nullopt when the context or
// the comic is empty, or when the old pages cannot be fetched or a new one not inserted.
std::optional<std::vector<LocalBookPictureItem>> LocalBookManager::queryAndGeneratePictureItemWithLocalBook(
    const LocalBookItem& localBook, const std::vector<LocalBookPageEntry>& pictures,
    const std::shared_ptr<NSManagedObjectContext>& context) {
  if (!context || !localBook) return std::nullopt;
  auto request = ManagedEntity::fetchRequest<LocalBookPictureItem>();
  request.setPredicate(NSPredicate::predicateWithFormat("inLocalBook == %@", {localBook}));
  auto old = ManagedEntity::fetch<LocalBookPictureItem>(context, request);
  if (!old) return std::nullopt;
  for (const auto& page : *old) (void)context->deleteObject(page.object());

  // Numbering continues after the largest orderIndex of all comics, not just this one. If that is
  // 40, three new pages get 41, 42 and 43; with no pages stored they get 1, 2 and 3. Only the
  // order within a comic can be read from the number, not the page's position.
  int base = 0;
  {
    auto top = ManagedEntity::fetchRequest<LocalBookPictureItem>();
    top.setSortDescriptors({NSSortDescriptor("orderIndex", false)});
    top.setFetchLimit(1);
    auto largest = ManagedEntity::fetch<LocalBookPictureItem>(context, top);
    if (largest && !largest->empty()) base = largest->front().orderIndex();
  }

  const NSDate now = NSDate::date();
  std::vector<LocalBookPictureItem> created;
  created.reserve(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    auto page = ManagedEntity::insert<LocalBookPictureItem>(context);
    if (!page) return std::nullopt;
    page.setFileName(pictures[i].name);
    page.setOriginFilePathName(pictures[i].path);
    page.setCreateTime(now);
    page.setOrderIndex(base + static_cast<int>(i) + 1);
    page.setInLocalBook(localBook);
    created.push_back(page);
  }
  return created;
}

std::optional<std::vector<LocalBookPictureItem>> LocalBookManager::queryAllLocalBookPictures() {
  return queryAllLocalBookPictures(manageObjectContext());
}

std::optional<std::vector<LocalBookPictureItem>> LocalBookManager::queryAllLocalBookPictures(
    const std::shared_ptr<NSManagedObjectContext>& context) {
  if (!context) return std::nullopt;
  auto request = ManagedEntity::fetchRequest<LocalBookPictureItem>();
  // Highest number first, so the pages of a comic come out in the reverse of their reading order.
  request.setSortDescriptors({NSSortDescriptor("orderIndex", false)});
  auto pages = ManagedEntity::fetch<LocalBookPictureItem>(context, request);
  if (!pages) return std::nullopt;
  return std::move(*pages);
}

std::optional<std::vector<ScanedItem>> LocalBookManager::queryAllScanedBooks() {
  return queryAllScanedBooks(manageObjectContext());
}

std::optional<std::vector<ScanedItem>> LocalBookManager::queryAllScanedBooks(
    const std::shared_ptr<NSManagedObjectContext>& context) {
  return fetchScanRecords(context, std::nullopt, 0);
}

// Should several records share a path, the oldest is returned, because the fetch sorts by
// createTime and stops at one. A null context or a failed fetch looks the same as no match.
ScanedItem LocalBookManager::queryScanedItemByPath(const std::string& relativePath,
                                                   const std::shared_ptr<NSManagedObjectContext>& context) {
  auto records = fetchScanRecords(context, NSPredicate::predicateWithFormat("localPath == %@", {relativePath}), 1);
  if (!records || records->empty()) return {};
  return records->front();
}

ScanedItem LocalBookManager::queryAndGenerateScanedItem(const std::string& relativePath, std::int64_t changeTimeNs) {
  auto context = manageObjectContext();
  return queryAndGenerateScanedItem(relativePath, changeTimeNs, context);
}

// Inserts a record for a path not seen before and otherwise updates the existing one. createTime
// keeps the moment of the first scan, while changeTime is overwritten on each call. The result is
// empty when the save fails, so a non-empty one has been stored.
ScanedItem LocalBookManager::queryAndGenerateScanedItem(const std::string& relativePath, std::int64_t changeTimeNs,
                                                        const std::shared_ptr<NSManagedObjectContext>& context) {
  if (!context) return {};
  auto record = queryScanedItemByPath(relativePath, context);
  if (!record) {
    record = ManagedEntity::insert<ScanedItem>(context);
    if (!record) return {};
    record.setLocalPath(relativePath);
    record.setCreateTime(NSDate::date());
  }
  record.setChangeTime(changeTimeNs);
  if (auto saved = context->save(); !saved) {
    Log::warn() << "scan record not saved: " << saved.error().message;
    return {};
  }
  return record;
}

void LocalBookManager::deleteScanedBookByPath(const std::string& relativePath) {
  deleteScanedBookByPath(relativePath, manageObjectContext());
}

void LocalBookManager::deleteScanedBookByPath(const std::string& relativePath,
                                              const std::shared_ptr<NSManagedObjectContext>& context) {
  // A null context gives an empty record here, so the method returns before the context is used.
  auto record = queryScanedItemByPath(relativePath, context);
  if (!record) return;
  (void)context->deleteObject(record.object());
  (void)context->save();
}

void LocalBookManager::deleteScanedBooksWithPaths(const std::vector<std::string>& relativePaths) {
  auto context = manageObjectContext();
  if (!context) return;
  // Paths without a record are skipped, and the deletions share one save after the loop instead of
  // one per path.
  for (const auto& path : relativePaths) {
    if (auto record = queryScanedItemByPath(path, context)) (void)context->deleteObject(record.object());
  }
  (void)context->save();
}

// Stores the page, counted from 1, at which the reader closed the comic. An unknown id, or a shelf
// entry without an import record, is left unchanged.
void LocalBookManager::updateLocalBookByComicId(const std::string& comicId, int lastReadIndex) {
  auto context = manageObjectContext();
  auto item = BookshelfManager::sharedManager()->queryItemByComicId(comicId, context);
  if (!item) return;
  auto record = item.localBookItem();
  if (!record) return;
  record.setLastReadIndex(lastReadIndex);
  (void)context->save();
}
