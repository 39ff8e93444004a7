/*
 * Finds, creates, updates, deletes and lists the stored download records of comics and their
 * chapters. Store access goes through the bookshelf manager's context, except in the two
 * find-or-create overloads that are handed one; those leave saving to the caller, so a comic and
 * several chapters can share one save. The list queries differ in predicate and sort order and run
 * through one fetch helper. They return nullopt for a failed fetch and an empty list for no match,
 * while single lookups give an empty item for both.
 */
#include "library/download/DownloadRecords.h"

#include "QuoralSDK/QKFileIO.h"
#include "foundation/NSDate.h"
#include "library/shelf/BookAuthorItem.h"
#include "library/shelf/BookItem.h"
#include "library/shelf/BookshelfManager.h"

namespace {

using Sorts = std::vector<NSSortDescriptor>;

// Nullopt means there is no context or the fetch failed; an empty vector means nothing matched,
// and callers that insert on absence must keep the two apart. A limit of 0 sets no limit. Records
// come back with their fields filled in, so reading them does not cost a trip to the store for
// each one.
template <typename T>
std::optional<std::vector<T>> fetchAll(const std::shared_ptr<NSManagedObjectContext>& context,
                                       std::optional<NSPredicate> predicate, Sorts sorts, std::size_t limit = 0) {
  if (!context) return std::nullopt;
  auto request = ManagedEntity::fetchRequest<T>();
  request.setPredicate(std::move(predicate));
  request.setSortDescriptors(std::move(sorts));
  request.setFetchLimit(limit);
  request.setReturnsObjectsAsFaults(false);
  auto result = ManagedEntity::fetch<T>(context, request);
  if (!result) return std::nullopt;
  return std::move(*result);
}

// Failure and no match both become an empty item, so callers test it before use. No sort is given:
// if several records match, which one comes back is not defined.
template <typename T>
T fetchFirst(const std::shared_ptr<NSManagedObjectContext>& context, NSPredicate predicate) {
  auto items = fetchAll<T>(context, std::move(predicate), {}, 1);
  if (!items || items->empty()) return T();
  return std::move(items->front());
}

const Sorts& byCreateTime() {
  static const Sorts sorts{NSSortDescriptor("createTime", true)};
  return sorts;
}

// Keeps a comic's chapters together, comics in the order they were first queued. With comic A
// created before comic B, and chapters A5, B1 and A2, the result is A2, A5, B1, whatever order the
// chapters were queued in.
const Sorts& byBookThenIndex() {
  static const Sorts sorts{NSSortDescriptor("inBookDownloadItem.createTime", true),
                           NSSortDescriptor("chapterIndex", true)};
  return sorts;
}

const Sorts& byChapterIndex() {
  static const Sorts sorts{NSSortDescriptor("chapterIndex", true)};
  return sorts;
}

}  // namespace

std::shared_ptr<NSManagedObjectContext> DownloadRecords::context() {
  return BookshelfManager::sharedManager()->threadSafetyMOC();
}

// ---------------------------------------------------------------- find-or-create

BookDownloadItem DownloadRecords::queryAndGenerateBookItemWithBookshelfItem(
    const BookshelfItem& shelfItem, const std::shared_ptr<NSManagedObjectContext>& context) {
  if (!context || !shelfItem.isValid()) return {};
  const BookItem book = shelfItem.bookItem();
  if (!book) return {};
  const std::string comicId = book.comicId().value_or("");

  auto existing = fetchAll<BookDownloadItem>(context, NSPredicate::predicateWithFormat("bookId==%@", {comicId}), {}, 1);
  // A failed fetch must not pass for an absent record, or the comic could be inserted a second
  // time.
  if (!existing) return {};
  BookDownloadItem record;
  // A known comic keeps its stored name, author, cover and creation time, so queueing another
  // chapter does not move it in lists sorted by createTime.
  if (!existing->empty()) {
    record = existing->front();
  } else {
    record = ManagedEntity::insert<BookDownloadItem>(context);
    if (!record) return {};
    record.setBookId(comicId);
    record.setBookName(book.name());
    const BookAuthorItem author = book.inAuthorItem();
    record.setAuthorKoluId(author ? author.koluUserId() : std::nullopt);
    record.setBookCoverUrl(book.coverUrl());
    record.setCreateTime(NSDate::date());
  }
  // Queueing a chapter opens the comic's sections in the manager screen again.
  record.setIsSectionExpandedInDownloaded(true);
  record.setIsSectionExpandedInDownloading(true);
  return record;
}

