// The shelf store stack, its queries, the creation of shelf entries and the
// changes that do not involve the server.

#include "library/shelf/BookshelfManager.h"

#include <algorithm>
#include <cctype>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "common/Utils.h"
#include "foundation/DelayedPerform.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "library/shelf/LocalBookItem.h"
#include "library/shelf/LocalBookManager.h"
#include "net/HttpRequest.h"
#include "net/NetworkMonitor.h"
#include "shell/AppContext.h"
#include "store/StoreGeneration.h"

namespace {

// Function-local statics are built on first use, so the mutex and the pointer below exist whenever
// sharedManager() is first called, even during static initialisation. Read or change
// managerInstance() only with this mutex held.
std::mutex& managerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<BookshelfManager>& managerInstance() {
  static std::shared_ptr<BookshelfManager> instance;
  return instance;
}

// Works byte by byte; the unsigned char parameter matters because std::tolower is undefined for
// negative values, which a plain char may hold for non-ASCII text. In the default C locale only A
// to Z change, so UTF-8 sequences of other scripts pass through intact.
std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// ---------------------------------------------------------------- lifetime

std::shared_ptr<BookshelfManager> BookshelfManager::sharedManager() {
  // The lock stays held through setUp(), so a second thread asking meanwhile waits and gets a
  // manager with its observers registered. The mutex is not recursive: nothing that setUp() runs
  // on this thread may call sharedManager(), or it would deadlock.
  std::lock_guard lock(managerMutex());
  auto& instance = managerInstance();
  if (!instance) {
    // The constructor is private, so std::make_shared could not reach it. setUp() has to wait
    // until a shared_ptr owns the object, because weak_from_this() is empty before that.
    instance = std::shared_ptr<BookshelfManager>(new BookshelfManager());
    instance->setUp();
  }
  return instance;
}

void BookshelfManager::resetSharedManager() {
  // Declared outside the locked block so that, if this was the last reference, the destructor runs
  // after the mutex is released. It cancels a request, and code reached from there could then call
  // sharedManager() without deadlocking.
  std::shared_ptr<BookshelfManager> old;
  {
    std::lock_guard lock(managerMutex());
    old = std::move(managerInstance());
  }
}

void BookshelfManager::setUp() {
  // An entry hidden for a removal that never got its answer would otherwise stay out of the grid
  // for good. This first query also opens the store stack.
  resetHiddenBookshelfItem();
  // The observer closures hold only a weak pointer, so registering them does not keep the manager
  // alive. Each locks it for the length of one call, which keeps the manager from being destroyed
  // halfway through a handler.
  std::weak_ptr<BookshelfManager> weak = weak_from_this();
  auto& center = NSNotificationCenter::defaultCenter();
  networkObserver_ = center.addObserver(kNetworkReachabilityChangedNotification, [weak](const NSNotification& note) {
    if (auto self = weak.lock()) self->networkAvailable(note);
  });
  logoutObserver_ = center.addObserver(UserLogoutNotificationKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->userLogoutEvent();
  });
  loginObserver_ = center.addObserver(UserLoginNotificationKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->userLoginEvent();
  });
  uploadRecentReadInfos();
}

BookshelfManager::~BookshelfManager() {
  // Delayed calls are registered under this address and must be withdrawn before the object goes.
  // The request is held weakly, so lock() gives nothing when it has already ended.
  DelayedPerform::cancelPreviousPerformRequests(this);
  if (auto request = currentRequest_.lock()) request->cancel();
}

// ---------------------------------------------------------------- stack

std::shared_ptr<const NSManagedObjectModel> BookshelfManager::managedObjectModel() {
  // A failed load is not remembered: model_ stays empty and the next call tries again. Once
  // loaded, the same model is handed to every caller.
  std::lock_guard lock(stackMutex_);
  if (!model_) {
    auto model = NSManagedObjectModel::modelNamed(NSBundle::mainBundle().resourcePath(), BookshelfModelName);
    if (!model) {
      Log::error() << "shelf store: model unavailable: " << model.error().message;
      return nullptr;
    }
    model_ = *model;
  }
  return model_;
}

