/*
 * Builds an open-API request from its parameters, runs it on one connection and passes the outcome
 * to a weakly held delegate. connect writes the text parameters into the URL and, for a POST, the
 * multipart body as well; the connection callbacks then collect the reply in responseData_. A
 * finished load goes through handleResponseData, a broken one straight to failedWithError, and
 * both end in finishExchange, which drops the connection before telling the client. Since delegate
 * and client may let go of the request during these calls, the ending steps hold a shared pointer
 * to it.
 */
#include "shell/KoluDravoRequest.h"

#include "QuoralSDK/RequestFailureLog.h"
#include "foundation/JsonReading.h"
#include "foundation/Log.h"
#include "foundation/NSURL.h"
#include "graphics/UIImage.h"
#include "net/NSURLRequest.h"
#include "shell/KoluDravo.h"

namespace {

void appendUTF8Body(Data& body, const std::string& text) { body.insert(body.end(), text.begin(), text.end()); }

}  // namespace

KoluDravoRequest::KoluDravoRequest(std::string url, std::string httpMethod, KoluDravoParams params,
                                   std::weak_ptr<KoluDravoRequestDelegate> delegate)
    : url_(std::move(url)), httpMethod_(std::move(httpMethod)), params_(std::move(params)), delegate_(std::move(delegate)) {}

KoluDravoRequest::~KoluDravoRequest() {
  // Stops a running exchange when the last owner lets go of the request.
  if (connection_) connection_->cancel();
}

std::shared_ptr<KoluDravoRequest> KoluDravoRequest::requestWithURL(const std::string& url,
                                                                   const std::string& httpMethod,
                                                                   KoluDravoParams params,
                                                                   std::weak_ptr<KoluDravoRequestDelegate> delegate) {
  // The constructor is private, which rules out make_shared; the object must still be owned by a
  // shared_ptr for shared_from_this to work.
  return std::shared_ptr<KoluDravoRequest>(
      new KoluDravoRequest(url, httpMethod, std::move(params), std::move(delegate)));
}

std::shared_ptr<KoluDravoRequest> KoluDravoRequest::requestWithAccessToken(
    const std::string& accessToken, const std::string& url, const std::string& httpMethod, KoluDravoParams params,
    std::weak_ptr<KoluDravoRequestDelegate> delegate) {
  // Works on the by-value copy, so the caller's parameters don't gain the token; an "access_token"
  // already present is replaced.
  params.setString(accessToken, "access_token");
  return requestWithURL(url, httpMethod, std::move(params), std::move(delegate));
}

std::string KoluDravoRequest::serializeURL(const std::string& baseURL, const KoluDravoParams& params,
                                           const std::string& httpMethod) {
  // For example, base "a?x=1" with k set to "b&c" gives "a?x=1&k=b%26c"; escaping keeps the
  // value's own "&" from starting a new pair.
  const std::string joint = baseURL.find('?') != std::string::npos ? "&" : "?";
  std::string pairs;
  for (const auto& [key, value] : params) {
    if (KoluDravoParams::isFilePart(value)) {
      // Only GET warns, since a POST carries its file parts in the body and loses nothing here.
      if (httpMethod == "GET") Log::warn() << "can not use GET to upload a file";
      continue;
    }
    if (!pairs.empty()) pairs += "&";
    pairs += key + "=" + NSURL::percentEscape(std::get<std::string>(value), NSURL::reservedForQueryValue());
  }
  return baseURL + joint + pairs;
}

std::optional<std::string> KoluDravoRequest::getParamValueFromUrl(const std::string& url,
                                                                  const std::string& paramName) {
  std::string name = paramName;
  // The "=" belongs to the search text, so "code" can't match a longer name such as "codes="; a
  // caller may also pass the name with "=" already on it.
  if (name.empty() || name.back() != '=') name += "=";
  const auto at = url.find(name);
  if (at == std::string::npos) return std::nullopt;
  if (at > 0) {
    const char before = url[at - 1];
    // Rejects a match inside a longer name: in "?error_code=5" the search for "code=" lands after
    // "_" and yields nullopt.
    if (before != '?' && before != '&' && before != '#') return std::nullopt;
  }
  // In "?code=a%26b&state=x" the raw value runs from after "code=" to the next "&", giving
  // "a%26b". Unescaping comes after the cut, so the escaped "&" doesn't end the value early.
  const auto start = at + name.size();
  const auto end = url.find('&', start);
  const std::string raw = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return NSURL::percentUnescape(raw);
}

Data KoluDravoRequest::postBodyHasRawData(const KoluDravoParams& params, bool& hasRawData) {
  const std::string boundary = kBoundary;
  const std::string separator = "--" + boundary + "\r\n";
  Data body;
  appendUTF8Body(body, separator);

  // File parts are set aside so that they follow all text parts; the pointers stay valid because
  // `params` isn't changed here.
  std::vector<const KoluDravoParams::Entry*> fileParts;
  for (const auto& entry : params) {
    if (KoluDravoParams::isFilePart(entry.second)) {
      fileParts.push_back(&entry);
      continue;
    }
    appendUTF8Body(body, "Content-Disposition: form-data; name=\"" + entry.first + "\"\r\n\r\n");
    appendUTF8Body(body, std::get<std::string>(entry.second));
    appendUTF8Body(body, "\r\n");
    // Each text part ends by opening the next one, so the first file part finds its separator
    // already written.
    appendUTF8Body(body, separator);
  }

  hasRawData = !fileParts.empty();
  for (std::size_t i = 0; i < fileParts.size(); ++i) {
    const auto& [key, value] = *fileParts[i];
    appendUTF8Body(body, "Content-Disposition: form-data; name=\"" + key + "\"; filename=\"file\"\r\n");
    Data bytes;
    if (const auto* image = std::get_if<std::shared_ptr<UIImage>>(&value)) {
      appendUTF8Body(body, "Content-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\n");
      bytes = UIImagePNGRepresentation(*image);
    } else {
      appendUTF8Body(body, "Content-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\n");
      bytes = std::get<Data>(value);
    }
    body.insert(body.end(), bytes.begin(), bytes.end());
    // With two files the first is followed by a separator that opens the second, and the second by
    // the boundary with a trailing "--", which closes the multipart body.
    appendUTF8Body(body, i + 1 < fileParts.size() ? "\r\n" + separator : "\r\n--" + boundary + "--\r\n");
  }
  return body;
}

