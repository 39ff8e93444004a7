// SearchManager: the store stack, the history and the stored hot words.

#include "catalogue/search/SearchManager.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "foundation/DelayedPerform.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "net/HttpRequest.h"

namespace {

// A function-local static is built on first use, so the lock works even when called during static
// initialisation.
std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers must hold sharedMutex while they use this reference.
std::shared_ptr<SearchManager>& sharedInstance() {
  static std::shared_ptr<SearchManager> instance;
  return instance;
}

// A failed save is rolled back, or the rejected changes would stay pending in the context and be
// tried again with the next save.
void saveIgnoringFailure(const std::shared_ptr<NSManagedObjectContext>& context) {
  auto saved = context->save();
  if (!saved.ok()) {
    Log::warn() << "search store: save failed: " << saved.error().message;
    context->rollback();
  }
}

}  // namespace

// ---------------------------------------------------------------- lifetime

std::shared_ptr<SearchManager> SearchManager::sharedManager() {
  // The lock covers both the check and the creation, so two threads cannot each make a manager.
  std::lock_guard lock(sharedMutex());
  auto& instance = sharedInstance();
  if (!instance) instance = std::shared_ptr<SearchManager>(new SearchManager());
  return instance;
}

void SearchManager::resetSharedManager() {
  // Declared outside the locked block so that, if this was the last reference, the destructor runs
  // after the mutex is released. Callers that still hold the old manager keep it alive.
  std::shared_ptr<SearchManager> old;
  {
    std::lock_guard lock(sharedMutex());
    old = std::move(sharedInstance());
  }
}

SearchManager::~SearchManager() {
  // Delayed calls are registered under this object's address and must not fire once it is gone.
  // The request is held weakly, so it is cancelled only if it still exists.
  DelayedPerform::cancelPreviousPerformRequests(this);
  if (auto request = req_.lock()) request->cancel();
}

// ---------------------------------------------------------------- stack

std::shared_ptr<const NSManagedObjectModel> SearchManager::managedObjectModel() {
  std::lock_guard lock(stackMutex_);
  if (!model_) {
    auto model = NSManagedObjectModel::modelNamed(NSBundle::mainBundle().resourcePath(), SearchModelName);
    if (!model) {
      // A failed load is not remembered, so the next call tries again, unlike a failed store
      // opening.
      Log::error() << "search store: model unavailable: " << model.error().message;
      return nullptr;
    }
    model_ = *model;
  }
  return model_;
}

std::shared_ptr<NSPersistentStoreCoordinator> SearchManager::persistentStoreCoordinator() {
  // managedObjectModel takes stackMutex_ itself, so it has to be called before the lock below; the
  // other way round one thread would lock the mutex twice.
  auto model = managedObjectModel();
  std::lock_guard lock(stackMutex_);
  // After a failed opening coordinator_ is still null, and null is returned without another
  // attempt for the life of this manager.
  if (coordinator_ || stackFailed_ || !model) return coordinator_;
  const std::string path = NSFileManager::join(NSStringAdditions::cachePath(), SearchStoreFileName);
  // A new file is made with the model's tables; an existing one must match
  // the model as it stands (no automatic migration).
  StoreOptions options;
  options.automaticMigration = !NSFileManager::defaultManager().fileExistsAtPath(path);
  auto opened = NSPersistentStoreCoordinator::open(model, path, options);
  if (!opened) {
    // Search works on without a store: empty lists, nothing recorded.
    Log::error() << "search store: cannot open " << path << ": " << opened.error().message;
    stackFailed_ = true;
    return nullptr;
  }
  coordinator_ = *opened;
  return coordinator_;
}

std::shared_ptr<NSManagedObjectContext> SearchManager::generateMOC() {
  // Each call makes a new context over the one shared coordinator, or gives null when there is no
  // store.
  auto coordinator = persistentStoreCoordinator();
  if (!coordinator) return nullptr;
  return NSManagedObjectContext::create(coordinator);
}

std::shared_ptr<NSManagedObjectContext> SearchManager::mainThreadMOC() {
  // Made once and kept. mainContext_ is read and set without a lock, so this belongs on the main
  // thread only.
  if (!mainContext_) mainContext_ = generateMOC();
  return mainContext_;
}

std::shared_ptr<NSManagedObjectContext> SearchManager::threadSafetyMOC() {
  // Off the main thread each call yields a different context, so a method that reads, changes and
  // saves must fetch it once and pass it on.
  return Dispatch::isMainThread() ? mainThreadMOC() : generateMOC();
}

// ---------------------------------------------------------------- queries

template <typename T>
std::optional<std::vector<T>> SearchManager::queryAll(bool ascending,
                                                      const std::shared_ptr<NSManagedObjectContext>& context) {
  // No store gives an empty list, while a failed fetch gives nullopt, so callers can tell "nothing
  // there" from "could not read".
  if (!context) return std::vector<T>{};
  auto request = ManagedEntity::fetchRequest<T>();
  request.setSortDescriptors({NSSortDescriptor("orderIndex", ascending)});
  // Has the attribute values loaded with the fetch, so that reading each word needs no further
  // trip to the store.
  request.setReturnsObjectsAsFaults(false);
  auto items = ManagedEntity::fetch<T>(context, request);
  if (!items) {
    Log::warn() << "search store: fetch failed: " << items.error().message;
    return std::nullopt;
  }
  return std::move(*items);
}