std::shared_ptr<NSPersistentStoreCoordinator> BookshelfManager::persistentStoreCoordinator() {
  // Fetched before the lock is taken, because managedObjectModel() locks the same non-recursive
  // stackMutex_.
  auto model = managedObjectModel();
  std::lock_guard lock(stackMutex_);
  // One return covers three cases: an open coordinator is handed out, while an earlier failure or
  // a missing model gives nullptr, since coordinator_ is then still empty. A missing model does
  // not set stackFailed_, so a later call can still succeed.
  if (coordinator_ || stackFailed_ || !model) return coordinator_;
  const std::string path = NSFileManager::join(NSStringAdditions::cachePath(), BookshelfStoreFileName);
  StoreOptions options;
  options.automaticMigration = true;
  auto opened = NSPersistentStoreCoordinator::open(model, path, options);
  if (!opened) {
    // A damaged or unmigratable file: keep it aside and start a new store.
    // The online shelf comes back from the account and imports from
    // Documents; waiting reading reports are lost.
    Log::error() << "shelf store: cannot open " << path << ": " << opened.error().message;
    // There is one fixed name for the file kept aside, so a copy from an earlier failure is
    // destroyed first to make room for the move.
    const std::string aside = path + ".damaged";
    (void)NSPersistentStoreCoordinator::destroySQLiteStore(aside);
    auto& files = NSFileManager::defaultManager();
    // When the move fails the file is destroyed instead; either way the path has to be free, or
    // the second open would meet the same unreadable file.
    if (!files.moveItemAtPath(path, aside).ok()) (void)NSPersistentStoreCoordinator::destroySQLiteStore(path);
    // SQLite keeps its write-ahead log and shared-memory index beside the database under these
    // suffixes. Left in place, they would be taken as belonging to the new database.
    for (const char* companion : {"-wal", "-shm"}) (void)files.removeItemAtPath(path + companion);
    opened = NSPersistentStoreCoordinator::open(model, path, options);
  }
  if (!opened) {
    Log::error() << "shelf store: unavailable: " << opened.error().message;
    // Later calls return nullptr at the check above instead of repeating the recovery, which moves
    // and deletes files, on each query.
    stackFailed_ = true;
    return nullptr;
  }
  coordinator_ = *opened;
  return coordinator_;
}

std::shared_ptr<NSManagedObjectContext> BookshelfManager::generateMOC() {
  // Nothing here keeps the new context: the caller owns it and must hold it for as long as it uses
  // objects fetched from it.
  auto coordinator = persistentStoreCoordinator();
  if (!coordinator) return nullptr;
  return NSManagedObjectContext::create(coordinator);
}

std::shared_ptr<NSManagedObjectContext> BookshelfManager::mainThreadMOC() {
  // Made once under its own lock: the manager may be created, and asked for
  // this context, from the import queue while the main thread asks too.
  std::lock_guard lock(mainContextMutex_);
  // generateMOC() takes stackMutex_ while mainContextMutex_ is held, so the order is always this
  // lock first, then the stack's; taking them the other way round could deadlock. A nullptr result
  // is not kept as final, and the next call asks again.
  if (!mainContext_) mainContext_ = generateMOC();
  return mainContext_;
}

std::shared_ptr<NSManagedObjectContext> BookshelfManager::threadSafetyMOC() {
  // Off the main thread two calls give two separate contexts, so unsaved changes made in one are
  // not seen through the other. Work made of several steps should call this once and pass the
  // result on.
  return Dispatch::isMainThread() ? mainThreadMOC() : generateMOC();
}

// ---------------------------------------------------------------- queries

std::optional<std::vector<BookshelfItem>> BookshelfManager::fetchItems(
    const std::shared_ptr<NSManagedObjectContext>& context, const std::optional<NSPredicate>& predicate) {
  // A missing context is reported like a failed fetch, so callers can pass on threadSafetyMOC()
  // unchecked. An empty shelf is different: it gives an empty vector, not nullopt.
  if (!context) return std::nullopt;
  auto request = ManagedEntity::fetchRequest<BookshelfItem>();
  request.setPredicate(predicate);
  request.setSortDescriptors({NSSortDescriptor("orderIndex", false)});
  // Loads the attribute values together with the rows; otherwise the first read of each item could
  // cost its own trip to the store.
  request.setReturnsObjectsAsFaults(false);
  auto items = ManagedEntity::fetch<BookshelfItem>(context, request);
  if (!items) {
    Log::warn() << "shelf store: fetch failed: " << items.error().message;
    return std::nullopt;
  }
  return std::move(*items);
}

// On a background thread the context made here is not handed back to the caller, so code that goes
// on using the items there should hold its own context and call the overload below.
std::optional<std::vector<BookshelfItem>> BookshelfManager::queryAllItems() { return queryAllItems(threadSafetyMOC()); }

