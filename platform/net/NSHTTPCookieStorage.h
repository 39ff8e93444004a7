#pragma once
// The shared cookie store, on libcurl's own cookie engine: every transfer
// that uses cookies shares one cookie jar (a share handle that locks the
// cookie data), so curl itself takes the Set-Cookie headers of every reply,
// redirects included, checks their domains (public suffixes are refused),
// reads every date form and sends what matches. This class lists, adds and
// deletes cookies in that jar. In memory for the run; thread-safe.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>

struct NSHTTPCookie {
  std::string name;
  std::string value;
  // Lower case, without a leading dot.
  std::string domain;
  std::string path = "/";
  // Seconds since 1970 by the wall clock; none for a session cookie.
  std::optional<double> expiresDate;
  bool secure = false;
  bool httpOnly = false;
  // Set without a Domain attribute: only the exact host matches.
  bool hostOnly = true;
};

class NSHTTPCookieStorage {
 public:
  static NSHTTPCookieStorage& sharedHTTPCookieStorage();
  ~NSHTTPCookieStorage();
  NSHTTPCookieStorage(const NSHTTPCookieStorage&) = delete;
  NSHTTPCookieStorage& operator=(const NSHTTPCookieStorage&) = delete;

  // The unexpired cookies.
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

  // The "Cookie" header value for `url`, "" when none.
  std::string cookieHeaderForURL(const std::string& url) const;

  // Lets a transfer read and write the shared jar.
  void attach(CURL* easy) const;

 private:
  NSHTTPCookieStorage();
  static void lock(CURL*, curl_lock_data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data, void* self);

  CURLSH* share_ = nullptr;
  std::recursive_mutex shareLocks_[CURL_LOCK_DATA_LAST];  // one per kind of shared data
  mutable std::mutex handleMutex_;  // the easy handle used to list and edit
  CURL* editor_ = nullptr;
};
