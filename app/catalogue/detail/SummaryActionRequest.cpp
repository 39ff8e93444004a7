/*
 * Prepares the detail page's vote, ticket and shelf requests for the caller to start, and turns a
 * reply into a JSON object. The two posts share one builder that sets the address, name, method,
 * headers and user id, so each adds just its own fields. The shelf request is built apart because
 * its values travel in the path.
 */
#include "catalogue/detail/SummaryActionRequest.h"

#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "net/HttpRequest.h"

namespace {

std::string apiHost() { return NSBundle::mainBundle().buildSetting("KLApiHost"); }

// The "0" stands in when there is no user id; in the shelf path an empty id would leave an empty
// segment.
std::string userIdOrZero() {
  const std::string uid = LoginState::userID();
  return uid.empty() ? "0" : uid;
}

std::shared_ptr<HttpRequest> formPost(const std::string& path, const std::string& name) {
  auto request = HttpRequest::requestWithURL("http://" + apiHost() + path);
  RequestFailureLog::nameRequest(*request, name);
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  Utils::addPostDataByPhoneKeyForRequest(*request);
  request->addRequestHeader("referer", apiHost());
  request->addPostValue("uid", userIdOrZero());
  return request;
}

// Escapes a single segment and must be applied before joining, since escaping the whole path would
// also escape its separators. An id "a/b" becomes "a%2Fb".
std::string segment(const std::string& text) { return NSURL::percentEscape(text, NSURL::reservedForQueryValue()); }

}  // namespace

std::shared_ptr<HttpRequest> SummaryActionRequest::voteRequest(const std::string& comicId, bool red) {
  auto request = formPost("/qz/setout", "vote");
  request->addPostValue("id", comicId);
  request->addPostValue("type", red ? "red" : "black");
  return request;
}

std::shared_ptr<HttpRequest> SummaryActionRequest::ticketRequest(const std::string& comicId, int types) {
  auto request = formPost("/qz/add_ticket", "ticket");
  request->addPostValue("comic_id", comicId);
  request->addPostValue("types", std::to_string(types));
  request->addPostValue("ticket_count", "1");
  return request;
}

std::shared_ptr<HttpRequest> SummaryActionRequest::shelfAddRequest(const std::string& comicId) {
  // Values in this path are told apart by position alone, so their order must not change.
  const std::string url = "http://" + apiHost() + "/qz/bookshelf_action/" + segment(userIdOrZero()) + "/" +
                          segment(comicId) + "/0/" + segment(PostSourceTag) + "/" + segment(Utils::getIphoneUDID());
  auto request = HttpRequest::requestWithURL(url);
  RequestFailureLog::nameRequest(*request, "shelf add");
  Utils::addCommonHeaderWithRequest(*request);
  return request;
}

std::optional<Json> SummaryActionRequest::replyObject(const HttpRequest& request) {
  Json reply = JsonReading::parse(request.responseString());
  // An array or a bare value is refused too, so a caller can look up keys in the result without
  // testing its type.
  if (!reply.is_object()) {
    RequestFailureLog::unusable(request, RequestFailureLog::kNotAJsonObject);
    return std::nullopt;
  }
  return reply;
}