BookDownloadItem DownloadRecords::queryAndGenerateBookItemWithBookshelfItem(const BookshelfItem& shelfItem) {
  auto moc = context();
  BookDownloadItem record = queryAndGenerateBookItemWithBookshelfItem(shelfItem, moc);
  // A null context has already produced an empty record, so the test stops before moc is used. A
  // failed save is reported as an empty item too.
  if (!record || !moc->save()) return {};
  return record;
}

// Looks for the chapter within this comic, inserts it if absent, and gives it the requested state.
// For a known unfinished chapter only the state changes; the index, name and URL passed in are
// ignored and the stored ones stay. The state is announced here but not saved, so the caller must
// save the context.
ChapterDownloadItem DownloadRecords::queryAndGenerateChapterItemWithBookItem(
    const BookDownloadItem& book, int chapterIndex, const std::string& chapterId, const std::string& chapterName,
    const std::string& downloadUrl, int state, const std::shared_ptr<NSManagedObjectContext>& context) {
  if (!context || !book.isValid()) return {};
  auto existing = fetchAll<ChapterDownloadItem>(
      context, NSPredicate::predicateWithFormat("inBookDownloadItem==%@ AND chapterId==%@", {book, chapterId}), {}, 1);
  if (!existing) return {};
  ChapterDownloadItem record;
  if (!existing->empty()) {
    record = existing->front();
    // A finished chapter comes back unchanged and unannounced, so asking for it again cannot turn
    // it back into an unfinished one.
    if (record.downloadState() == ChapterDownloadStateComplete) return record;
  } else {
    record = ManagedEntity::insert<ChapterDownloadItem>(context);
    if (!record) return {};
    record.setChapterId(chapterId);
    record.setChapterIndex(chapterIndex);
    record.setChapterName(chapterName);
    record.setInBookDownloadItem(book);
    record.setCreateTime(NSDate::date());
    record.setDownloadUrl(downloadUrl);
  }
  record.setDownloadState(state);
  ChapterDownloadItem::postStateChangedWithChapterId(chapterId, state);
  return record;
}

ChapterDownloadItem DownloadRecords::queryAndGenerateChapterItemWithBookItem(const BookDownloadItem& book,
                                                                             int chapterIndex,
                                                                             const std::string& chapterId,
                                                                             const std::string& chapterName,
                                                                             const std::string& downloadUrl, int state) {
  auto moc = context();
  ChapterDownloadItem record =
      queryAndGenerateChapterItemWithBookItem(book, chapterIndex, chapterId, chapterName, downloadUrl, state, moc);
  if (!record || !moc->save()) return {};
  return record;
}

// ---------------------------------------------------------------- single records

ChapterDownloadItem DownloadRecords::queryChapterItemWithChapterId(const std::string& chapterId) {
  return fetchFirst<ChapterDownloadItem>(context(), NSPredicate::predicateWithFormat("chapterId==%@", {chapterId}));
}

// Looks the chapter up by id alone, without its comic. If no record matches, no state is set, but
// the save still runs and writes whatever else is pending in the context. Announcing the change is
// left to the caller.
void DownloadRecords::updateChapterItemWithChapterId(const std::string& chapterId, int state) {
  auto moc = context();
  if (!moc) return;
  ChapterDownloadItem record =
      fetchFirst<ChapterDownloadItem>(moc, NSPredicate::predicateWithFormat("chapterId==%@", {chapterId}));
  if (record) record.setDownloadState(state);
  (void)moc->save();
}

// Removes the chapter's folder, then its record, and the comic's record along with its last
// chapter. Without a record it returns at once and leaves the disk alone.
void DownloadRecords::deleteChapterItemWithChapterId(const std::string& chapterId) {
  auto moc = context();
  ChapterDownloadItem record =
      fetchFirst<ChapterDownloadItem>(moc, NSPredicate::predicateWithFormat("chapterId==%@", {chapterId}));
  if (!record) return;
  (void)QKFileIO::delFile(ChapterDownloadItem::downloadDirectoryPathWithChapterId(chapterId));

  BookDownloadItem book = record.inBookDownloadItem();
  // Counted before the chapter is detached, so 1 means that this is the last one. A comic with 3
  // chapters gives 3 and stays; one with a single chapter gives 1 and is deleted below.
  const std::size_t chapterCount = book ? book.chapterDownloadItems().size() : 0;
  if (book) (void)book.object()->removeFromMany("chapterDownloadItems", record.object());
  (void)moc->deleteObject(record.object());
  if (book && chapterCount == 1) (void)moc->deleteObject(book.object());
  (void)moc->save();
}

