// BookshelfManager: reading reports that could not be sent, and readings
// done before logging in, kept in the shelf store and uploaded in one batch
// when the network is reachable (the anonymous ones once someone logs in).

#include <algorithm>
#include <cmath>
#include <vector>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "library/shelf/BookRecentRead.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/ReadingRecord.h"
#include "net/HttpRequest.h"
#include "net/NetworkMonitor.h"

namespace {

std::optional<std::string> textOf(const Json& info, const char* key) {
  const Json* value = NSDictionaryAdditions::valueForKey(info, key);
  return value ? NSDictionaryAdditions::toText(*value) : std::nullopt;
}

std::optional<std::int64_t> integerOf(const Json& info, const char* key) {
  const Json* value = NSDictionaryAdditions::valueForKey(info, key);
  return value ? NSDictionaryAdditions::toLongLong(*value) : std::nullopt;
}

// A record kept while nobody was logged in ("0", or no user at all).
bool isAnonymous(const NSManagedObject& record) {
  const auto userId = record.stringForKey("userId");
  return !userId || userId->empty() || *userId == "0";
}

// One element of "read_datas"; an anonymous record goes as the reading of
// `userId`, the account logged in now.
Json uploadEntry(const NSManagedObject& record, const std::string& userId, const std::string& phoneMark) {
  namespace D = NSDictionaryAdditions;
  Json entry = Json::object();
  if (isAnonymous(record)) {
    entry["kolu_user_id"] = D::longLongFromString(userId);
  } else if (auto v = record.stringForKey("userId")) {
    entry["kolu_user_id"] = D::longLongFromString(*v);
  }
  if (auto v = record.stringForKey("chapterId")) entry["chapter_id"] = D::longLongFromString(*v);
  if (auto v = record.stringForKey("comicId")) entry["comic_id"] = D::longLongFromString(*v);
  if (auto v = record.integerForKey("readNum")) entry["readpvcount"] = *v;
  if (auto v = record.integerForKey("lastReadNum")) entry["current_page"] = *v;
  if (auto v = record.dateForKey("readDate")) {
    entry["create_time"] = static_cast<std::int64_t>(std::trunc(v->timeIntervalSince1970()));
  }
  entry["phone_mark"] = phoneMark;
  return entry;
}

}  // namespace

void BookshelfManager::saveRecentReadInfo(const Json& readInfo) {
  auto context = threadSafetyMOC();
  if (!context) return;
  auto record = context->insertNewObject(BookRecentReadEntityName);
  if (!record) return;
  auto userId = textOf(readInfo, "userId");
  (void)record->setString("userId", userId && !userId->empty() ? *userId : std::string("0"));
  (void)record->setString("chapterId", textOf(readInfo, "chapterId"));
  (void)record->setString("comicId", textOf(readInfo, "comicId"));
  (void)record->setInteger("readNum", integerOf(readInfo, "readNum"));
  (void)record->setInteger("lastReadNum", integerOf(readInfo, "lastReadNum"));
  (void)record->setDate("readDate", NSDate::date());
  if (auto saved = context->save(); !saved) Log::warn() << "reading report not saved: " << saved.error().message;
}

void BookshelfManager::uploadRecentReadInfos() {
  if (!NetworkMonitor::shared().isReachable()) return;
  // A second trigger while one batch is on its way runs once that one has
  // ended, so the same records are never sent twice at once.
  if (uploadInFlight_) {
    uploadAgain_ = true;
    return;
  }
  uploadAgain_ = false;
  auto context = mainThreadMOC();
  if (!context) return;
  NSFetchRequest fetch(BookRecentReadEntityName);
  fetch.setSortDescriptors({NSSortDescriptor("readDate", true)});
  auto fetched = context->executeFetchRequest(fetch);
  if (!fetched) return;
  // Reading done before logging in belongs to the account that logs in on
  // this device: such records wait for a login rather than go up as nobody's.
  const std::string userId = LoginState::userID();
  std::vector<std::shared_ptr<NSManagedObject>> records;
  for (const auto& record : *fetched) {
    if (!userId.empty() || !isAnonymous(*record)) records.push_back(record);
  }
  if (records.empty()) return;

  const std::string phoneMark = Utils::getIphoneUDID();
  Json batch = Json::array();
  std::vector<std::string> comicIds;
  for (const auto& record : records) {
    batch.push_back(uploadEntry(*record, userId, phoneMark));
    const std::string comicId = record->stringForKey("comicId").value_or("");
    if (std::find(comicIds.begin(), comicIds.end(), comicId) == comicIds.end()) comicIds.push_back(comicId);
  }

  auto request = HttpRequest::requestWithURL("http://" + NSBundle::mainBundle().buildSetting("KLStatisticsHost") +
                                             "/index.php/phclient/setOfflineData");
  RequestFailureLog::nameRequest(*request, "reading reports upload");
  Utils::addCommonHeaderWithRequest(*request);
  request->addPostValue("read_datas", batch.dump());
  Utils::addPostDataByPhoneKeyForRequest(*request);

  std::weak_ptr<BookshelfManager> weak = weak_from_this();
  request->setCompletionBlock([weak, sent = std::move(records), comicIds](const std::shared_ptr<HttpRequest>& done) {
    auto self = weak.lock();
    if (!self) return;
    self->uploadInFlight_ = false;
    // Only a 2xx answer means the statistics host took the batch; the
    // reports are kept for the next one.
    if (!RequestFailureLog::statusOk(*done)) {
      self->uploadAgainIfAsked();
      return;
    }
    if (auto context = self->mainThreadMOC()) {
      for (const auto& record : sent) {
        if (record->isValid() && !record->isDeleted()) (void)context->deleteObject(record);
      }
      (void)context->save();
    }
    // The history now holds these readings: open screens fetch it again.
    for (const auto& comicId : comicIds) {
      NSNotificationCenter::defaultCenter().postNotificationName(NotifyViewRefresh, nullptr, Json{{"bookId", comicId}});
    }
    self->uploadAgainIfAsked();
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    auto self = weak.lock();
    if (!self) return;
    self->uploadInFlight_ = false;
    self->uploadAgainIfAsked();
  });
  uploadInFlight_ = true;
  request->startAsynchronous();
}

void BookshelfManager::uploadAgainIfAsked() {
  if (uploadAgain_) uploadRecentReadInfos();
}

void BookshelfManager::networkAvailable(const NSNotification&) {
  if (NetworkMonitor::shared().isReachable()) uploadRecentReadInfos();
}

int BookshelfManager::chapterLastReadPage(const std::string& chapterId, const std::string& comicId) {
  auto context = threadSafetyMOC();
  if (!context) return BookshelfNoLastReadPage;
  NSFetchRequest fetch(BookRecentReadEntityName);
  fetch.setPredicate(NSPredicate::predicateWithFormat("comicId == %@ AND chapterId == %@", {comicId, chapterId}));
  fetch.setSortDescriptors({NSSortDescriptor("readDate", true)});
  auto records = context->executeFetchRequest(fetch);
  if (!records || records->empty()) return BookshelfNoLastReadPage;
  return static_cast<int>(records->back()->integerForKey("lastReadNum").value_or(0));
}
