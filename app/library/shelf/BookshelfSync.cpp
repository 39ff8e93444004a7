// BookshelfManager: synchronisation with the account's shelf, removal with
// the server's answer, and the new-chapter flags behind the shelf badge.

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/DelayedPerform.h"
#include "foundation/JsonReading.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/ShelfScreenHooks.h"
#include "net/HttpRequest.h"

namespace {

// Scheduling and cancelling in startTimingSyncRequest both use this name; if the two ever
// differed, old timers would pile up instead of being replaced.
constexpr char kResyncPerformName[] = "requestRemoteData";
constexpr double kSyncNoticeSeconds = 1.5;

// One path segment of a request URL, percent-escaped.
std::string segment(const std::string& text) { return NSURL::percentEscape(text, "/?#[]@!$&'()*+,;=:%"); }

// An empty id would leave an empty path segment in the request URLs, so the case of nobody logged
// in is sent as "0".
std::string userIdOrZero() {
  std::string uid = LoginState::userID();
  return uid.empty() ? "0" : uid;
}

std::string apiBase() { return "http://" + NSBundle::mainBundle().buildSetting("KLApiHost"); }

// The outcome travels as the notification's object. True means the server gave a usable list; it
// does not tell whether the merge into the store was saved.
void postRequested(bool answered) {
  NSNotification note;
  note.name = BookshelfRequestedNotification;
  note.object = answered;
  NSNotificationCenter::defaultCenter().postNotification(note);
}

// Used by the removal steps in place of the plain change notice, so that listeners can tell the
// two apart by the flag in the user info.
void postChangedKeepingState() {
  NSNotificationCenter::defaultCenter().postNotificationName(BookshelfChangedNotification, nullptr,
                                                             Json{{BookshelfChangedKeepBookStateKey, true}});
}

bool isSuccessStatus(int status) { return status >= 200 && status < 300; }

}  // namespace

// ---------------------------------------------------------------- timing

void BookshelfManager::startTimingSyncRequest() {
  // Cancelling first leaves one pending resync at most: a repeated call restarts the wait rather
  // than adding a second timer.
  DelayedPerform::cancelPreviousPerformRequests(this, kResyncPerformName);
  // The waiting block holds the manager weakly, so a pending resync neither keeps it alive nor
  // runs on a destroyed one.
  std::weak_ptr<BookshelfManager> weak = weak_from_this();
  DelayedPerform::perform(this, kResyncPerformName, BookshelfResyncInterval, [weak] {
    if (auto self = weak.lock()) self->requestRemoteData();
  });
}

// Passes no name, unlike startTimingSyncRequest, so the cancel is not limited to the resync. A
// further delayed call scheduled on this object would have to take that into account.
void BookshelfManager::cancelTimingSyncRequest() { DelayedPerform::cancelPreviousPerformRequests(this); }

// Leaves the shelf idle without scheduling another sync; the caller has to start the next one.
// isSyncing_ must be cleared here, because requestRemoteData returns at once while it is set.
void BookshelfManager::cancelCurrentSyncRequest() {
  if (auto request = currentRequest_.lock()) request->cancel();
  currentRequest_.reset();
  isSyncing_ = false;
}

// ---------------------------------------------------------------- sync

void BookshelfManager::requestRemoteData() {
  // One sync at a time. A call made meanwhile is dropped, not remembered as uploadRecentReadInfos
  // does with its second trigger.
  if (isSyncing_) return;
  // This run makes the waiting resync needless; finishSync sets a new timer when it ends, so the
  // interval counts from the end of a sync and not from its start.
  cancelTimingSyncRequest();
  NSNotificationCenter::defaultCenter().postNotificationName(BookshelfRequestingNotification);
  isSyncing_ = true;

  auto request = HttpRequest::requestWithURL(apiBase() + "/qz/bookshelf/" + segment(userIdOrZero()) + "/" +
                                             segment(Utils::getIphoneUDID()) + "/" + segment(PostSourceTag));
  RequestFailureLog::nameRequest(*request, "shelf sync");
  Utils::addCommonHeaderWithRequest(*request);
  std::weak_ptr<BookshelfManager> weak = weak_from_this();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) self->handleSyncAnswer(done);
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (auto self = weak.lock()) self->finishSync(false);
  });
  // Stored before the start, so that a login or logout can cancel the request from its first
  // moment. The member is a weak reference and does not own the request.
  currentRequest_ = request;
  request->startAsynchronous();
}

