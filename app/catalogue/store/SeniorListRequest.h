#pragma once
// The requests of the senior column's lists and of the category comic
// list, each dressed with the common headers and not started:
//   grid      GET  /qz/all_cate/18/<offset>/<uid>/<device mark>/appiphone
//   ranking   POST /qz/r with the default form fields
//   other     GET  /qz/men/<category id>/10/<offset>/<uid>/<device mark>/appiphone
//   category  GET  /qz/con/<category id>/10/<offset>/<uid>/<device mark>/appiphone
// on the API host; the uid is "0" when logged out. Category id, uid and
// device mark come from outside: each is percent-escaped as one path
// segment ("." included), so none can change which resource is asked for.

#include <memory>
#include <string>

class HttpRequest;

namespace SeniorListRequest {

inline constexpr int kSortPageSize = 18;
inline constexpr int kOtherPageSize = 10;
inline constexpr int kSortOfTwoPageSize = 10;

std::string sortUrl(int offset);
std::string otherUrl(const std::string& cateId, int offset);
std::string sortOfTwoUrl(const std::string& cateId, int offset);

std::shared_ptr<HttpRequest> sortRequest(int offset);
std::shared_ptr<HttpRequest> rankingRequest();
std::shared_ptr<HttpRequest> otherRequest(const std::string& cateId, int offset);
std::shared_ptr<HttpRequest> sortOfTwoRequest(const std::string& cateId, int offset);

}  // namespace SeniorListRequest
