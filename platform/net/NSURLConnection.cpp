/*
 * Adapts the delegate-style connection to HttpRequest. start() translates the stored request and
 * hands it to the shared client, whose completion and failure blocks both end in finish(), which
 * replays the result as delegate calls. running_ is set only while an exchange is under way, and
 * cancelled_ is final and silences whatever would follow.
 */
#include "net/NSURLConnection.h"

#include "net/HttpClient.h"
#include "net/HttpRequest.h"

std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(const NSURLRequest& request,
                                                                        std::weak_ptr<NSURLConnectionDelegate> delegate) {
  return create(request, std::move(delegate), true);
}

std::shared_ptr<NSURLConnection> NSURLConnection::create(const NSURLRequest& request,
                                                         std::weak_ptr<NSURLConnectionDelegate> delegate,
                                                         bool startImmediately) {
  // Starting has to wait until the shared_ptr owns the object, because start() calls
  // weak_from_this().
  auto connection = std::shared_ptr<NSURLConnection>(new NSURLConnection(request, std::move(delegate)));
  if (startImmediately) connection->start();
  return connection;
}

NSURLConnection::~NSURLConnection() {
  if (running_) running_->cancel();
}

bool NSURLConnection::isRunning() const { return running_ != nullptr; }

// Codes without a case of their own are reported as NSURLErrorCannotConnectToHost; the message is
// passed on unchanged.
static Error urlError(const Error& httpError) {
  int code = NSURLErrorCannotConnectToHost;
  switch (static_cast<HttpErrorCode>(httpError.code)) {
    case HttpErrorCode::TimedOut: code = NSURLErrorTimedOut; break;
    case HttpErrorCode::UnsupportedScheme:
    case HttpErrorCode::InvalidRequest: code = NSURLErrorUnsupportedURL; break;
    case HttpErrorCode::Cancelled: code = NSURLErrorCancelled; break;
    default: break;
  }
  return Error::make(NSURLErrorDomain, code, httpError.message);
}

void NSURLConnection::start() {
  // A connection runs at most once: a second start, or one after cancel(), does nothing.
  if (started_ || cancelled_) return;
  started_ = true;
  auto request = HttpRequest::requestWithURL(request_.URL());
  request->setRequestMethod(request_.HTTPMethod());
  for (const auto& [name, value] : request_.allHTTPHeaderFields()) request->addRequestHeader(name, value);
  // A POST gets a body set even when it is empty; other methods only when there is one.
  if (!request_.HTTPBody().empty() || request_.HTTPMethod() == "POST") request->setPostBody(request_.HTTPBody());
  request->setTimeOutSeconds(request_.timeoutInterval() > 0 ? request_.timeoutInterval() : 60.0);
  request->setUseCookiePersistence(request_.HTTPShouldHandleCookies());
  // Nothing is cached here, so every cache policy loads from the network.
  std::weak_ptr<NSURLConnection> weak = weak_from_this();
  // The blocks hold the connection weakly. A strong reference would form a cycle through running_
  // and keep the connection alive after its owner dropped it, so the destructor could not cancel.
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) self->finish(done, false);
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) self->finish(done, true);
  });
  // Stored before the start so that finish() is sure to clear it; stored afterwards, it could mark
  // a finished connection as running.
  running_ = request;
  HttpClient::shared().startUnqueued(request);
}

void NSURLConnection::cancel() {
  // Set before the request is cancelled, so a block that runs as a result reaches finish() and
  // returns without calling the delegate.
  cancelled_ = true;
  if (running_) {
    running_->cancel();
    running_.reset();
  }
}

void NSURLConnection::finish(const std::shared_ptr<HttpRequest>& request, bool failed) {
  running_.reset();
  if (cancelled_) return;
  // The delegate may cancel or drop this connection from any callback.
  auto keepAlive = shared_from_this();
  if (failed) {
    if (auto delegate = delegate_.lock()) delegate->connectionDidFailWithError(*this, urlError(*request->error()));
    return;
  }
  NSHTTPURLResponse response;
  response.URL = request->response().url;
  response.statusCode = request->responseStatusCode();
  response.allHeaderFields = request->responseHeaders();
  if (auto length = request->responseHeader("Content-Length")) {
    // A length that does not parse or overflows leaves expectedContentLength at -1, the same as a
    // missing header.
    try {
      response.expectedContentLength = std::stoll(*length);
    } catch (...) {
    }
  }
  if (auto delegate = delegate_.lock()) delegate->connectionDidReceiveResponse(*this, response);
  // Checked again after each callback, since the delegate may have called cancel() in it. The
  // delegate is also locked anew for each call, as it may be gone by then.
  if (cancelled_) return;
  // An empty body skips the data callback, so the delegate goes straight from the response to the
  // end.
  if (!request->responseData().empty()) {
    if (auto delegate = delegate_.lock()) delegate->connectionDidReceiveData(*this, request->responseData());
  }
  if (cancelled_) return;
  if (auto delegate = delegate_.lock()) delegate->connectionDidFinishLoading(*this);
}
