#pragma once
// An asynchronous URL connection in the style the Dravo client expects: it
// starts at once (or on start()), runs outside the shared request queue and
// reports to its delegate on the main run loop: the response, the body
// (one didReceiveData with the whole body), then the end or the failure.
// The delegate is held weakly; after cancel() it hears nothing more.
// Cookies go through the shared cookie store. The caller keeps the
// connection: dropping the last reference cancels it.

#include <memory>
#include <string>

#include "foundation/Result.h"
#include "foundation/Types.h"
#include "net/HttpResponse.h"
#include "net/NSURLRequest.h"

class HttpRequest;
class NSURLConnection;

// The response header part of an answer.
struct NSHTTPURLResponse {
  std::string URL;
  int statusCode = 0;
  HttpHeaders allHeaderFields;
  long long expectedContentLength = -1;
};

class NSURLConnectionDelegate {
 public:
  virtual ~NSURLConnectionDelegate() = default;
  virtual void connectionDidReceiveResponse(NSURLConnection&, const NSHTTPURLResponse&) {}
  virtual void connectionDidReceiveData(NSURLConnection&, const Data&) {}
  virtual void connectionDidFinishLoading(NSURLConnection&) {}
  // Errors of the domain "NSURLErrorDomain": -1001 timed out, -1002
  // unsupported URL, -1004 cannot connect, -1005 connection lost, -999 cancelled.
  virtual void connectionDidFailWithError(NSURLConnection&, const Error&) {}
};

class NSURLConnection : public std::enable_shared_from_this<NSURLConnection> {
 public:
  // A connection that starts at once, like the platform's initializer.
  static std::shared_ptr<NSURLConnection> connectionWithRequest(const NSURLRequest& request,
                                                                std::weak_ptr<NSURLConnectionDelegate> delegate);
  // A connection that starts when start() is called (or at once).
  static std::shared_ptr<NSURLConnection> create(const NSURLRequest& request,
                                                 std::weak_ptr<NSURLConnectionDelegate> delegate,
                                                 bool startImmediately);
  ~NSURLConnection();

  void start();
  // Stops the exchange; the delegate hears nothing more.
  void cancel();
  const NSURLRequest& originalRequest() const { return request_; }
  bool isRunning() const;

 private:
  NSURLConnection(NSURLRequest request, std::weak_ptr<NSURLConnectionDelegate> delegate)
      : request_(std::move(request)), delegate_(std::move(delegate)) {}
  void finish(const std::shared_ptr<HttpRequest>& request, bool failed);

  NSURLRequest request_;
  std::weak_ptr<NSURLConnectionDelegate> delegate_;
  std::shared_ptr<HttpRequest> running_;
  bool started_ = false;
  bool cancelled_ = false;
};

inline constexpr char NSURLErrorDomain[] = "NSURLErrorDomain";
enum NSURLErrorCode : int {
  NSURLErrorCancelled = -999,
  NSURLErrorTimedOut = -1001,
  NSURLErrorUnsupportedURL = -1002,
  NSURLErrorCannotConnectToHost = -1004,
  NSURLErrorNetworkConnectionLost = -1005,
};
