#pragma once
// The record operations and queries of chapter downloads in the shelf store.
// DownloadManager offers them under the same names; they live here so that
// records can be changed (ChapterDownloadItem::notifyStateChangedWithChapterId)
// without reaching for the queue singleton.
//
// Without a context every operation works in the shelf manager's
// threadSafetyMOC (the main context on the main thread). Queries answer
// nullopt when the fetch fails; find-or-create answers an empty view.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/download/BookDownloadItem.h"
#include "library/download/ChapterDownloadItem.h"
#include "library/shelf/BookshelfItem.h"
#include "store/NSManagedObjectContext.h"

class DownloadRecords {
 public:
  static std::shared_ptr<NSManagedObjectContext> context();

  // Find-or-create the comic's record for a shelf entry (by its book's
  // comic id); opens both of its manager-screen sections. No save.
  static BookDownloadItem queryAndGenerateBookItemWithBookshelfItem(const BookshelfItem& shelfItem,
                                                                    const std::shared_ptr<NSManagedObjectContext>& context);
  // The same in the default context, saved; empty when the save fails.
  static BookDownloadItem queryAndGenerateBookItemWithBookshelfItem(const BookshelfItem& shelfItem);

  // Find-or-create the chapter's record under the comic's record and give it
  // `state`, posting the state change. A complete record comes back
  // unchanged and nothing is posted. No save.
  static ChapterDownloadItem queryAndGenerateChapterItemWithBookItem(const BookDownloadItem& book, int chapterIndex,
                                                                     const std::string& chapterId,
                                                                     const std::string& chapterName,
                                                                     const std::string& downloadUrl, int state,
                                                                     const std::shared_ptr<NSManagedObjectContext>& context);
  // The same in the default context, saved; empty when the save fails.
  static ChapterDownloadItem queryAndGenerateChapterItemWithBookItem(const BookDownloadItem& book, int chapterIndex,
                                                                     const std::string& chapterId,
                                                                     const std::string& chapterName,
                                                                     const std::string& downloadUrl, int state);

  // The first record of that chapter; empty when none or the fetch fails.
  static ChapterDownloadItem queryChapterItemWithChapterId(const std::string& chapterId);
  // Sets the state of the chapter's record, if any, and saves.
  static void updateChapterItemWithChapterId(const std::string& chapterId, int state);
  // Deletes the chapter's folder and record, and the comic's record with its
  // last chapter; saves.
  static void deleteChapterItemWithChapterId(const std::string& chapterId);
  // The page file's path when that file exists; never creates the folder.
  static std::optional<std::string> dumpPageFile(int pageIndex, const std::string& chapterId);
  // Whether the file exists with exactly that size.
  static bool verifiedFileByPath(const std::string& path, std::int64_t size);

  // ---- Queries ----
  using Chapters = std::optional<std::vector<ChapterDownloadItem>>;
  using Books = std::optional<std::vector<BookDownloadItem>>;
  static Chapters queryAllChapterItems();                  // createTime ascending
  static Chapters queryUnfinishedItems();                  // state not 4, createTime ascending
  static Chapters queryChapterItemsWithState(int state);   // createTime ascending
  static Chapters queryDownloadingChapterItems();          // state not 4, by comic createTime then chapterIndex
  static Chapters queryDownloadedChapterItems();           // state 4, likewise
  static Chapters queryDownloadingChapterItemsWithBookItem(const BookDownloadItem& book);  // chapterIndex ascending
  static Chapters queryDownloadedChapterItemsWithBookItem(const BookDownloadItem& book);
  static Books queryAllBookItems();          // createTime ascending
  static Books queryDownloadingBookItems();  // with a chapter not in state 4
  static Books queryDownloadedBookItems();   // with a chapter in state 4
};