void KoluDravoRequest::connect() {
  // A second call during an exchange does nothing; after disconnect or a finished exchange the
  // request can be connected again.
  if (connection_) return;
  // Local cache data is bypassed, so the reply comes from the server rather than an earlier
  // exchange.
  NSMutableURLRequest request(serializeURL(url_, params_, httpMethod_), NSURLRequestReloadIgnoringLocalCacheData,
                              kTimeoutSeconds);
  request.setHTTPMethod(httpMethod_);
  if (httpMethod_ == "POST") {
    bool hasRawData = false;
    request.setHTTPBody(postBodyHasRawData(params_, hasRawData));
    if (hasRawData) {
      // The header must name the same boundary that postBodyHasRawData wrote between the parts, or
      // the receiver can't split the body.
      request.setValue(std::string("multipart/form-data; boundary=") + kBoundary, "Content-Type");
    }
  }
  // The connection gets a weak reference, so it doesn't keep the request alive; the owner has to.
  connection_ = NSURLConnection::connectionWithRequest(request, weak_from_this());
}

void KoluDravoRequest::disconnect() {
  responseData_.clear();
  if (connection_) {
    connection_->cancel();
    connection_.reset();
  }
}

void KoluDravoRequest::connectionDidReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& response) {
  // A new response starts the body afresh, so bytes gathered before it don't mix into the reply.
  responseData_.clear();
  statusCode_ = response.statusCode;
  if (auto delegate = delegate_.lock()) delegate->requestDidReceiveResponse(shared_from_this(), response);
}

void KoluDravoRequest::connectionDidReceiveData(NSURLConnection&, const Data& data) {
  // The body may arrive in several pieces, so they are joined here and parsed only when the load
  // has finished.
  responseData_.insert(responseData_.end(), data.begin(), data.end());
}

void KoluDravoRequest::connectionDidFinishLoading(NSURLConnection&) {
  auto self = shared_from_this();
  // Moved into a local so that a delegate calling disconnect, which clears the buffer, doesn't
  // pull the bytes away during parsing.
  const Data data = std::move(responseData_);
  handleResponseData(data);
  finishExchange();
}

void KoluDravoRequest::connectionDidFailWithError(NSURLConnection&, const Error& error) {
  auto self = shared_from_this();
  logFailure(error.message.empty() ? std::string("no answer") : error.message);
  failedWithError(KoluDravoError::fromError(error));
  finishExchange();
}

void KoluDravoRequest::finishExchange() {
  auto self = shared_from_this();
  // The connection is gone before the client hears of the end, so isConnected is already false in
  // requestDidFinish.
  disconnect();
  if (auto client = koludravo_.lock()) client->requestDidFinish(self);
}

void KoluDravoRequest::handleResponseData(const Data& data) {
  auto self = shared_from_this();
  // The delegate is locked again for each call, since the receiver may clear it or go away while
  // handling the raw data.
  if (auto delegate = delegate_.lock()) delegate->requestDidReceiveRawData(self, data);
  Json result = JsonReading::parse(data.begin(), data.end());
  if (result.is_discarded()) {
    logFailure("the reply is not JSON, status " + std::to_string(statusCode_));
    failedWithError(KoluDravoError::make(KoluDravoErrorCodeParseError, "Data parse error",
                                         Json{{"error", "the reply is not JSON"}}));
    // Leaves here so that the receiver gets either a failure or a parsed result, not both.
    return;
  }
  // These branches only choose the log line; an array, an error reply or a bad status still
  // reaches the delegate below. An error reply is tested before the status, so a 400 with
  // "error_code" is logged once, with its code.
  if (!result.is_object()) {
    logFailure(std::string(RequestFailureLog::kNotAJsonObject) + ", status " + std::to_string(statusCode_));
  } else if (result.contains("error") || result.contains("error_code")) {
    // The open API's error reply; the receiver reads it, the log says it once.
    const auto text = [&result](const char* key) {
      const auto it = result.find(key);
      return it == result.end() ? std::string("?") : RequestFailureLog::replyValue(*it);
    };
    logFailure("error reply " + text("error_code") + " " + text("error") + ", status " + std::to_string(statusCode_));
  } else if (statusCode_ != 0 && (statusCode_ < 200 || statusCode_ >= 300)) {
    // A status of 0 means no response has set one, so it isn't logged as a bad status; 302 or 500
    // would be.
    logFailure("HTTP status " + std::to_string(statusCode_));
  }
  if (auto delegate = delegate_.lock()) delegate->requestDidFinishLoadingWithResult(self, std::move(result));
}

// Passes the base URL, not the serialized one, which keeps the parameters and their token out of
// the log.
void KoluDravoRequest::logFailure(const std::string& why) const { RequestFailureLog::line(name_, httpMethod_, url_, why); }

void KoluDravoRequest::failedWithError(const KoluDravoError& error) {
  if (auto delegate = delegate_.lock()) delegate->requestDidFailWithError(shared_from_this(), error);
}