// Both ways out go through finishSync. A new early return without it would leave isSyncing_ set
// and block later syncs until a login or logout cancels the current one.
void BookshelfManager::handleSyncAnswer(const std::shared_ptr<HttpRequest>& request) {
  // Only a 2xx JSON object with a "lists" array is an answer: anything else
  // (an error page, a truncated body) would otherwise read as an empty
  // shelf and wipe the online entries.
  const Json reply = JsonReading::parse(request->responseString());
  const Json* lists = reply.is_object() ? NSDictionaryAdditions::arrayValueForKey(reply, "lists") : nullptr;
  if (!isSuccessStatus(request->responseStatusCode()) || !lists) {
    RequestFailureLog::unusable(*request, "the reply is not a shelf list");
    finishSync(false);
    return;
  }
  updateAllBooksWithRemoteList(lists);
  finishSync(true);
}

// Common end of a sync, answered or failed, so the timer goes on after an error too. The notice
// goes out while isSyncing_ is still set: a listener that calls requestRemoteData during it gets
// no new request.
void BookshelfManager::finishSync(bool answered) {
  postRequested(answered);
  isSyncing_ = false;
  startTimingSyncRequest();
  currentRequest_.reset();
}

// Brings the stored shelf in line with the account's list. A null list, or one without usable
// comics, counts as an empty shelf. The change notice and the badge update are skipped when the
// merge fails, since nothing has changed then.
void BookshelfManager::updateAllBooksWithRemoteList(const Json* list) {
  namespace D = NSDictionaryAdditions;
  auto context = mainThreadMOC();
  if (!context) return;

  // Comic objects with a comic id, oldest update first (stable for equal times).
  std::vector<const Json*> sorted;
  // The vector keeps pointers into `list`, not copies, so the parsed reply must outlive the merge.
  if (list && list->is_array()) {
    for (const auto& element : *list) {
      if (element.is_object() && !D::stringValueForKey(element, "comic_id", "").empty()) sorted.push_back(&element);
    }
  }

  if (sorted.empty()) {
    deleteAllItemsAndNotifyChanged(false);
  } else if (!mergeSortedRemoteList(sorted, context)) {
    // Nothing of the merge is kept: the shelf stays as it was.
    context->rollback();
    return;
  }

  NSNotificationCenter::defaultCenter().postNotificationName(BookshelfChangedNotification);
  notifyUpdateCountOnAppIcon();
}

