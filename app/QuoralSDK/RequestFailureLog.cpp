/*
 * Builds the warning line for requests that failed or gave an unusable answer. A name is stored in
 * the request's user info when it is built and read back when the line is written. The checks on a
 * finished request log their own reason before answering false or nullopt, so their callers need
 * not log again. The lines all pass through one function, which shortens the address and the name.
 */
#include "QuoralSDK/RequestFailureLog.h"

#include "foundation/JsonReading.h"
#include "foundation/Log.h"
#include "net/AddressForLog.h"
#include "net/HttpRequest.h"

namespace {
constexpr char kRequestNameKey[] = "requestName";

// Some client errors quote the whole URL: it shows as its log address.
std::string withoutFullAddress(std::string message, const std::string& url) {
  // An empty search text matches at every position, so the loop below must not start with one.
  if (url.empty()) return message;
  const std::string shown = addressForLog(url);
  // The search resumes after the inserted text, because the shown address may itself contain the
  // URL and would be found again without end.
  for (std::size_t at = message.find(url); at != std::string::npos; at = message.find(url, at + shown.size()))
    message.replace(at, url.size(), shown);
  return message;
}
}  // namespace

namespace RequestFailureLog {

void nameRequest(HttpRequest& request, const std::string& name) {
  // Starts from the existing user info so that its other keys survive; anything but an object is
  // replaced.
  Json info = request.userInfo().is_object() ? request.userInfo() : Json::object();
  info[kRequestNameKey] = name;
  request.setUserInfo(std::move(info));
}

std::string nameOf(const HttpRequest& request) {
  const Json& info = request.userInfo();
  if (info.is_object()) {
    auto it = info.find(kRequestNameKey);
    if (it != info.end() && it->is_string()) return it->get<std::string>();
  }
  return "request";
}

namespace {
// Cuts text longer than maxBytes at a character's start and marks the cut.
std::string cutAtCharacter(std::string text, std::size_t maxBytes) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to a start byte:
  // a two-byte character at 199 and 200 is dropped whole when the limit is 200. The mark comes on
  // top of the limit.
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "…";
}
}  // namespace

std::string replyValue(const Json& value) {
  // Indent -1 keeps the text on one line, and the replace handler prevents the exception that
  // invalid UTF-8 would otherwise raise.
  return cutAtCharacter(value.dump(-1, ' ', false, Json::error_handler_t::replace), kMaxReplyValueBytes);
}

void line(std::string_view name, std::string_view method, const std::string& url, std::string_view why) {
  Log::warn() << cutAtCharacter(std::string(name), kMaxReplyValueBytes) << ": " << method << " "
              << addressForLog(url) << " failed (" << why << ")";
}

void failed(const HttpRequest& request) {
  const auto& error = request.error();
  line(nameOf(request), request.requestMethod(), request.url(),
       error && !error->message.empty() ? withoutFullAddress(error->message, request.url()) : std::string("no answer"));
}

void unusable(const HttpRequest& request, std::string_view why) {
  line(nameOf(request), request.requestMethod(), request.url(),
       std::string(why) + ", status " + std::to_string(request.responseStatusCode()));
}

bool statusOk(const HttpRequest& finished) {
  const int status = finished.responseStatusCode();
  // Redirect statuses such as 304 count as failures too.
  if (status >= 200 && status < 300) return true;
  line(nameOf(finished), finished.requestMethod(), finished.url(), "HTTP status " + std::to_string(status));
  return false;
}

std::optional<Json> answerObject(const HttpRequest& finished) {
  if (!statusOk(finished)) return std::nullopt;
  Json body = JsonReading::parse(finished.responseString());
  // A valid JSON array is refused as well, and a 204 without a body passes the status check but
  // ends here.
  if (!body.is_object()) {
    unusable(finished, kNotAJsonObject);
    return std::nullopt;
  }
  return body;
}

bool replyIsJsonObject(const HttpRequest& finished) {
  const Data& body = finished.responseData();
  if (JsonReading::parse(body.begin(), body.end()).is_object()) return true;
  unusable(finished, kNotAJsonObject);
  return false;
}

}  // namespace RequestFailureLog