std::optional<std::vector<SearchHistoryKeyItem>> SearchManager::queryAllSearchHistoryKeys() {
  return queryAll<SearchHistoryKeyItem>(false, threadSafetyMOC());
}

std::optional<std::vector<SearchHotKeyItem>> SearchManager::queryAllSearchHotKeys() {
  return queryAll<SearchHotKeyItem>(true, threadSafetyMOC());
}

// Sorts downwards and fetches one object, so only the top entry is read. An empty or failed fetch
// gives 0, which makes the first index handed out 1.
int SearchManager::maxOrderIndex(const std::shared_ptr<NSManagedObjectContext>& context, const char* entityName) {
  NSFetchRequest request(entityName);
  request.setSortDescriptors({NSSortDescriptor("orderIndex", false)});
  request.setFetchLimit(1);
  auto top = context->executeFetchRequest(request);
  if (!top || top->empty()) return 0;
  return static_cast<int>(top->front()->integerForKey("orderIndex").value_or(0));
}

SearchHistoryKeyItem SearchManager::querySearchHistoryKey(const std::string& text) {
  return querySearchHistoryKey(text, threadSafetyMOC());
}

SearchHistoryKeyItem SearchManager::querySearchHistoryKey(const std::string& text,
                                                          const std::shared_ptr<NSManagedObjectContext>& context) {
  // An empty item stands for "not found", and callers test it as a boolean.
  if (!context) return {};
  auto request = ManagedEntity::fetchRequest<SearchHistoryKeyItem>();
  // The keyword is passed as an argument and not pasted into the format, so quotes in it do not
  // alter the predicate.
  request.setPredicate(NSPredicate::predicateWithFormat("text == %@", {text}));
  // Should several entries hold the same text, the one created last is taken.
  request.setSortDescriptors({NSSortDescriptor("createTime", false)});
  request.setFetchLimit(1);
  auto found = ManagedEntity::fetch<SearchHistoryKeyItem>(context, request);
  if (!found || found->empty()) return {};
  return found->front();
}

// ---------------------------------------------------------------- changes

void SearchManager::pushHistoryKey(const std::string& text) {
  auto context = threadSafetyMOC();
  if (!context) return;
  // With indexes 1, 2, 3, searching the oldest word again moves it to 4 and leaves 1 unused; only
  // the order counts, so gaps do no harm. Lookup, change and save share this one context.
  const int next = maxOrderIndex(context, SearchHistoryKeyItem::kEntityName) + 1;
  if (auto existing = querySearchHistoryKey(text, context)) {
    existing.setOrderIndex(next);
  } else {
    auto item = ManagedEntity::insert<SearchHistoryKeyItem>(context);
    if (!item) return;
    item.setCreateTime(NSDate::date());
    item.setText(text);
    item.setOrderIndex(next);
  }
  saveIgnoringFailure(context);
}

void SearchManager::removeAllHistoryKeys() {
  auto context = threadSafetyMOC();
  if (!context) return;
  auto all = queryAll<SearchHistoryKeyItem>(false, context);
  if (!all) return;
  for (const auto& item : *all) (void)context->deleteObject(item.object());
  // All deletions go into a single save, so a failure rolls back the lot and the history stays
  // whole.
  saveIgnoringFailure(context);
}

void SearchManager::pushHotKey(const std::string& word, const std::string& serverKey) {
  auto context = threadSafetyMOC();
  if (!context) return;
  auto item = ManagedEntity::insert<SearchHotKeyItem>(context);
  if (!item) return;
  // Puts the word after those already stored, one above the highest index.
  item.setOrderIndex(maxOrderIndex(context, SearchHotKeyItem::kEntityName) + 1);
  item.setText(word);
  item.setKey(serverKey);
  saveIgnoringFailure(context);
}

void SearchManager::replaceHotKeysWithReply(const Json& reply) {
  // Uses the kept main-thread context, so this has to run on the main thread.
  auto context = mainThreadMOC();
  if (!context) return;
  if (auto old = queryAll<SearchHotKeyItem>(true, context)) {
    // The old words are only marked for deletion here; they share the save at the end with the new
    // ones, so a failed save brings them back.
    for (const auto& item : *old) (void)context->deleteObject(item.object());
  }
  int order = 0;
  for (const auto& [key, value] : reply.items()) {
    // A member without a text value (null, array, object) shows no word.
    auto word = NSDictionaryAdditions::toText(value);
    if (!word) continue;
    auto item = ManagedEntity::insert<SearchHotKeyItem>(context);
    // If an insert fails the loop stops, and the words added so far are still saved.
    if (!item) break;
    // Counted only for members that give a word, so the numbers have no gaps: of three members
    // with a null second, the others get 1 and 2.
    item.setOrderIndex(++order);
    item.setText(*word);
    item.setKey(key);
  }
  saveIgnoringFailure(context);
}