std::optional<std::vector<BookshelfItem>> BookshelfManager::queryAllItems(
    const std::shared_ptr<NSManagedObjectContext>& context) {
  return fetchItems(context, std::nullopt);
}

std::optional<std::vector<BookshelfItem>> BookshelfManager::queryRemoteItems() {
  return queryRemoteItems(threadSafetyMOC());
}

std::optional<std::vector<BookshelfItem>> BookshelfManager::queryRemoteItems(
    const std::shared_ptr<NSManagedObjectContext>& context) {
  return fetchItems(context, NSPredicate::predicateWithFormat("isLocalBook == %@", {false}));
}

BookshelfItem BookshelfManager::queryItemByComicId(const std::string& comicId) {
  return queryItemByComicId(comicId, threadSafetyMOC());
}

BookshelfItem BookshelfManager::queryItemByComicId(const std::string& comicId,
                                                   const std::shared_ptr<NSManagedObjectContext>& context) {
  // An empty item stands for no context, a failed fetch and no match alike; the caller cannot tell
  // them apart.
  if (!context) return {};
  auto request = ManagedEntity::fetchRequest<BookshelfItem>();
  // The key path goes through the linked book, so an entry without a book is never found. With the
  // limit of 1 and no sort order, which of several entries with the same comic id comes back is
  // not defined.
  request.setPredicate(NSPredicate::predicateWithFormat("bookItem.comicId == %@", {comicId}));
  request.setFetchLimit(1);
  auto items = ManagedEntity::fetch<BookshelfItem>(context, request);
  if (!items || items->empty()) return {};
  return items->front();
}

BookAuthorItem BookshelfManager::queryAuthorByKoluUserId(const std::optional<std::string>& koluUserId) {
  auto context = threadSafetyMOC();
  if (!context) return {};
  auto request = ManagedEntity::fetchRequest<BookAuthorItem>();
  // A nil id needs its own predicate, as there is no value to bind. An empty string is an ordinary
  // value: "" finds an author stored with the id "", not the one whose id is nil.
  request.setPredicate(koluUserId ? NSPredicate::predicateWithFormat("koluUserId == %@", {*koluUserId})
                                  : NSPredicate::predicateWithFormat("koluUserId == nil"));
  request.setFetchLimit(1);
  auto authors = ManagedEntity::fetch<BookAuthorItem>(context, request);
  if (!authors || authors->empty()) return {};
  return authors->front();
}

std::optional<std::vector<BookshelfItem>> BookshelfManager::queryItemsByComicNameOrAuthorName(
    const std::string& searchText) {
  auto context = threadSafetyMOC();
  if (!context) return std::nullopt;
  // The stored search forms are lower-cased, so the text has to be lowered the same way before
  // either search path uses it.
  const std::string needle = lowercased(searchText);
  // The kept index describes the saved shelf; a context with unsaved changes
  // is searched through its own view of the shelf instead.
  if (!context->hasChanges()) {
    std::vector<ManagedEntity> related;  // kept while the index reads the links
    // The lambda supplies the shelf with its books and authors when the index needs to read it,
    // and fills `related`, which has to outlive the call for those links to stay loaded.
    auto matches = searchIndex_.match(
        needle, context, [&] { return queryShelfWithBooksAndAuthors(context, related); }, searchForms_);
    if (!matches) return std::nullopt;
    // A nullopt here is not an error: the kept matches no longer fit the store, and control falls
    // through to the full search below.
    if (auto found = materializeMatches(*matches, context)) return found;
  }
  return searchWholeShelf(needle, context);
}

std::optional<std::vector<BookshelfItem>> BookshelfManager::materializeMatches(
    const ShelfSearchIndex::Matches& matches, const std::shared_ptr<NSManagedObjectContext>& context) {
  // With no keys to look up, the result is whatever entries the index already handed over,
  // possibly none.
  if (matches.itemKeys.empty()) return matches.items;
  std::vector<BookshelfItem> found;
  found.reserve(matches.itemKeys.size());
  // Walking the keys in order keeps the index's ordering. The generation is compared after the
  // loop, not before it, so that a save landing during these lookups is noticed too.
  for (auto key : matches.itemKeys) {
    auto object = context->existingObjectWithID({BookshelfItem::kEntityName, key});
    if (!object) return std::nullopt;  // gone since the index was built
    found.emplace_back(*object);
  }
  // A save that landed meanwhile may have changed what matches.
  if (StoreGeneration::current() != matches.generation) return std::nullopt;
  return found;
}

