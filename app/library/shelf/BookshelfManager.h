#pragma once
// The shelf store ("BookshelfModels.sqlite" in Caches) and the user's shelf:
// the store stack with one context per thread, the queries, creations and
// deletions of shelf entries, the synchronisation with the account's shelf
// (every 600 s), removal with the server's answer, the new-chapter flags
// behind the shelf tab's badge, and the reading reports kept while offline.
//
// Threads: the main thread uses one long-lived context (mainThreadMOC);
// every other thread gets a new context from each threadSafetyMOC() call.
// A background caller keeps that context in a local for its whole piece of
// work and passes it to the overloads that take one: objects stay usable
// only while their context lives. Synchronisation, removal, flags and
// uploads run on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSDate.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/Result.h"
#include "foundation/Types.h"
#include "library/shelf/BookAuthorItem.h"
#include "library/shelf/BookItem.h"
#include "library/shelf/BookshelfItem.h"
#include "library/shelf/ShelfSearchForms.h"
#include "library/shelf/ShelfSearchIndex.h"
#include "store/NSManagedObjectContext.h"
#include "store/NSManagedObjectModel.h"
#include "store/NSPersistentStoreCoordinator.h"

class HttpRequest;

// Notifications (default centre, main thread).
// The shelf's contents changed. User info: none, or
// {"BookshelfChangedKeepBookStateKey": true} after a removal with server
// notice or an archive import (screens relayout and keep their covers' state).
inline constexpr char BookshelfChangedNotification[] = "BookshelfChangedNotification";
inline constexpr char BookshelfChangedKeepBookStateKey[] = "BookshelfChangedKeepBookStateKey";
// A synchronisation request starts.
inline constexpr char BookshelfRequestingNotification[] = "BookshelfRequestingNotification";
// A synchronisation request ends; the object is a bool: true on an answer
// that was merged, false on a failure.
inline constexpr char BookshelfRequestedNotification[] = "BookshelfRequestedNotification";
// The server's answer to a removal. User info {"comicId", "isRemoveSuccessed"}.
inline constexpr char BookshelfRemoveBookNotificationKey[] = "BookshelfRemoveBookNotificationKey";
// After a successful removal: the detail page drops its cached reply.
inline constexpr char NotifyDeleteSummaryCacheKey[] = "NotifyDeleteSummaryCacheKey";

inline constexpr char BookshelfStoreFileName[] = "BookshelfModels.sqlite";
inline constexpr char BookshelfModelName[] = "BookshelfModels";
// Seconds between the end of a synchronisation and the next one.
inline constexpr double BookshelfResyncInterval = 600.0;
// chapterLastReadPage() when no report is stored.
inline constexpr int BookshelfNoLastReadPage = 2147483647;

class BookshelfManager : public std::enable_shared_from_this<BookshelfManager> {
 public:
  // The process-wide manager, created on first use: clears every hidden
  // flag, observes the network status and the login/logout notifications,
  // and starts the upload of stored reading reports.
  static std::shared_ptr<BookshelfManager> sharedManager();
  // Drops the shared manager (tests: each test has its own sandbox). Its
  // pending re-synchronisation, request and observers go with it.
  static void resetSharedManager();
  ~BookshelfManager();
  BookshelfManager(const BookshelfManager&) = delete;
  BookshelfManager& operator=(const BookshelfManager&) = delete;

  // ---- Store stack (any thread) ----
  // The calling thread's context: mainThreadMOC on the main thread, a new
  // context on any other. Nullptr when the store cannot be opened.
  std::shared_ptr<NSManagedObjectContext> threadSafetyMOC();
  std::shared_ptr<NSManagedObjectContext> mainThreadMOC();
  // A new context on the coordinator; nullptr without a coordinator.
  std::shared_ptr<NSManagedObjectContext> generateMOC();
  std::shared_ptr<const NSManagedObjectModel> managedObjectModel();
  // A store that cannot be opened is moved aside and made again (the online
  // shelf comes back from the account, imports from Documents).
  std::shared_ptr<NSPersistentStoreCoordinator> persistentStoreCoordinator();

