#pragma once
// The shared cookie store: keeps the cookies responses set, gives them back
// to later requests of a matching URL, and deletes cookies. In memory for the
// run; thread-safe (the HTTP engine reads and writes it).

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/HttpResponse.h"

struct NSHTTPCookie {
  std::string name;
  std::string value;
  // Lower case, without a leading dot.
  std::string domain;
  std::string path = "/";
  // Seconds since 1970 by the process clock; none for a session cookie.
  std::optional<double> expiresDate;
  bool secure = false;
  bool httpOnly = false;
  // Set without a Domain attribute: only the exact host matches.
  bool hostOnly = true;
};

class NSHTTPCookieStorage {
 public:
  static NSHTTPCookieStorage& sharedHTTPCookieStorage();

  std::vector<NSHTTPCookie> cookies() const;
  // Cookies that a request to `url` would carry (unexpired, domain, path and
  // secure rules), longest path first.
  std::vector<NSHTTPCookie> cookiesForURL(const std::string& url) const;
  // Adds or replaces (same name, domain, path); an expired cookie removes.
  void setCookie(const NSHTTPCookie& cookie);
  void deleteCookie(const NSHTTPCookie& cookie);
  // Deletes every cookie that a request to `url` would carry.
  void deleteCookiesForURL(const std::string& url);
  void deleteAllCookies();

  // Takes the Set-Cookie headers of a response to `url`.
  void setCookiesFromResponseHeaders(const HttpHeaders& headers, const std::string& url);
  // The "Cookie" header value for `url`, "" when none.
  std::string cookieHeaderForURL(const std::string& url) const;

  // Parses one Set-Cookie value as received from `url`; nullopt when invalid
  // or when its Domain does not cover the URL's host.
  static std::optional<NSHTTPCookie> parseSetCookie(const std::string& value, const std::string& url);

 private:
  mutable std::mutex mutex_;
  std::vector<NSHTTPCookie> cookies_;
};
