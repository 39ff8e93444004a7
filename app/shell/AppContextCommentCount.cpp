// The app context's comment-count report.
#include <cstdlib>

#include "common/JsonNumbers.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSURL.h"
#include "net/HttpRequest.h"
#include "shell/AppContext.h"

namespace {

// Ids, user ids and device marks become path segments one by one.
std::string segment(const std::string& text) { return NSURL::percentEscape(text, NSURL::reservedForQueryValue()); }

}  // namespace

void AppContext::updateCommentCountByComicId(const std::string& comicId, int defaultAddCount) {
  (void)defaultAddCount;
  const std::string uid = userID().value_or("");
  // The path carries comic, user, device mark and source by position, so a signed-out user is sent
  // as "0": an empty segment would leave a gap between two slashes.
  const std::string url = "http://" + NSBundle::mainBundle().buildSetting("KLApiHost") + "/qz/comment_count/" +
                          segment(comicId) + "/" + segment(uid.empty() ? "0" : uid) + "/" +
                          segment(Utils::getIphoneUDID()) + "/" + segment(PostSourceTag);
  auto request = HttpRequest::requestWithURL(url);
  RequestFailureLog::nameRequest(*request, "comment count");
  Utils::addCommonHeaderWithRequest(*request);
  // Captures only a copy of the comic id, not the context, so a late answer needs no living
  // AppContext.
  request->setCompletionBlock([comicId](const std::shared_ptr<HttpRequest>& done) {
    const auto answer = RequestFailureLog::answerObject(*done);
    if (!answer) return;
    const Json& reply = *answer;
    // Stays 0 when the reply has no usable count, and the notification is still posted: 12 and
    // "12" both give 12, while "abc" gives 0.
    long long count = 0;
    if (auto it = reply.find("count"); it != reply.end()) {
      // A fraction or a number out of range counts as missing.
      if (it->is_number()) count = JsonNumbers::wholeNumber(*it).value_or(0);
      if (it->is_string()) count = std::atoll(it->get<std::string>().c_str());
    }
    NSNotificationCenter::defaultCenter().postNotificationName(NotifyUpdateCommentCountKey, nullptr,
                                                               Json{{"bookId", comicId}, {"newCount", count}});
  });
  // No notification goes out from here, so an observer must not wait for one after asking.
  request->setFailedBlock([](const std::shared_ptr<HttpRequest>& failed) { RequestFailureLog::failed(*failed); });
  request->startAsynchronous();
}