  // ---- Queries (nullopt when the fetch fails) ----
  // Without a context they use threadSafetyMOC().
  std::optional<std::vector<BookshelfItem>> queryAllItems();
  std::optional<std::vector<BookshelfItem>> queryAllItems(const std::shared_ptr<NSManagedObjectContext>& context);
  // Online items only (isLocalBook NO), orderIndex descending.
  std::optional<std::vector<BookshelfItem>> queryRemoteItems();
  std::optional<std::vector<BookshelfItem>> queryRemoteItems(const std::shared_ptr<NSManagedObjectContext>& context);
  // The item whose book has that comic id; empty when none.
  BookshelfItem queryItemByComicId(const std::string& comicId);
  BookshelfItem queryItemByComicId(const std::string& comicId, const std::shared_ptr<NSManagedObjectContext>& context);
  // The author with that id (nullopt: the author whose id is nil).
  BookAuthorItem queryAuthorByKoluUserId(const std::optional<std::string>& koluUserId);
  // Items whose name, author nickname, or the pinyin or pinyin initials of
  // either contain the text, ignoring case; queryAllItems order. An empty
  // text matches nothing.
  std::optional<std::vector<BookshelfItem>> queryItemsByComicNameOrAuthorName(const std::string& searchText);

  // ---- Creation ----
  // Inserts a shelf item and its book into `context` (not saved); its
  // orderIndex is the largest on the shelf + 1. The name is stored as plain
  // text. Empty when the context cannot insert.
  BookshelfItem generateItemWithId(const std::string& bookshelfId, int chapterCount, const std::string& comicId,
                                   const std::string& coverUrl, const NSDate& createTime, bool isLocalBook,
                                   const std::string& name, const std::string& newChapterId,
                                   const std::shared_ptr<NSManagedObjectContext>& context);
  // The existing author with that id, else a new one saved in the main
  // context. Main thread.
  BookAuthorItem checkAndGenerateAuthorWithKoluUserId(const std::optional<std::string>& koluUserId,
                                                      const std::string& coverUrl, const std::string& desc,
                                                      const std::string& gender, const std::string& name,
                                                      const std::string& nickName, const std::string& dravoUrl);
  // Finds or creates the shelf entry of a comic described by a server reply
  // object ("comic_id", "id", "chapter_num", "cover", "create_time", "name",
  // "new_id", "author"). Main thread.
  BookshelfItem generateItemWithJsonObj(const Json& comic, bool sendNotification);
  BookshelfItem generateItemWithJsonObj(const Json& comic) { return generateItemWithJsonObj(comic, true); }

  // ---- Changes ----
  // Exchanges the two items' orderIndex and saves.
  void swapItem(BookshelfItem& item, BookshelfItem& otherItem);
  void resetHiddenBookshelfItem();
  // Removes one shelf entry. A local comic takes its archive in Documents,
  // its unpack folder and its scan record with it.
  void deleteItemByComicId(const std::string& comicId);
  void deleteItemByComicId(const std::string& comicId, const std::shared_ptr<NSManagedObjectContext>& context);
  // The same, keeping the archive file (a changed archive imported again).
  void deleteItemKeepingArchiveByComicId(const std::string& comicId,
                                         const std::shared_ptr<NSManagedObjectContext>& context);
  // Removes every online entry (imported comics stay), saves, and posts
  // BookshelfChangedNotification when asked.
  void deleteAllItemsAndNotifyChanged(bool notify);

  // ---- Synchronisation with the account's shelf (main thread) ----
  // Starts a synchronisation unless one runs.
  void requestRemoteData();
  void preRequestRemoteData() { requestRemoteData(); }
  // requestRemoteData 600 s from now (replacing a pending one).
  void startTimingSyncRequest();
  // Cancels every delayed call scheduled on the manager.
  void cancelTimingSyncRequest();
  // Cancels the running request silently: no handler, no notification, no
  // re-synchronisation.
  void cancelCurrentSyncRequest();
  bool isSyncing() const { return isSyncing_; }
  std::shared_ptr<HttpRequest> currentRequest() const { return currentRequest_.lock(); }
  // Login or logout: cancel a running synchronisation (its answer belongs to
  // the previous account), remove every online entry, synchronise again.
  void userLoginEvent();
  void userLogoutEvent();
  void removeLoginAndLogoutObserver();
  // The merge of the account's list (nullptr or an array of comic objects).
  void updateAllBooksWithRemoteList(const Json* list);
  // Asks the server to remove the comic, then removes it from the store (or
  // brings it back when refused).
  void deleteItemAndNotifyServerByComicId(const std::string& comicId);

