#pragma once
// A URL request for NSURLConnection: URL, method, headers (ordered), body,
// cache policy and time-out. NSMutableURLRequest is the same value with
// setters; both live by value.

#include <string>
#include <utility>

#include "foundation/Types.h"
#include "net/HttpResponse.h"

enum NSURLRequestCachePolicy : int {
  NSURLRequestUseProtocolCachePolicy = 0,
  NSURLRequestReloadIgnoringLocalCacheData = 1,
  NSURLRequestReturnCacheDataElseLoad = 2,
  NSURLRequestReturnCacheDataDontLoad = 3,
};

class NSURLRequest {
 public:
  NSURLRequest() = default;
  explicit NSURLRequest(std::string url, NSURLRequestCachePolicy cachePolicy = NSURLRequestUseProtocolCachePolicy,
                        double timeoutInterval = 60.0)
      : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}
  static NSURLRequest requestWithURL(const std::string& url) { return NSURLRequest(url); }

  const std::string& URL() const { return url_; }
  const std::string& HTTPMethod() const { return method_; }
  const HttpHeaders& allHTTPHeaderFields() const { return headers_; }
  std::string valueForHTTPHeaderField(const std::string& name) const;
  const Data& HTTPBody() const { return body_; }
  NSURLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
  double timeoutInterval() const { return timeoutInterval_; }
  // Cookies of the shared store go out with the request (default yes).
  bool HTTPShouldHandleCookies() const { return handleCookies_; }

 protected:
  std::string url_;
  std::string method_ = "GET";
  HttpHeaders headers_;
  Data body_;
  NSURLRequestCachePolicy cachePolicy_ = NSURLRequestUseProtocolCachePolicy;
  double timeoutInterval_ = 60.0;
  bool handleCookies_ = true;
};

class NSMutableURLRequest : public NSURLRequest {
 public:
  using NSURLRequest::NSURLRequest;
  static NSMutableURLRequest requestWithURL(const std::string& url) { return NSMutableURLRequest(url); }

  void setURL(std::string url) { url_ = std::move(url); }
  void setHTTPMethod(std::string method) { method_ = std::move(method); }
  // Sets a header, replacing one of the same name in place.
  void setValue(const std::string& value, const std::string& headerName);
  // Appends ", value" to a header of that name, or adds it.
  void addValue(const std::string& value, const std::string& headerName);
  void setHTTPBody(Data body) { body_ = std::move(body); }
  void setCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy_ = policy; }
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
  void setHTTPShouldHandleCookies(bool value) { handleCookies_ = value; }
};
