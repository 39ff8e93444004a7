#pragma once
// The search store ("SearchModels.sqlite" in Caches, model "SearchModels"):
// the user's search history, one entry per distinct text with the latest
// search first, and the hot words the server recommends.
//
// Hot words come from POST "http://<API host>/qz/getSearchHot" (common
// headers, default form fields). The reply is a JSON object; each member
// becomes one word (value = word, name = key) in the reply's member order.
// The words are fetched at start, on demand, and again 600 s after every
// answer or failure; at most one re-request is pending and a new request
// replaces a running one. A reply that is not a JSON object is a failure:
// the stored words stay.
//
// A store that cannot be opened leaves search usable without it: the lists
// are empty and nothing is recorded.
//
// Threads: everything is called on the main thread and uses mainThreadMOC;
// other threads get a new context from each threadSafetyMOC() call.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/search/SearchHistoryKeyItem.h"
#include "catalogue/search/SearchHotKeyItem.h"
#include "catalogue/search/SearchManagerDelegate.h"
#include "store/NSManagedObjectContext.h"
#include "store/NSManagedObjectModel.h"
#include "store/NSPersistentStoreCoordinator.h"

class HttpRequest;

inline constexpr char SearchStoreFileName[] = "SearchModels.sqlite";
inline constexpr char SearchModelName[] = "SearchModels";
// Seconds from an answer or failure of the hot-word request to the next one.
inline constexpr double SearchHotKeyRefreshInterval = 600.0;
// The delayed perform of the next hot-word request (target: the manager).
inline constexpr char SearchHotKeyRefreshPerformName[] = "innerRequestHotKeys";

class SearchManager : public std::enable_shared_from_this<SearchManager> {
 public:
  static std::shared_ptr<SearchManager> sharedManager();
  // Drops the shared manager with its request and pending re-request (tests).
  static void resetSharedManager();
  ~SearchManager();
  SearchManager(const SearchManager&) = delete;
  SearchManager& operator=(const SearchManager&) = delete;

  // ---- Delegate (not retained) ----
  std::shared_ptr<SearchManagerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SearchManagerDelegate>& delegate) { delegate_ = delegate; }

  // ---- Hot words ----
  // Starts a hot-word request now.
  void preRequestHotKeys();
  // Cancels the running request without handling it (a pending re-request
  // stays) and tells the delegate onSearchHotKeyResponse.
  void cancelRequestHotKeys();
  // The running hot-word request, else nullptr.
  std::shared_ptr<HttpRequest> req() const { return req_.lock(); }
  bool isHotKeyRefreshPending() const;
  // Every hot word, orderIndex ascending (empty without a store).
  std::optional<std::vector<SearchHotKeyItem>> queryAllSearchHotKeys();
  // Appends one word after the others and saves.
  void pushHotKey(const std::string& word, const std::string& serverKey);
  // Replaces every stored word by the members of a reply object, in order,
  // in one save.
  void replaceHotKeysWithReply(const Json& reply);

  // ---- History ----
  // Every entry, orderIndex descending (empty without a store).
  std::optional<std::vector<SearchHistoryKeyItem>> queryAllSearchHistoryKeys();
  // The entry with exactly this text (the newest one should there be
  // several); empty when none.
  SearchHistoryKeyItem querySearchHistoryKey(const std::string& text);
  // Records a search: the entry of that text, or a new one, becomes the most
  // recent. A failed save is ignored.
  void pushHistoryKey(const std::string& text);
  void removeAllHistoryKeys();

  // ---- Store stack ----
  std::shared_ptr<const NSManagedObjectModel> managedObjectModel();
  std::shared_ptr<NSPersistentStoreCoordinator> persistentStoreCoordinator();
  std::shared_ptr<NSManagedObjectContext> mainThreadMOC();
  std::shared_ptr<NSManagedObjectContext> threadSafetyMOC();
  std::shared_ptr<NSManagedObjectContext> generateMOC();

 private:
  SearchManager() = default;
  void innerRequestHotKeys();
  void scheduleHotKeyRefresh();
  void handleHotKeyAnswer(const std::shared_ptr<HttpRequest>& request);
  void handleHotKeyFailure();
  // The largest orderIndex of the entity's objects, 0 when none.
  int maxOrderIndex(const std::shared_ptr<NSManagedObjectContext>& context, const char* entityName);
  // Every object of T's entity by orderIndex; empty without a context.
  template <typename T>
  std::optional<std::vector<T>> queryAll(bool ascending, const std::shared_ptr<NSManagedObjectContext>& context);
  // Reads and changes of one operation stay in one context (off the main
  // thread each threadSafetyMOC() call makes a new one).
  SearchHistoryKeyItem querySearchHistoryKey(const std::string& text,
                                             const std::shared_ptr<NSManagedObjectContext>& context);

  std::weak_ptr<SearchManagerDelegate> delegate_;
  std::weak_ptr<HttpRequest> req_;  // the HTTP client keeps it alive while it runs

  std::mutex stackMutex_;
  std::shared_ptr<const NSManagedObjectModel> model_;
  std::shared_ptr<NSPersistentStoreCoordinator> coordinator_;
  bool stackFailed_ = false;
  std::shared_ptr<NSManagedObjectContext> mainContext_;
};
