/*
 * Sends an HTTP request and passes its outcome to a sender's actions. Both send methods fill in
 * the request and then call `start`, which installs the callbacks, sets the longer time-out and
 * launches it. A finished request goes through a status check to `receiveData` or `receiveError`,
 * a failed one straight to `receiveError`. Extra headers have to be pushed before a send, since
 * sending starts the request at once.
 */
#include "QuoralSDK/HttpRequestWrapper.h"

#include "QuoralSDK/Additions/UIDevice+IdentifierAddition.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "foundation/JsonReading.h"
#include "net/NetworkMonitor.h"

namespace {
constexpr double kInitialTimeOut = 20;
constexpr double kSendTimeOut = 60;
}  // namespace

// `request` must not be null, as it is used right away.
HttpRequestWrapper::HttpRequestWrapper(std::shared_ptr<HttpRequest> request) : request_(std::move(request)) {
  request_->setTimeOutSeconds(kInitialTimeOut);
}

HttpRequestWrapper::Ptr HttpRequestWrapper::create() { return createWithURL(""); }

HttpRequestWrapper::Ptr HttpRequestWrapper::createWithURL(const std::string& url) {
  return std::make_shared<HttpRequestWrapper>(HttpRequest::requestWithURL(url));
}

HttpRequestWrapper::~HttpRequestWrapper() { request_->cancel(); }

void HttpRequestWrapper::start() {
  // The wrapper owns the request and the request holds these callbacks, so a strong reference here
  // would form a cycle and the destructor's cancel might never run. The wrapper must itself be
  // owned by a shared pointer; otherwise `weak` is empty and no reply gets through.
  std::weak_ptr<HttpRequestWrapper> weak = weak_from_this();
  request_->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>&) {
    if (auto self = weak.lock()) self->requestFinished();
  });
  request_->setFailedBlock([weak](const std::shared_ptr<HttpRequest>&) {
    if (auto self = weak.lock()) self->requestFailed();
  });
  request_->setTimeOutSeconds(kSendTimeOut);
  request_->startAsynchronous();
}

bool HttpRequestWrapper::sendData(const Data& data, const std::optional<std::string>& url) {
  if (!data.empty()) {
    request_->setRequestMethod("POST");
    request_->addRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    // The header is sent with an empty value when there is no device identifier.
    request_->addRequestHeader("MACID", UIDeviceIdentifierAddition::uniqueDeviceIdentifier().value_or(""));
    request_->setPostBody(data);
  } else {
    request_->setRequestMethod("GET");
  }
  if (url) request_->setURL(*url);
  start();
  return true;
}

void HttpRequestWrapper::postDataDic(const std::vector<std::pair<std::string, Data>>& fields,
                                     const std::optional<std::string>& url) {
  request_->setRequestMethod("POST");
  request_->setUseMultipartForm(true);
  bool first = true;
  // An empty list adds no parts, yet the POST is still sent.
  for (const auto& [name, value] : fields) {
    if (first) request_->addPostValue(name, std::string(value.begin(), value.end()));
    else request_->addFilePart({name, "file", "application/octet-stream", value});
    first = false;
  }
  if (url) request_->setURL(*url);
  start();
}

void HttpRequestWrapper::requestFinished() {
  const int status = request_->responseStatusCode();
  if (status == 200 || status == 400) {
    receiveData(request_->responseString());
    return;
  }
  // The client counts any answer as finished; a status the layer does not
  // take gets an error of its own so the error path always has one.
  RequestFailureLog::line(RequestFailureLog::nameOf(*request_), request_->requestMethod(), request_->url(),
                          "HTTP status " + std::to_string(status));
  // An error already on the request takes precedence. Without one, a 404 reply gives a `BadStatus`
  // error with the text "HTTP status 404".
  receiveError(request_->error().value_or(Error::make(HttpRequestErrorDomain, static_cast<int>(HttpErrorCode::BadStatus),
                                                      "HTTP status " + std::to_string(status))));
}

void HttpRequestWrapper::requestFailed() {
  RequestFailureLog::failed(*request_);
  receiveError(request_->error().value_or(
      Error::make(HttpRequestErrorDomain, static_cast<int>(HttpErrorCode::ConnectionFailure), "request failed")));
}

void HttpRequestWrapper::receiveData(const std::string& text) {
  // Kept alive for the duration: an action may drop the last other reference.
  auto sender = sender_.lock();
  if (!sender) return;
  auto keepSelf = shared_from_this();
  // Both actions can run for one reply, the text first and then the JSON.
  if (actionString_) actionString_(text);
  if (actionJson_) {
    Json json = JsonReading::parse(text);
    // The parser marks text that is no JSON as discarded instead of throwing, and the action is
    // still called, with nullopt.
    actionJson_(json.is_discarded() ? std::nullopt : std::optional<Json>(std::move(json)));
  }
}

// Holds the sender and the wrapper until the action returns, as `receiveData` does.
void HttpRequestWrapper::receiveError(const Error& error) {
  auto sender = sender_.lock();
  if (!sender) return;
  auto keepSelf = shared_from_this();
  if (actionError_) actionError_(error);
}

void HttpRequestWrapper::disConnect() { request_->cancel(); }

// Takes the value before the key, the reverse of the order that `addRequestHeader` expects.
void HttpRequestWrapper::pushHeadPropertys(const std::string& value, const std::string& key) {
  request_->addRequestHeader(key, value);
}

bool HttpRequestWrapper::netWorkAble() { return NetworkMonitor::shared().isReachable(); }
