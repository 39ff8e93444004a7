#pragma once
// The comic detail request: POST "http://<API host>/qz/comic" with the
// common headers, the form fields "phone_mark" and "source", the header
// "referer" (the API host name), then the fields "id" (the comic id) and
// "uid" (the logged-in user's id, "0" when logged out).
//
// The answer is handed over as the raw body, which callers parse into a
// SummaryItem and may keep in the comic's cache file. A body that is not a
// JSON object is a failure like a network error: it would otherwise be
// shown as an empty comic and cached over a good reply. The HTTP status is
// not examined. Failures are logged (RequestFailureLog) as "comic detail <id>".

#include <functional>
#include <memory>
#include <string>

#include "foundation/Result.h"
#include "foundation/Types.h"

class HttpRequest;

inline constexpr char SummaryRequestErrorDomain[] = "SummaryRequest";
inline constexpr int SummaryRequestNotAReply = 1;

class SummaryRequest {
 public:
  // Why a body that is no reply is logged as a failed request.
  static constexpr char kNoComicReason[] = "the reply carries no comic";
  using ReplyBlock = std::function<void(const Data& body)>;
  using FailureBlock = std::function<void(const Error& error)>;

  // The request, dressed and not started (the reader's variant adjusts it).
  static std::shared_ptr<HttpRequest> requestWithComicId(const std::string& comicId);
  // Builds and starts the request; exactly one block runs, on the main
  // thread, unless the returned request is cancelled. The blocks should
  // capture their owner weakly.
  static std::shared_ptr<HttpRequest> start(const std::string& comicId, ReplyBlock onReply, FailureBlock onFailure);
};