std::optional<std::vector<BookshelfItem>> BookshelfManager::queryShelfWithBooksAndAuthors(
    const std::shared_ptr<NSManagedObjectContext>& context, std::vector<ManagedEntity>& related) {
  // Only this fetch decides success. If loading the books or authors fails, the entries are still
  // returned and their links are simply read one by one.
  auto all = queryAllItems(context);
  if (!all) return std::nullopt;
  // Every book and author in one fetch each, so walking the entries' links
  // finds them in the context instead of asking the store per entry (the
  // context holds its objects weakly: `related` keeps them meanwhile).
  if (auto books = ManagedEntity::fetch<BookItem>(context, ManagedEntity::fetchRequest<BookItem>())) {
    related.insert(related.end(), books->begin(), books->end());
  }
  if (auto authors = ManagedEntity::fetch<BookAuthorItem>(context, ManagedEntity::fetchRequest<BookAuthorItem>())) {
    related.insert(related.end(), authors->begin(), authors->end());
  }
  return all;
}

std::optional<std::vector<BookshelfItem>> BookshelfManager::searchWholeShelf(
    const std::string& needle, const std::shared_ptr<NSManagedObjectContext>& context) {
  std::vector<ManagedEntity> related;  // kept while the links are read
  // `related` is filled here and must stay in scope until the loop below ends, as it holds the
  // books and authors that the loop reaches through each entry.
  auto all = queryShelfWithBooksAndAuthors(context, related);
  if (!all) return std::nullopt;
  std::vector<BookshelfItem> found;
  // An empty text would match every name; it matches nothing instead.
  if (needle.empty()) return found;
  for (const auto& item : *all) {
    auto book = item.bookItem();
    if (!book) continue;
    auto name = book.name();
    // A book without a name counts as no match and goes on to the author test.
    bool matches = name && searchForms_.matches(*name, needle);
    // The author link is followed only when the name did not match, which spares the lookup and
    // keeps an entry matching both ways from being added twice.
    if (!matches) {
      auto author = book.inAuthorItem();
      auto nickName = author ? author.koluNickName() : std::nullopt;
      matches = nickName && searchForms_.matches(*nickName, needle);
    }
    if (matches) found.push_back(item);
  }
  return found;
}

// ---------------------------------------------------------------- creation

BookshelfItem BookshelfManager::generateItemWithId(const std::string& bookshelfId, int chapterCount,
                                                   const std::string& comicId, const std::string& coverUrl,
                                                   const NSDate& createTime, bool isLocalBook,
                                                   const std::string& name, const std::string& newChapterId,
                                                   const std::shared_ptr<NSManagedObjectContext>& context) {
  if (!context) return {};
  // Stays 0 for an empty shelf, so the first entry gets orderIndex 1. With entries at 7, 4 and 2
  // the fetch below returns the 7, and the new entry gets 8, which puts it first in the descending
  // order.
  int largest = 0;
  {
    auto request = ManagedEntity::fetchRequest<BookshelfItem>();
    request.setSortDescriptors({NSSortDescriptor("orderIndex", false)});
    request.setFetchLimit(1);
    auto top = ManagedEntity::fetch<BookshelfItem>(context, request);
    if (top && !top->empty()) largest = top->front().orderIndex();
  }
  return insertItemWithOrderIndex(bookshelfId, chapterCount, comicId, coverUrl, createTime, isLocalBook, name,
                                  newChapterId, largest + 1, context);
}

BookshelfItem BookshelfManager::insertItemWithOrderIndex(const std::string& bookshelfId, int chapterCount,
                                                         const std::string& comicId, const std::string& coverUrl,
                                                         const NSDate& createTime, bool isLocalBook,
                                                         const std::string& name, const std::string& newChapterId,
                                                         int orderIndex,
                                                         const std::shared_ptr<NSManagedObjectContext>& context) {
  if (!context) return {};
  // Entry and book are created in the same context because they are linked below. Nothing is saved
  // here: the caller has to save, which lets it insert many entries and write them once.
  auto item = ManagedEntity::insert<BookshelfItem>(context);
  auto book = ManagedEntity::insert<BookItem>(context);
  if (!item || !book) return {};
  item.setBookshelfId(bookshelfId);
  book.setChapterCount(chapterCount);
  book.setComicId(comicId);
  book.setCoverUrl(coverUrl);
  book.setCreateTime(createTime);
  // Names can arrive with HTML markup or entities; "A &amp; B" is stored as "A & B", so lists and
  // searches work on the text the user sees.
  book.setName(NSStringHTML::stringByConvertingHTMLToPlainText(name));
  book.setChapterNewId(newChapterId);
  item.setIsLocalBook(isLocalBook);
  item.setOrderIndex(orderIndex);
  // A comic just added has no unseen update, so both flags start cleared. isHidden is not set, as
  // it reads as false when absent.
  item.setIsNeedTipUpdate(false);
  item.setIsPromptedUpdate(false);
  item.setBookItem(book);
  return item;
}

