/*
 * Builds the address of a keyword search and wraps it in a request with the common headers, which
 * the caller still has to start.
 */
#include "catalogue/search/SearchResultRequest.h"

#include "common/LoginState.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "net/HttpRequest.h"

namespace {
std::string searchSegment(const std::string& text) { return NSURL::percentEscape(text, NSURL::reservedForQueryValue() + "."); }
}  // namespace

namespace SearchResultRequest {

std::string urlWithKeyword(const std::string& keyword, int offset) {
  std::string uid = LoginState::userID();
  // Without a user id the segment would be empty, so "0" holds its place.
  if (uid.empty()) uid = "0";
  const std::string url = "http://" + NSBundle::mainBundle().buildSetting("KLApiHost") + "/qz/s_c/" + searchSegment(keyword) +
                          "/0/" + std::to_string(kPageSize) + "/" + std::to_string(offset) + "/" + searchSegment(uid) + "/" +
                          searchSegment(Utils::getIphoneUDID()) + "/" + searchSegment(PostSourceTag);
  // Only "%" is named here, which keeps the separators intact: the keyword "a/b" is "a%2Fb" after
  // the first pass and "a%252Fb" after this one.
  return NSURL::percentEscape(url, "%");
}

std::shared_ptr<HttpRequest> requestWithKeyword(const std::string& keyword, int offset) {
  auto request = HttpRequest::requestWithURL(urlWithKeyword(keyword, offset));
  Utils::addCommonHeaderWithRequest(*request);
  return request;
}

}  // namespace SearchResultRequest
