/*
 * Builds the POST for a comic's detail and sorts its outcome into two callbacks. A completed
 * request is a success only if SummaryItem::isSummaryReply accepts the body; otherwise it is
 * logged and reported as a failure, like a request that did not complete. Either callback may be
 * empty, and the logging happens regardless.
 */
#include "catalogue/detail/SummaryRequest.h"

#include "catalogue/detail/SummaryItem.h"
#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "net/HttpRequest.h"

std::shared_ptr<HttpRequest> SummaryRequest::requestWithComicId(const std::string& comicId) {
  const std::string host = NSBundle::mainBundle().buildSetting("KLApiHost");
  auto request = HttpRequest::requestWithURL("http://" + host + "/qz/comic");
  RequestFailureLog::nameRequest(*request, "comic detail " + comicId);
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  Utils::addPostDataByPhoneKeyForRequest(*request);
  request->addRequestHeader("referer", host);
  request->addPostValue("id", comicId);
  // The login state answers "" unless the saved authorization is valid.
  const std::string uid = LoginState::userID();
  // Without a valid login "0" is sent, so the field is never empty.
  request->addPostValue("uid", uid.empty() ? "0" : uid);
  return request;
}

std::shared_ptr<HttpRequest> SummaryRequest::start(const std::string& comicId, ReplyBlock onReply,
                                                   FailureBlock onFailure) {
  auto request = requestWithComicId(comicId);
  request->setCompletionBlock([onReply, onFailure](const std::shared_ptr<HttpRequest>& done) {
    const Data& body = done->responseData();
    if (SummaryItem::isSummaryReply(body)) {
      if (onReply) onReply(body);
      return;
    }
    RequestFailureLog::unusable(*done, SummaryRequest::kNoComicReason);
    if (onFailure) {
      onFailure(Error::make(SummaryRequestErrorDomain, SummaryRequestNotAReply, "the reply is not a JSON object"));
    }
  });
  request->setFailedBlock([onFailure](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (!onFailure) return;
    // If the request carries no error of its own, one with code 0 is made, so the callback always
    // has an error to read.
    onFailure(failed->error().value_or(Error::make(SummaryRequestErrorDomain, 0, "request failed")));
  });
  request->startAsynchronous();
  // Already started when the caller gets it, with both blocks set.
  return request;
}