BookAuthorItem BookshelfManager::checkAndGenerateAuthorWithKoluUserId(
    const std::optional<std::string>& koluUserId, const std::string& coverUrl, const std::string& desc,
    const std::string& gender, const std::string& name, const std::string& nickName, const std::string& dravoUrl) {
  // An existing author is returned as it is: the other arguments are ignored, so this call never
  // refreshes a stored cover, description or name.
  if (auto existing = queryAuthorByKoluUserId(koluUserId)) return existing;
  // The lookup above uses the calling thread's context and the insert uses the main one. They are
  // the same only on the main thread, which is why the call belongs there.
  auto context = mainThreadMOC();
  if (!context) return {};
  auto author = ManagedEntity::insert<BookAuthorItem>(context);
  if (!author) return {};
  author.setKoluUserId(koluUserId);
  author.setCover(coverUrl);
  author.setDescript(desc);
  author.setGender(gender);
  author.setName(NSStringHTML::stringByConvertingHTMLToPlainText(name));
  author.setKoluNickName(NSStringHTML::stringByConvertingHTMLToPlainText(nickName));
  author.setDravoUrl(dravoUrl);
  (void)context->save();
  return author;
}

BookshelfItem BookshelfManager::generateItemWithJsonObj(const Json& comic, bool sendNotification) {
  namespace D = NSDictionaryAdditions;
  auto context = mainThreadMOC();
  if (!context) return {};
  const std::string comicId = D::stringValueForKey(comic, "comic_id", "");
  // The lookup names the context explicitly so that a found entry, a new one and the author all
  // belong to the same context and can be linked.
  auto item = queryItemByComicId(comicId, context);
  bool isNew = false;
  if (!item) {
    // Each missing field falls back to "" or 0, so an incomplete reply still makes an entry. The
    // fixed false marks it as an online comic.
    item = generateItemWithId(D::stringValueForKey(comic, "id", ""), D::intValueForKey(comic, "chapter_num", 0),
                              comicId, Utils::makeBigSizeCoverUrl(D::stringValueForKey(comic, "cover", "")),
                              NSDate(static_cast<double>(D::intValueForKey(comic, "create_time", 0))), false,
                              D::stringValueForKey(comic, "name", ""), D::stringValueForKey(comic, "new_id", ""),
                              context);
    if (!item) return {};
    // Posted only for an entry inserted by this call; one that was already on the shelf is
    // returned without a notice.
    if (sendNotification) NSNotificationCenter::defaultCenter().postNotificationName(BookshelfChangedNotification);
    isNew = true;
  }

  // "author" is an object, or an array whose first element is one.
  const Json* authorObject = nullptr;
  // authorObject points into `comic` and copies nothing, so it is valid only while the reply
  // object lives. For [{"pen_name": "X"}] it points at the first element; for a string, a null or
  // an empty array it stays nullptr.
  if (const Json* value = D::valueForKey(comic, "author")) {
    if (value->is_object()) {
      authorObject = value;
    } else if (value->is_array() && !value->empty() && value->front().is_object()) {
      authorObject = &value->front();
    }
  }
  // Without an author object the id stays nullopt, so such comics share the one author whose id is
  // nil. An author object lacking "kolu_user_id" gives "" instead, which is a different author
  // record.
  std::optional<std::string> authorId;
  if (authorObject) authorId = D::stringValueForKey(*authorObject, "kolu_user_id", "");

  auto book = item.bookItem();
  // A known author is linked again even when the entry was found, so a comic whose author changed
  // follows the reply. Only a new entry goes on to the save at the end.
  if (auto author = queryAuthorByKoluUserId(authorId)) {
    if (book) book.setInAuthorItem(author);
    if (!isNew) return item;
  } else {
    // An empty object stands in for a missing author, so each key-path read below yields its ""
    // default without a separate branch. It has to outlive `source`, which refers to it.
    const Json empty = Json::object();
    const Json& source = authorObject ? *authorObject : empty;
    // Looks the id up once more before inserting, then saves the main context, which also writes
    // the new shelf entry inserted above.
    auto created = checkAndGenerateAuthorWithKoluUserId(
        authorId, D::stringValueForKeyPath(source, "cover", ""), D::stringValueForKeyPath(source, "description", ""),
        D::stringValueForKeyPath(source, "gender", ""), D::stringValueForKeyPath(source, "pen_name", ""),
        D::stringValueForKeyPath(source, "kolu_nickname", ""), D::stringValueForKeyPath(source, "dravo_url", ""));
    if (created && book) book.setInAuthorItem(created);
  }
  (void)context->save();
  return item;
}