// Works in four steps: read everything, drop online entries missing from the list, add or flag the
// listed comics, renumber. Nothing is saved before the end, and a false result leaves the
// half-done changes in the context for the caller to roll back. `sorted` is reordered in place.
bool BookshelfManager::mergeSortedRemoteList(std::vector<const Json*>& sorted,
                                             const std::shared_ptr<NSManagedObjectContext>& context) {
  namespace D = NSDictionaryAdditions;
  // Ascending, because a higher order number stands nearer the front of the shelf: times 50, 10
  // and 30 become 10, 30, 50, and the comic of 50 gets the highest number. A comic without
  // "new_time" counts as 0 and comes first.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Json* a, const Json* b) {
    return D::longLongValueForKey(*a, "new_time", 0) < D::longLongValueForKey(*b, "new_time", 0);
  });
  std::set<std::string> remoteIds;
  for (const Json* element : sorted) remoteIds.insert(D::stringValueForKey(*element, "comic_id", ""));

  // Every entry, book and author is read once; the steps below look them up
  // in maps instead of asking the store per comic. The vectors keep the
  // books and authors alive (the context holds its objects only weakly).
  auto items = queryAllItems(context);
  auto books = ManagedEntity::fetch<BookItem>(context, ManagedEntity::fetchRequest<BookItem>());
  auto authors = ManagedEntity::fetch<BookAuthorItem>(context, ManagedEntity::fetchRequest<BookAuthorItem>());
  if (!items || !books || !authors) {
    Log::warn() << "shelf sync: the shelf cannot be read; nothing merged";
    return false;
  }
  // By comic id, the entry with the smallest key (as a fetch by comic id answers).
  std::unordered_map<std::string, BookshelfItem> byComicId;
  // Entries without a book or comic id cannot be matched and stay out of the map. With keys 7 and
  // 3 for the same comic, the entry with key 3 is kept whichever comes first.
  auto remember = [&](const BookshelfItem& item) {
    auto book = item.bookItem();
    if (!book || !book.comicId()) return;
    auto [at, inserted] = byComicId.emplace(*book.comicId(), item);
    if (!inserted && item.object()->primaryKey() < at->second.object()->primaryKey()) at->second = item;
  };
  // By author id (nullopt: the author without one), the one with the smallest key.
  std::map<std::optional<std::string>, BookAuthorItem> authorById;
  // emplace keeps the first author met for an id, so the rule of the smallest key rests on the
  // fetch returning authors in key order.
  for (const auto& author : *authors) authorById.emplace(author.koluUserId(), author);

  // Drop the online entries the account no longer has.
  int largest = 0;
  for (const auto& item : *items) {
    auto book = item.bookItem();
    const std::string comicId = book ? book.comicId().value_or("") : "";
    // Local books stay whether or not the account lists them. An online entry without a comic id
    // gives "", which is never in remoteIds, so it is dropped as well.
    if (!item.isLocalBook() && !remoteIds.count(comicId)) {
      if (Status deleted = context->deleteObject(item.object()); !deleted) {
        Log::warn() << "shelf sync: entry not removable: " << deleted.error().message;
        return false;
      }
      continue;
    }
    // Counts kept entries only. New ones take the numbers above it for the moment; the renumbering
    // below gives them their final place.
    largest = std::max(largest, item.orderIndex());
    remember(item);
  }

  // Add the new ones; flag the ones with a newer newest chapter.
  for (const Json* element : sorted) {
    const std::string comicId = D::stringValueForKey(*element, "comic_id", "");
    const std::string newId = D::stringValueForKey(*element, "new_id", "");
    // Also catches a comic listed twice in one reply: the first pass puts its new entry in the
    // map, so the second finds it and adds no duplicate.
    if (auto found = byComicId.find(comicId); found != byComicId.end()) {
      auto& item = found->second;
      auto book = item.bookItem();
      // Any difference counts, not just a higher id: stored "120" against "121" flags the entry,
      // and so would "119". An equal id leaves an existing flag as it is.
      if (!book || book.chapterNewId() != std::optional<std::string>(newId)) {
        if (book) book.setChapterNewId(newId);
        item.setIsNeedTipUpdate(true);
      }
      continue;
    }
    auto item = insertItemWithOrderIndex(
        D::stringValueForKey(*element, "id", ""), D::intValueForKey(*element, "chapter_num", 0), comicId,
        Utils::makeBigSizeCoverUrl(D::stringValueForKey(*element, "cover", "")),
        NSDate(static_cast<double>(D::intValueForKey(*element, "create_time", 0))), false,
        D::stringValueForKey(*element, "name", ""), newId, ++largest, context);
    if (!item) {
      Log::warn() << "shelf sync: entry not created for " << comicId;
      return false;
    }
    byComicId.emplace(comicId, item);
    attachAuthor(*element, item.bookItem(), authorById, context);
  }

  // Renumber: online comics in update order, then the local comics above
  // them; numbers start again from 1 once they outgrow the shelf.
  auto all = queryAllItems(context);
  if (!all) return false;
  const int m = (all->empty() ? 0 : all->front().orderIndex()) + 1;
  const int c = static_cast<int>(all->size());
  // With 3 online and 2 local comics the limit is 4 * 5 = 20. A top number of 17 gives m = 18, so
  // numbering goes on from 18; a top of 23 gives m = 24, which is over the limit, and it restarts
  // at 1.
  const int first = m > 4 * c ? 1 : m;
  int k = first;
  for (const Json* element : sorted) {
    if (auto found = byComicId.find(D::stringValueForKey(*element, "comic_id", "")); found != byComicId.end()) {
      found->second.setOrderIndex(k++);
    }
  }
  // Uses the size of the list, not k, so local numbers lie above the online ones even if a comic
  // was listed twice. For first = 18 and 3 comics, online gets 18 to 20 and local starts at 22. A
  // local book that is also listed gets its final number here.
  int j = first + static_cast<int>(sorted.size()) + 1;
  for (auto& item : *all) {
    if (item.isValid() && !item.isDeleted() && item.isLocalBook()) item.setOrderIndex(j++);
  }
  // One transaction for the whole merge: a failure, or the process dying
  // before it ends, leaves the shelf as it was.
  if (Status saved = context->save(); !saved) {
    Log::warn() << "shelf sync: merge not saved: " << saved.error().message;
    return false;
  }
  return true;
}

