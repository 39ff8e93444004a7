#pragma once
// The catalogue search request: GET on the API host
//
//   /qz/s_c/<keyword>/0/10/<offset>/<uid or "0">/<device mark>/appiphone
//
// with the common headers. Each segment is first escaped as a path segment
// ("/", "?", "#", "%" and "." included, so a keyword can neither add
// segments, start a query or fragment, nor be taken for a dot segment);
// then the whole URL is escaped once more, as the service expects: every
// "%" of the first pass reaches it as "%25".

#include <memory>
#include <string>

class HttpRequest;

namespace SearchResultRequest {
inline constexpr int kPageSize = 10;
std::string urlWithKeyword(const std::string& keyword, int offset);
std::shared_ptr<HttpRequest> requestWithKeyword(const std::string& keyword, int offset);
}  // namespace SearchResultRequest
