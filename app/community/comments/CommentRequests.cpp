/*
 * Builds the comment list's page and delete requests from the login state, the build's API host
 * and the common header helpers, and hands them back for the caller to add its blocks and start.
 * Answers come back the other way: answerObject accepts or rejects a finished request, and
 * readPage turns an accepted body into a total and a list of comment objects. Nothing is kept
 * between calls, so the login state is read anew for each request.
 */
#include "community/comments/CommentRequests.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "net/HttpRequest.h"

namespace {

std::string apiHost() { return NSBundle::mainBundle().buildSetting("KLApiHost"); }

// Ids, user ids and device marks become path segments one by one: a "/" or
// "?" in them stays inside its own segment.
std::string segment(const std::string& text) { return NSURL::percentEscape(text, NSURL::reservedForQueryValue()); }

}  // namespace

// Pages count from 1: the list controller asks for page 1 on a refresh and for its last page plus
// one after that.
std::string CommentRequests::pageURL(const std::string& comicId, int page) {
  std::string uid = LoginState::userID();
  if (uid.empty()) uid = "0";
  return "http://" + apiHost() + "/qz/getComicCommentListHtml/" + segment(uid) + "/" + segment(comicId) + "/" +
         std::to_string(page) + "/" + std::to_string(kPageSize) + "/create_time/1/" +
         segment(Utils::getIphoneUDID()) + "/" + segment(PostSourceTag);
}

std::shared_ptr<HttpRequest> CommentRequests::pageRequest(const std::string& comicId, int page) {
  auto request = HttpRequest::requestWithURL(pageURL(comicId, page));
  RequestFailureLog::nameRequest(*request, "comic comments");
  Utils::addCommonHeaderWithRequest(*request);
  return request;
}

std::shared_ptr<HttpRequest> CommentRequests::deleteRequest(const std::string& commentId) {
  auto request = HttpRequest::requestWithURL("http://" + apiHost() + "/qz/deleteComment");
  RequestFailureLog::nameRequest(*request, "comment delete");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  Utils::addPostDataByPhoneKeyForRequest(*request);
  request->addRequestHeader("referer", apiHost());
  request->addPostValue("comment_id", commentId);
  request->addPostValue("uid", LoginState::userID());
  request->addPostValue("token", LoginState::userToken());
  return request;
}

std::optional<Json> CommentRequests::answerObject(const HttpRequest& finished) {
  return RequestFailureLog::answerObject(finished);
}

std::optional<CommentRequests::Page> CommentRequests::readPage(const HttpRequest& finished) {
  auto body = answerObject(finished);
  if (!body) return std::nullopt;
  Page page;
  // A missing total reads as 0, which the list controller takes to mean that there is nothing more
  // to load.
  page.total = NSDictionaryAdditions::intValueForKeyPath(*body, "result.pages.total", 0);
  // The comments are moved out of the parsed reply, never copied.
  if (auto list = body->find("comment"); list != body->end() && list->is_array()) {
    for (auto& comment : *list) {
      // Elements that are not objects are dropped, so the row code can rely on objects. A missing
      // "comment" array gives an empty page, not a failed one.
      if (comment.is_object()) page.comments.push_back(std::move(comment));
    }
  }
  return page;
}