  // ---- New-chapter flags ----
  void updateNewChapterId(const std::string& newChapterId, const std::string& comicId);
  void checkAndMarkChapterUpdatePrompted();
  void deleteNewChapterUpdateIconByComicId(const std::string& comicId);
  // Hands the number of unannounced updates to the shelf tab's badge.
  void notifyUpdateCountOnAppIcon();
  // The number notifyUpdateCountOnAppIcon hands over.
  int unpromptedUpdateCount();
  // Moves flagged entries to the top; true when any moved.
  bool sortBooksByUpdateState();

  // ---- Reading reports kept while offline ----
  // Stores one record handed over by the reader ("userId", "chapterId",
  // "comicId", "readNum", "lastReadNum") and saves.
  void saveRecentReadInfo(const Json& readInfo);
  // Uploads the stored records in one batch when the network is reachable;
  // the records sent are deleted after a 2xx answer, and NotifyViewRefresh
  // is posted for each comic in it. Records kept while nobody was logged in
  // wait for a login and then go up as that account's readings.
  void uploadRecentReadInfos();
  void networkAvailable(const NSNotification& notification);
  // lastReadNum of the latest stored record of that chapter, else
  // BookshelfNoLastReadPage.
  int chapterLastReadPage(const std::string& chapterId, const std::string& comicId);
  // True while an upload request runs.
  bool isUploadingRecentReads() const { return uploadInFlight_; }

 private:
  BookshelfManager() = default;
  void setUp();
  void handleSyncAnswer(const std::shared_ptr<HttpRequest>& request);
  void uploadAgainIfAsked();
  void finishSync(bool answered);
  void deleteItem(const std::string& comicId, const std::shared_ptr<NSManagedObjectContext>& context,
                  bool removeArchive);
  // generateItemWithId with the orderIndex given (no fetch of the largest).
  BookshelfItem insertItemWithOrderIndex(const std::string& bookshelfId, int chapterCount, const std::string& comicId,
                                         const std::string& coverUrl, const NSDate& createTime, bool isLocalBook,
                                         const std::string& name, const std::string& newChapterId, int orderIndex,
                                         const std::shared_ptr<NSManagedObjectContext>& context);
  // The merge of a non-empty list of comic objects, unsaved until its one
  // save at the end; false (changes left for the caller to roll back) when
  // any step fails.
  bool mergeSortedRemoteList(std::vector<const Json*>& sorted,
                             const std::shared_ptr<NSManagedObjectContext>& context);
  // Links a new entry's book to the reply's author, creating the author
  // (unsaved) when `authorById` has none with that id.
  void attachAuthor(const Json& comic, BookItem book,
                    std::map<std::optional<std::string>, BookAuthorItem>& authorById,
                    const std::shared_ptr<NSManagedObjectContext>& context);
  std::optional<std::vector<BookshelfItem>> fetchItems(const std::shared_ptr<NSManagedObjectContext>& context,
                                                       const std::optional<NSPredicate>& predicate);
  // The entries of the index's matches, in its order, from `context`; nullopt
  // when one is gone or the store changed meanwhile (the caller then searches
  // the whole shelf).
  std::optional<std::vector<BookshelfItem>> materializeMatches(const ShelfSearchIndex::Matches& matches,
                                                               const std::shared_ptr<NSManagedObjectContext>& context);
  // queryAllItems with every book and author loaded too (kept in `related`).
  std::optional<std::vector<BookshelfItem>> queryShelfWithBooksAndAuthors(
      const std::shared_ptr<NSManagedObjectContext>& context, std::vector<ManagedEntity>& related);
  // The search over the context's own view of the whole shelf (`needle` lower-cased).
  std::optional<std::vector<BookshelfItem>> searchWholeShelf(const std::string& needle,
                                                             const std::shared_ptr<NSManagedObjectContext>& context);

  std::mutex stackMutex_;
  std::shared_ptr<const NSManagedObjectModel> model_;
  std::shared_ptr<NSPersistentStoreCoordinator> coordinator_;
  bool stackFailed_ = false;
  std::mutex mainContextMutex_;
  std::shared_ptr<NSManagedObjectContext> mainContext_;
  // The lower-cased name, pinyin and initials of every name searched so far.
  ShelfSearchForms searchForms_;
  // The saved shelf's names and nicknames, kept until the store changes.
  ShelfSearchIndex searchIndex_;

  bool isSyncing_ = false;
  std::weak_ptr<HttpRequest> currentRequest_;  // the HTTP client keeps it alive while it runs
  bool uploadInFlight_ = false;
  bool uploadAgain_ = false;  // a trigger came while a batch was on its way

  ObserverToken networkObserver_;
  ObserverToken loginObserver_;
  ObserverToken logoutObserver_;
};