// Called for newly added comics only; entries already on the shelf keep their author. The map is
// shared by the whole merge, so two new comics of one author end up with the same record.
void BookshelfManager::attachAuthor(const Json& comic, BookItem book,
                                    std::map<std::optional<std::string>, BookAuthorItem>& authorById,
                                    const std::shared_ptr<NSManagedObjectContext>& context) {
  namespace D = NSDictionaryAdditions;
  if (!book) return;
  // "author" is an object, or an array whose first element is one.
  const Json* authorObject = nullptr;
  if (const Json* value = D::valueForKey(comic, "author")) {
    if (value->is_object()) {
      authorObject = value;
    } else if (value->is_array() && !value->empty() && value->front().is_object()) {
      authorObject = &value->front();
    }
  }
  // Two cases stay apart: no author object leaves the id as nullopt, while an object without
  // "kolu_user_id" gives "". Each has its own key in the map and so its own author record.
  std::optional<std::string> authorId;
  if (authorObject) authorId = D::stringValueForKey(*authorObject, "kolu_user_id", "");
  // A known author is linked as stored; name, cover and the other fields are not refreshed from
  // the reply.
  if (auto found = authorById.find(authorId); found != authorById.end()) {
    book.setInAuthorItem(found->second);
    return;
  }
  auto author = ManagedEntity::insert<BookAuthorItem>(context);
  // A failed insert leaves the comic without an author but does not stop the merge.
  if (!author) return;
  const Json empty = Json::object();
  const Json& source = authorObject ? *authorObject : empty;
  author.setKoluUserId(authorId);
  author.setCover(D::stringValueForKeyPath(source, "cover", ""));
  author.setDescript(D::stringValueForKeyPath(source, "description", ""));
  author.setGender(D::stringValueForKeyPath(source, "gender", ""));
  author.setName(NSStringHTML::stringByConvertingHTMLToPlainText(D::stringValueForKeyPath(source, "pen_name", "")));
  author.setKoluNickName(
      NSStringHTML::stringByConvertingHTMLToPlainText(D::stringValueForKeyPath(source, "kolu_nickname", "")));
  author.setDravoUrl(D::stringValueForKeyPath(source, "dravo_url", ""));
  authorById.emplace(authorId, author);
  book.setInAuthorItem(author);
}

// ---------------------------------------------------------------- login

void BookshelfManager::userLoginEvent() {
  // A running request was made for the previous account: its answer must
  // never be merged into the new one.
  cancelCurrentSyncRequest();
  // Comes after the cancel, so that a late answer cannot refill the shelf that has just been
  // cleared.
  deleteAllItemsAndNotifyChanged(true);
  preRequestRemoteData();
  // Reading done before the login goes up as the new account's.
  uploadRecentReadInfos();
}

// Same steps as a login, but without the upload: readings kept under no account wait for the next
// login.
void BookshelfManager::userLogoutEvent() {
  cancelCurrentSyncRequest();
  deleteAllItemsAndNotifyChanged(true);
  preRequestRemoteData();
}

void BookshelfManager::removeLoginAndLogoutObserver() {
  loginObserver_.reset();
  logoutObserver_.reset();
}

// ---------------------------------------------------------------- removal

void BookshelfManager::deleteItemAndNotifyServerByComicId(const std::string& comicId) {
  // The stored entry is deleted only once the server agrees. Until then it stays, and a refusal or
  // a failed request makes it visible again through `refused`.
  if (comicId.empty()) return;
  auto request = HttpRequest::requestWithURL(apiBase() + "/qz/bookshelf_action/" + segment(userIdOrZero()) + "/" +
                                             segment(comicId) + "/1/" + segment(PostSourceTag) + "/" +
                                             segment(Utils::getIphoneUDID()));
  Utils::addCommonHeaderWithRequest(*request);
  if (auto notices = ShelfScreenHooks::statusNotices()) notices->showProgress("正在从书架中移出...");

  std::weak_ptr<BookshelfManager> weak = weak_from_this();
  // Shared by the completion and failure blocks, so both end with the same error notice and the
  // same notifications. It holds the manager weakly, as the blocks do.
  auto refused = [weak, comicId] {
    auto self = weak.lock();
    if (!self) return;
    if (auto notices = ShelfScreenHooks::statusNotices()) {
      notices->showError(NSLocalizedString("BookDeleteFailed"), kSyncNoticeSeconds);
    }
    // Not saved: the next save of the main context or the next start keeps it.
    if (auto item = self->queryItemByComicId(comicId, self->mainThreadMOC())) item.setIsHidden(false);
    postChangedKeepingState();
    NSNotificationCenter::defaultCenter().postNotificationName(
        BookshelfRemoveBookNotificationKey, nullptr, Json{{"comicId", comicId}, {"isRemoveSuccessed", false}});
  };
  request->setCompletionBlock([weak, comicId, refused](const std::shared_ptr<HttpRequest>& done) {
    auto self = weak.lock();
    if (!self) return;
    const Json reply = JsonReading::parse(done->responseString());
    // A reply that is not a JSON object, or has no "sta", reads as 0 and thus counts as refused.
    const int sta = reply.is_object() ? NSDictionaryAdditions::intValueForKey(reply, "sta", 0) : 0;
    if (sta != 2 && sta != 5) {
      refused();
      return;
    }
    // Deleted before the notifications go out, so listeners that read the shelf again no longer
    // find the entry.
    self->deleteItemByComicId(comicId, self->mainThreadMOC());
    if (auto notices = ShelfScreenHooks::statusNotices()) {
      notices->showSuccess(NSLocalizedString("BookDeleteSucessed"), kSyncNoticeSeconds);
    }
    postChangedKeepingState();
    auto& center = NSNotificationCenter::defaultCenter();
    center.postNotificationName(BookshelfRemoveBookNotificationKey, nullptr,
                                Json{{"comicId", comicId}, {"isRemoveSuccessed", true}});
    center.postNotificationName(NotifyDeleteSummaryCacheKey);
  });
  request->setFailedBlock([refused](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    refused();
  });
  request->startAsynchronous();
}