// Gives the page's path only if the file exists now. Its size is not checked, so a caller that
// needs a whole page must compare it with the declared size.
std::optional<std::string> DownloadRecords::dumpPageFile(int pageIndex, const std::string& chapterId) {
  if (pageIndex < 0) return std::nullopt;
  const std::string path = ChapterDownloadItem::downloadDirectoryPathWithChapterId(chapterId) + "/" +
                           ChapterDownloadItem::pageFileName(pageIndex);
  if (!QKFileIO::fileExist(path)) return std::nullopt;
  return path;
}

// The size must match exactly: for 1000 declared bytes, a file of 999 or 1001 fails. A missing
// file fails whatever size is asked for.
bool DownloadRecords::verifiedFileByPath(const std::string& path, std::int64_t size) {
  return QKFileIO::fileExist(path) && QKFileIO::getSize(path) == size;
}

// ---------------------------------------------------------------- queries

DownloadRecords::Chapters DownloadRecords::queryAllChapterItems() {
  return fetchAll<ChapterDownloadItem>(context(), std::nullopt, byCreateTime());
}

DownloadRecords::Chapters DownloadRecords::queryUnfinishedItems() {
  return fetchAll<ChapterDownloadItem>(
      context(), NSPredicate::predicateWithFormat("downloadState!=%d", {int(ChapterDownloadStateComplete)}),
      byCreateTime());
}

DownloadRecords::Chapters DownloadRecords::queryChapterItemsWithState(int state) {
  return fetchAll<ChapterDownloadItem>(context(), NSPredicate::predicateWithFormat("downloadState==%d", {state}),
                                       byCreateTime());
}

// Selects the same chapters as queryUnfinishedItems, meaning every state but complete and so
// failed ones too, but grouped by comic instead of in creation order.
DownloadRecords::Chapters DownloadRecords::queryDownloadingChapterItems() {
  return fetchAll<ChapterDownloadItem>(
      context(), NSPredicate::predicateWithFormat("downloadState!=%d", {int(ChapterDownloadStateComplete)}),
      byBookThenIndex());
}

DownloadRecords::Chapters DownloadRecords::queryDownloadedChapterItems() {
  return fetchAll<ChapterDownloadItem>(
      context(), NSPredicate::predicateWithFormat("downloadState==%d", {int(ChapterDownloadStateComplete)}),
      byBookThenIndex());
}

// An empty comic gives nullopt, which the caller cannot tell from a failed fetch.
DownloadRecords::Chapters DownloadRecords::queryDownloadingChapterItemsWithBookItem(const BookDownloadItem& book) {
  if (!book) return std::nullopt;
  return fetchAll<ChapterDownloadItem>(
      context(),
      NSPredicate::predicateWithFormat("downloadState!=%d AND inBookDownloadItem==%@",
                                       {int(ChapterDownloadStateComplete), book}),
      byChapterIndex());
}

DownloadRecords::Chapters DownloadRecords::queryDownloadedChapterItemsWithBookItem(const BookDownloadItem& book) {
  if (!book) return std::nullopt;
  return fetchAll<ChapterDownloadItem>(
      context(),
      NSPredicate::predicateWithFormat("downloadState==%d AND inBookDownloadItem==%@",
                                       {int(ChapterDownloadStateComplete), book}),
      byChapterIndex());
}

DownloadRecords::Books DownloadRecords::queryAllBookItems() {
  return fetchAll<BookDownloadItem>(context(), std::nullopt, byCreateTime());
}

// Selects comics with at least one unfinished chapter. A comic with two complete chapters and one
// failed is listed both here and in queryDownloadedBookItems; one without chapters is in neither,
// since both counts are 0.
DownloadRecords::Books DownloadRecords::queryDownloadingBookItems() {
  return fetchAll<BookDownloadItem>(
      context(),
      NSPredicate::predicateWithFormat("(SUBQUERY(chapterDownloadItems, $x, $x.downloadState != %d).@count != 0)",
                                       {int(ChapterDownloadStateComplete)}),
      byCreateTime());
}

DownloadRecords::Books DownloadRecords::queryDownloadedBookItems() {
  return fetchAll<BookDownloadItem>(
      context(),
      NSPredicate::predicateWithFormat("(SUBQUERY(chapterDownloadItems, $x, $x.downloadState == %d).@count != 0)",
                                       {int(ChapterDownloadStateComplete)}),
      byCreateTime());
}