// ---------------------------------------------------------------- changes

void BookshelfManager::swapItem(BookshelfItem& item, BookshelfItem& otherItem) {
  if (!item.isValid() || !otherItem.isValid()) return;
  // Kept aside because the next line overwrites it: items at 5 and 2 end at 2 and 5. No other
  // entry's orderIndex changes.
  const int first = item.orderIndex();
  item.setOrderIndex(otherItem.orderIndex());
  otherItem.setOrderIndex(first);
  if (auto context = item.managedObjectContext()) (void)context->save();
  // The two items may come from different contexts, and each context writes only its own changes.
  // When they share one, the save above already covered both.
  auto otherContext = otherItem.managedObjectContext();
  if (otherContext && otherContext != item.managedObjectContext()) (void)otherContext->save();
}

void BookshelfManager::resetHiddenBookshelfItem() {
  auto context = threadSafetyMOC();
  auto hidden = fetchItems(context, NSPredicate::predicateWithFormat("isHidden == YES"));
  // A null context makes fetchItems() return nullopt, so this test also guards the use of
  // `context` below, and it skips the save when nothing was hidden.
  if (!hidden || hidden->empty()) return;
  for (auto& item : *hidden) item.setIsHidden(false);
  (void)context->save();
}

void BookshelfManager::deleteItemByComicId(const std::string& comicId) {
  deleteItem(comicId, threadSafetyMOC(), true);
}

void BookshelfManager::deleteItemByComicId(const std::string& comicId,
                                           const std::shared_ptr<NSManagedObjectContext>& context) {
  deleteItem(comicId, context, true);
}

void BookshelfManager::deleteItemKeepingArchiveByComicId(const std::string& comicId,
                                                         const std::shared_ptr<NSManagedObjectContext>& context) {
  deleteItem(comicId, context, false);
}

void BookshelfManager::deleteItem(const std::string& comicId, const std::shared_ptr<NSManagedObjectContext>& context,
                                  bool removeArchive) {
  // With a null context the lookup gives an empty item, so the return below also keeps the
  // deletion at the end from using a null context.
  auto item = queryItemByComicId(comicId, context);
  if (!item) return;
  if (item.isLocalBook()) {
    // The files go first because their paths are read from the import record, which is reached
    // through the entry. Failed removals are ignored: the entry leaves the shelf even if a file is
    // already gone.
    if (auto record = item.localBookItem()) {
      auto& files = NSFileManager::defaultManager();
      // Paths from a damaged record are refused (nullopt), never widened.
      if (removeArchive) {
        if (auto archive = record.actualFileName()) (void)files.removeItemAtPath(*archive);
      }
      // Removed in both modes, so an archive imported again is not mixed with pages unpacked from
      // its earlier contents.
      if (auto folder = record.actualUncompressPath()) (void)files.removeItemAtPath(*folder);
      if (auto origin = record.originFileName()) {
        // Receives the same context as the entry, so both deletions work on one view of the store.
        LocalBookManager::sharedManager().deleteScanedBookByPath(*origin, context);
      }
    }
  }
  (void)context->deleteObject(item.object());
  (void)context->save();
}

void BookshelfManager::deleteAllItemsAndNotifyChanged(bool notify) {
  auto context = threadSafetyMOC();
  // One context serves both the query and the deletions, since an object can be deleted only
  // through the context it belongs to. A null context yields nullopt here and skips the block.
  if (auto remote = queryRemoteItems(context)) {
    for (const auto& item : *remote) (void)context->deleteObject(item.object());
    (void)context->save();
  }
  // Posted after the save, so observers that query again see the shortened shelf. It is sent
  // whenever asked for, even if there was nothing to remove.
  if (notify) NSNotificationCenter::defaultCenter().postNotificationName(BookshelfChangedNotification);
}