// ---------------------------------------------------------------- flags

void BookshelfManager::updateNewChapterId(const std::string& newChapterId, const std::string& comicId) {
  auto context = mainThreadMOC();
  auto item = queryItemByComicId(comicId, context);
  if (!item) return;
  if (auto book = item.bookItem()) book.setChapterNewId(newChapterId);
  // Set without comparing ids, unlike in the merge. Neither the badge nor open screens are told
  // from here.
  item.setIsNeedTipUpdate(true);
  (void)context->save();
}

void BookshelfManager::checkAndMarkChapterUpdatePrompted() {
  auto context = mainThreadMOC();
  auto flagged = fetchItems(context, NSPredicate::predicateWithFormat("isNeedTipUpdate == YES"));
  if (!flagged) return;
  // isNeedTipUpdate stays set: entries keep their new-chapter flag and just stop counting for the
  // badge. With 3 flagged and 1 already prompted, unpromptedUpdateCount goes from 2 to 0.
  for (auto& item : *flagged) item.setIsPromptedUpdate(true);
  (void)context->save();
}

void BookshelfManager::deleteNewChapterUpdateIconByComicId(const std::string& comicId) {
  auto context = mainThreadMOC();
  auto item = queryItemByComicId(comicId, context);
  if (!item) return;
  // Read before the flag is cleared, because it decides below whether screens need a change
  // notice.
  const bool wasFlagged = item.isNeedTipUpdate();
  item.setIsNeedTipUpdate(false);
  // Must be reset along with the other flag; left set, it would keep the next new chapter of this
  // comic out of unpromptedUpdateCount.
  item.setIsPromptedUpdate(false);
  (void)context->save();
  notifyUpdateCountOnAppIcon();
  if (wasFlagged) NSNotificationCenter::defaultCenter().postNotificationName(BookshelfChangedNotification);
}

int BookshelfManager::unpromptedUpdateCount() {
  auto context = mainThreadMOC();
  if (!context) return 0;
  auto request = ManagedEntity::fetchRequest<BookshelfItem>();
  request.setPredicate(NSPredicate::predicateWithFormat("isNeedTipUpdate == YES AND isPromptedUpdate == NO"));
  auto count = context->countForFetchRequest(request);
  // A failed count reads as 0, the same as no updates.
  return count ? static_cast<int>(*count) : 0;
}

void BookshelfManager::notifyUpdateCountOnAppIcon() {
  const int count = unpromptedUpdateCount();
  if (auto badge = ShelfScreenHooks::updateBadge()) badge->notifyBookshelfUpdatedWithCount(count);
}

bool BookshelfManager::sortBooksByUpdateState() {
  auto context = mainThreadMOC();
  auto items = queryAllItems(context);
  if (!items || items->empty()) return false;
  // Flagged entries are numbered upwards from above the current front. With 9, 7 and 4 on the
  // shelf and the last two flagged, these become 10 and 11 while 9 stays. The flags are kept, so
  // another call moves them again and returns true again.
  int next = items->front().orderIndex() + 1;
  bool moved = false;
  for (auto& item : *items) {
    if (!item.isNeedTipUpdate()) continue;
    item.setOrderIndex(next++);
    moved = true;
  }
  (void)context->save();
  return moved;
}
