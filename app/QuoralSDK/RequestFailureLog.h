#pragma once
// The one warning line of a failed request, for every request of the app:
//
//   comic comments: GET http://api.example/qz/getComicCommentListHtml/0/7/1/10 failed (Couldn't connect to server)
//   share: POST http://api.example/qz/share failed (HTTP status 500)
//   vote: POST http://api.example/qz/vote failed (the reply is not a JSON object, status 200)
//
// What the caller calls the request, its method and its address without
// query, fragment or user information (tokens and login fields travel
// there), and why. Headers and bodies never appear: the device token, the
// login token and the keys travel in them.
//
// The builders of requests name them (nameRequest); whoever decides that a
// request failed (its failed block, or the reader of an answer it cannot
// use) calls failed() or unusable() once.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/Types.h"

class HttpRequest;

namespace RequestFailureLog {

// What a reply that is not a JSON object is logged as.
inline constexpr char kNotAJsonObject[] = "the reply is not a JSON object";

// Names `request` for its failure line (kept in its user info).
void nameRequest(HttpRequest& request, const std::string& name);
// The name given, else "request".
std::string nameOf(const HttpRequest& request);

// The request got no answer: the client's error message, "no answer" without one.
void failed(const HttpRequest& request);
// An answer came that is of no use: `why`, and the status.
void unusable(const HttpRequest& request, std::string_view why);
// Whether the status is 2xx; logs the status when not.
bool statusOk(const HttpRequest& finished);
// The answer when the status is 2xx and the body a JSON object; otherwise
// logs why and gives nothing.
std::optional<Json> answerObject(const HttpRequest& finished);

// Whether the body is a JSON object, whatever the status; logs when not.
bool replyIsJsonObject(const HttpRequest& finished);

// A value from a reply as the line quotes it: JSON text (control characters
// escaped, invalid UTF-8 replaced, so one line stays one line), cut after
// kMaxReplyValueBytes at a character's start with "…".
inline constexpr std::size_t kMaxReplyValueBytes = 200;
std::string replyValue(const Json& value);

// The line for a request of another transport (the Dravo connection).
// The log keeps it one line whatever its parts hold; the name, which may
// carry an id from a reply, is cut after kMaxReplyValueBytes.
void line(std::string_view name, std::string_view method, const std::string& url, std::string_view why);

}  // namespace RequestFailureLog
