// The reader: the reading-progress report to the statistics host, and the
// record kept in the shelf store when it cannot go.
#include <string>

#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/ReadingRecord.h"
#include "net/HttpRequest.h"
#include "net/NetworkMonitor.h"
#include "reader/CartoonViewController.h"

namespace {

int seenPageCount(const CartoonPlayView::Ptr& view) {
  return view && view->readPageDic().is_object() ? static_cast<int>(view->readPageDic().size()) : 0;
}

}  // namespace

Json CartoonViewController::recentReadInfo() const {
  const std::string uid = LoginState::userID();
  Json record = Json::object();
  if (!uid.empty()) record[ReadingRecordKey::userId] = uid;
  if (!chapterId_.empty()) record[ReadingRecordKey::chapterId] = chapterId_;
  if (!bookId_.empty()) record[ReadingRecordKey::comicId] = bookId_;
  record[ReadingRecordKey::phoneUDID] = Utils::getIphoneUDID();
  record[ReadingRecordKey::readNum] = seenPageCount(cartoonPlayView_);
  record[ReadingRecordKey::lastReadNum] = currtPage_;
  record[ReadingRecordKey::loginStatus] = uid.empty() ? 0 : 1;
  record[ReadingRecordKey::type] = "flash";
  return record;
}

void CartoonViewController::saveOfflineRecentReadInfo() {
  if (auto shelf = BookshelfManager::sharedManager()) shelf->saveRecentReadInfo(recentReadInfo());
}

void CartoonViewController::saveRecentReadInfo() {
  if (!NetworkMonitor::shared().isReachable()) {
    saveOfflineRecentReadInfo();
    return;
  }
  sendRecentReadReq();
}

void CartoonViewController::sendRecentReadReq() {
  const std::string uid = LoginState::userID();
  auto request = HttpRequest::requestWithURL("http://" + NSBundle::mainBundle().buildSetting("KLStatisticsHost") +
                                             "/index.php/phclient/index");
  RequestFailureLog::nameRequest(*request, "reading report");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  request->addRequestHeader("referer", NSBundle::mainBundle().buildSetting("KLApiHost"));
  request->addPostValue("userid", uid.empty() ? "0" : uid);
  request->addPostValue("chapterid", chapterId_);
  request->addPostValue("comicid", bookId_);
  request->addPostValue("read_num", std::to_string(seenPageCount(cartoonPlayView_)));
  request->addPostValue("current_page", std::to_string(currtPage_));
  request->addPostValue("status", uid.empty() ? "0" : "1");
  request->addPostValue("type", "flash");
  Utils::addPostDataByPhoneKeyForRequest(*request);

  // The answer may come after the reader is gone: the handlers keep only
  // what was true when the report was made.
  const Json record = recentReadInfo();
  const std::string comicId = bookId_;
  const auto keep = [record] {
    if (auto shelf = BookshelfManager::sharedManager()) shelf->saveRecentReadInfo(record);
  };
  const bool loggedOut = uid.empty();
  request->setCompletionBlock([keep, comicId, loggedOut](const std::shared_ptr<HttpRequest>& done) {
    // An error status is a report the server did not take: kept for the
    // batch like a failed one.
    if (!RequestFailureLog::statusOk(*done)) {
      keep();
      return;
    }
    // A reading done logged out is kept as well: it goes up as the
    // account's reading once someone logs in.
    if (loggedOut) keep();
    NSNotificationCenter::defaultCenter().postNotificationName(NotifyViewRefresh, nullptr, Json{{"bookId", comicId}});
  });
  request->setFailedBlock([keep](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    keep();
  });
  request->startAsynchronous();
}
