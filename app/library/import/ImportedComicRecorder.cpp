#include "library/import/ImportedComicRecorder.h"

#include "foundation/NSFileManager.h"
#include "library/import/PageTranscoder.h"
#include "library/shelf/BookshelfManager.h"

Result<bool> ImportedComicRecorder::record(const ImportedComic& comic) {
  auto shelf = BookshelfManager::sharedManager();
  auto& local = LocalBookManager::sharedManager();
  // A context of our own, also on the main thread: a failure rolls back
  // only this import's changes.
  auto context = shelf->generateMOC();
  if (!context) return Error::make("store", -1, "shelf store unavailable");
  auto fail = [&](const std::string& what) -> Result<bool> {
    context->rollback();
    return Error::make("store", -1, what + " for " + comic.relativePath);
  };

  // The earlier comic goes in this context, unsaved: fetches no longer see
  // it, so the record creation below does not remove and save it on its own.
  bool replaced = false;
  std::optional<std::string> previousFolder;
  // The earlier comic is the one imported from this very archive (another
  // archive's comic may hold the same plain id).
  if (auto record = local.queryLocalBookByOriginPath(comic.relativePath, context)) {
    auto previous = record.bookshelfItem();
    previousFolder = record.actualUncompressPath();
    if (!context->deleteObject(previous.object()).ok()) return fail("earlier comic not removable");
    replaced = true;
  }

  bool ignored = false;
  auto book = local.queryAndGenerateLocalBookWithOriginPath(comic.relativePath, LocalComicCoverFileName,
                                                            comic.unpackFolderName + "/",
                                                            static_cast<int>(comic.pages.size()), context, &ignored);
  if (!book) return fail("import record not created");
  if (!local.queryAndGeneratePictureItemWithLocalBook(book, comic.pages, context)) {
    return fail("page records not created");
  }
  // Setting the scan record saves the context: comic, pages and scan record
  // are stored together or not at all.
  if (!local.queryAndGenerateScanedItem(comic.relativePath, comic.modificationTimeNs, context)) {
    return fail("records not saved");
  }

  if (previousFolder && previousFolder != book.actualUncompressPath()) {
    (void)NSFileManager::defaultManager().removeItemAtPath(*previousFolder);
  }
  return replaced;
}
