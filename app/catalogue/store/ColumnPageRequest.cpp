#include "catalogue/store/ColumnPageRequest.h"

#include "common/LoginState.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "net/HttpRequest.h"

namespace {
// One path segment: the query-value reserved set, and "." too, so that an id
// of "." or ".." is never taken for a dot segment and resolved away.
std::string columnSegment(const std::string& text) {
  return NSURL::percentEscape(text, NSURL::reservedForQueryValue() + ".");
}
}  // namespace

std::string ColumnPageRequest::urlWithCateId(const std::string& cateId, int pageSize, int offset) {
  std::string uid = LoginState::userID();
  if (uid.empty()) uid = "0";
  return "http://" + NSBundle::mainBundle().buildSetting("KLApiHost") + "/qz/men/" + columnSegment(cateId) + "/" +
         std::to_string(pageSize) + "/" + std::to_string(offset) + "/" + columnSegment(uid) + "/" +
         columnSegment(Utils::getIphoneUDID()) + "/" + columnSegment(PostSourceTag);
}

std::shared_ptr<HttpRequest> ColumnPageRequest::requestWithCateId(const std::string& cateId, int pageSize,
                                                                   int offset) {
  auto request = HttpRequest::requestWithURL(urlWithCateId(cateId, pageSize, offset));
  Utils::addCommonHeaderWithRequest(*request);
  return request;
}
