// BookshelfManager: reading reports that could not be sent, kept in the
// shelf store and uploaded in one batch when the network is reachable.

#include <cmath>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "common/Utils.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "library/shelf/BookRecentRead.h"
#include "library/shelf/BookshelfManager.h"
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

// One element of "read_datas".
Json uploadEntry(const NSManagedObject& record, const std::string& phoneMark) {
  namespace D = NSDictionaryAdditions;
  Json entry = Json::object();
  if (auto v = record.stringForKey("userId")) entry["kolu_user_id"] = D::longLongFromString(*v);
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
  // A second trigger while one batch is on its way waits for the next one,
  // so the same records are never sent twice at once.
  if (uploadInFlight_) return;
  auto context = mainThreadMOC();
  if (!context) return;
  NSFetchRequest fetch(BookRecentReadEntityName);
  fetch.setSortDescriptors({NSSortDescriptor("readDate", true)});
  auto records = context->executeFetchRequest(fetch);
  if (!records || records->empty()) return;

  const std::string phoneMark = Utils::getIphoneUDID();
  Json batch = Json::array();
  for (const auto& record : *records) batch.push_back(uploadEntry(*record, phoneMark));

  auto request = HttpRequest::requestWithURL("http://" + NSBundle::mainBundle().buildSetting("KLStatisticsHost") +
                                             "/index.php/phclient/setOfflineData");
  Utils::addCommonHeaderWithRequest(*request);
  request->addPostValue("read_datas", batch.dump());
  Utils::addPostDataByPhoneKeyForRequest(*request);

  std::weak_ptr<BookshelfManager> weak = weak_from_this();
  auto sent = std::move(*records);
  request->setCompletionBlock([weak, sent](const std::shared_ptr<HttpRequest>& done) {
    auto self = weak.lock();
    if (!self) return;
    self->uploadInFlight_ = false;
    const int status = done->responseStatusCode();
    // Only a 2xx answer means the statistics host took the batch.
    if (status < 200 || status >= 300) {
      Log::warn() << "reading reports upload answered " << status << "; kept for the next one";
      return;
    }
    auto context = self->mainThreadMOC();
    if (!context) return;
    for (const auto& record : sent) {
      if (record->isValid() && !record->isDeleted()) (void)context->deleteObject(record);
    }
    (void)context->save();
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>&) {
    if (auto self = weak.lock()) self->uploadInFlight_ = false;
  });
  uploadInFlight_ = true;
  request->startAsynchronous();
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
