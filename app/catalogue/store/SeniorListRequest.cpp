/*
 * Composes the addresses and HTTP requests for four catalogue lists. The three paged ones share a
 * path tail holding size, offset, user and device, and their requests all pass through `get`,
 * while the ranking assembles its own POST. Nothing here keeps state or sends anything, so the
 * caller decides when a request runs.
 */
#include "catalogue/store/SeniorListRequest.h"

#include "common/LoginState.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "net/HttpRequest.h"

namespace SeniorListRequest {

namespace {

std::string segment(const std::string& text) { return NSURL::percentEscape(text, NSURL::reservedForQueryValue() + "."); }

std::string apiBase() { return "http://" + NSBundle::mainBundle().buildSetting("KLApiHost"); }

// "/<size>/<offset>/<uid>/<device mark>/appiphone"
std::string pageTail(int size, int offset) {
  // An empty id would leave an empty path segment between two slashes, so "0" fills its place. A
  // logged-out sortUrl(18) therefore has the tail "/18/18/0/<device mark>/appiphone".
  std::string uid = LoginState::userID();
  if (uid.empty()) uid = "0";
  return "/" + std::to_string(size) + "/" + std::to_string(offset) + "/" + segment(uid) + "/" +
         segment(Utils::getIphoneUDID()) + "/" + segment(PostSourceTag);
}

std::shared_ptr<HttpRequest> get(const std::string& url) {
  auto request = HttpRequest::requestWithURL(url);
  Utils::addCommonHeaderWithRequest(*request);
  return request;
}

}  // namespace

// `offset` goes into the path as given and is not multiplied by the page size, so the caller has
// to do any conversion from a page number.
std::string sortUrl(int offset) { return apiBase() + "/qz/all_cate" + pageTail(kSortPageSize, offset); }

std::string otherUrl(const std::string& cateId, int offset) {
  return apiBase() + "/qz/men/" + segment(cateId) + pageTail(kOtherPageSize, offset);
}

std::string sortOfTwoUrl(const std::string& cateId, int offset) {
  return apiBase() + "/qz/con/" + segment(cateId) + pageTail(kSortOfTwoPageSize, offset);
}

std::shared_ptr<HttpRequest> sortRequest(int offset) { return get(sortUrl(offset)); }
std::shared_ptr<HttpRequest> otherRequest(const std::string& cateId, int offset) { return get(otherUrl(cateId, offset)); }
std::shared_ptr<HttpRequest> sortOfTwoRequest(const std::string& cateId, int offset) {
  return get(sortOfTwoUrl(cateId, offset));
}

std::shared_ptr<HttpRequest> rankingRequest() {
  auto request = HttpRequest::requestWithURL(apiBase() + "/qz/r");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  Utils::addDefalutPostDataRequest(*request);
  return request;
}

}  // namespace SeniorListRequest
