/*
 * Turns a comment or reply into a form post that the caller starts, and later reads the finished
 * request into one of three outcomes. The field builders take the user id and token from the login
 * state, and formPost adds the shared conventions after those fields. A refused answer keeps its
 * body, so textAt can still pull texts out of it.
 */
#include "common/ComicCommentRequest.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "net/HttpRequest.h"

namespace {

std::string apiHost() { return NSBundle::mainBundle().buildSetting("KLApiHost"); }

}  // namespace

// The user id and token are read at this moment; a request built before a change of login keeps
// the old ones. The flags travel as "1" or "0".
ComicCommentRequest::Fields ComicCommentRequest::newCommentFields(const NewComment& comment) {
  return {{"chapter_id", comment.chapterId},
          {"comic_id", comment.comicId},
          {"content", comment.content},
          {"uid", LoginState::userID()},
          {"send_dravo", comment.sendDravo ? "1" : "0"},
          {"at", comment.at ? "1" : "0"},
          {"token", LoginState::userToken()}};
}

ComicCommentRequest::Fields ComicCommentRequest::replyFields(const Reply& reply) {
  return {{"parent_id", reply.parentId},
          {"content", reply.content},
          {"uid", LoginState::userID()},
          {"send_dravo", reply.sendDravo ? "1" : "0"},
          {"is_public", "1"},
          {"token", LoginState::userToken()}};
}

std::shared_ptr<HttpRequest> ComicCommentRequest::formPost(const std::string& path, const Fields& fields,
                                                           const std::string& logName) {
  auto request = HttpRequest::requestWithURL("http://" + apiHost() + path);
  RequestFailureLog::nameRequest(*request, logName);
  request->setRequestMethod("POST");
  for (const auto& [name, value] : fields) request->addPostValue(name, value);
  Utils::addCommonHeaderWithRequest(*request);
  Utils::addPostDataByPhoneKeyForRequest(*request);
  request->addRequestHeader("referer", apiHost());
  return request;
}

std::shared_ptr<HttpRequest> ComicCommentRequest::sendCommentRequest(const NewComment& comment) {
  return formPost("/qz/sendComment", newCommentFields(comment));
}

std::shared_ptr<HttpRequest> ComicCommentRequest::sendReplyRequest(const Reply& reply) {
  return formPost("/qz/sendReply", replyFields(reply), "comment reply");
}

// Without an answer object the default Answer goes back: Failed with a null body. Otherwise the
// code decides: {"result":{"code":0}} is Refused, while an object with no code at all is Sent,
// because the default is 1.
ComicCommentRequest::Answer ComicCommentRequest::readAnswer(const HttpRequest& finished) {
  auto answer = RequestFailureLog::answerObject(finished);
  if (!answer) return {};
  Json body = std::move(*answer);
  // Worked out before the return moves body into the answer.
  const bool sent = NSDictionaryAdditions::intValueForKeyPath(body, "result.code", 1) == 1;
  return {sent ? Outcome::Sent : Outcome::Refused, std::move(body)};
}

std::string ComicCommentRequest::textAt(const Json& body, const std::string& keyPath) {
  return NSDictionaryAdditions::stringValueForKeyPath(body, keyPath, "");
}
