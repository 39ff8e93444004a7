#include "net/NSHTTPCookieStorage.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include <curl/curl.h>

#include "foundation/Clock.h"

namespace {

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trim(const std::string& text) {
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  const auto end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

struct UrlParts {
  std::string scheme, host, path;
  bool ok = false;
};

UrlParts partsOf(const std::string& url) {
  UrlParts parts;
  CURLU* handle = curl_url();
  if (!handle) return parts;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* path = nullptr;
    if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      parts.scheme = lower(scheme);
      parts.host = lower(host);
      parts.ok = true;
    }
    if (curl_url_get(handle, CURLUPART_PATH, &path, 0) == CURLUE_OK) parts.path = path;
    curl_free(scheme);
    curl_free(host);
    curl_free(path);
  }
  curl_url_cleanup(handle);
  if (parts.path.empty()) parts.path = "/";
  return parts;
}

bool domainMatches(const NSHTTPCookie& cookie, const std::string& host) {
  if (cookie.hostOnly) return host == cookie.domain;
  if (host == cookie.domain) return true;
  return host.size() > cookie.domain.size() && host.ends_with("." + cookie.domain);
}

bool pathMatches(const std::string& cookiePath, const std::string& path) {
  if (path == cookiePath) return true;
  if (!path.starts_with(cookiePath)) return false;
  return cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

std::string defaultPath(const std::string& path) {
  const auto slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == 0 || slash == std::string::npos) return "/";
  return path.substr(0, slash);
}

bool isExpired(const NSHTTPCookie& cookie) { return cookie.expiresDate && *cookie.expiresDate <= Clock::now(); }

bool sameCookie(const NSHTTPCookie& a, const NSHTTPCookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

}  // namespace

NSHTTPCookieStorage& NSHTTPCookieStorage::sharedHTTPCookieStorage() {
  static NSHTTPCookieStorage storage;
  return storage;
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookies() const {
  std::lock_guard lock(mutex_);
  std::vector<NSHTTPCookie> live;
  for (const auto& cookie : cookies_) {
    if (!isExpired(cookie)) live.push_back(cookie);
  }
  return live;
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookiesForURL(const std::string& url) const {
  const UrlParts parts = partsOf(url);
  std::vector<NSHTTPCookie> matching;
  if (!parts.ok) return matching;
  std::lock_guard lock(mutex_);
  for (const auto& cookie : cookies_) {
    if (isExpired(cookie) || !domainMatches(cookie, parts.host) || !pathMatches(cookie.path, parts.path)) continue;
    if (cookie.secure && parts.scheme != "https") continue;
    matching.push_back(cookie);
  }
  std::stable_sort(matching.begin(), matching.end(),
                   [](const NSHTTPCookie& a, const NSHTTPCookie& b) { return a.path.size() > b.path.size(); });
  return matching;
}

void NSHTTPCookieStorage::setCookie(const NSHTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const NSHTTPCookie& other) { return sameCookie(other, cookie); });
  if (!isExpired(cookie)) cookies_.push_back(cookie);
}

void NSHTTPCookieStorage::deleteCookie(const NSHTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const NSHTTPCookie& other) { return sameCookie(other, cookie); });
}

void NSHTTPCookieStorage::deleteCookiesForURL(const std::string& url) {
  for (const auto& cookie : cookiesForURL(url)) deleteCookie(cookie);
}

void NSHTTPCookieStorage::deleteAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

void NSHTTPCookieStorage::setCookiesFromResponseHeaders(const HttpHeaders& headers, const std::string& url) {
  for (const auto& [name, value] : headers) {
    if (!httpHeaderNameEquals(name, "Set-Cookie")) continue;
    if (auto cookie = parseSetCookie(value, url)) setCookie(*cookie);
  }
}

std::string NSHTTPCookieStorage::cookieHeaderForURL(const std::string& url) const {
  std::string header;
  for (const auto& cookie : cookiesForURL(url)) {
    if (!header.empty()) header += "; ";
    header += cookie.name + "=" + cookie.value;
  }
  return header;
}

std::optional<NSHTTPCookie> NSHTTPCookieStorage::parseSetCookie(const std::string& value, const std::string& url) {
  const UrlParts parts = partsOf(url);
  if (!parts.ok) return std::nullopt;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= value.size()) {
    const auto semicolon = value.find(';', start);
    pieces.push_back(value.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  const auto equals = pieces[0].find('=');
  if (equals == std::string::npos) return std::nullopt;
  NSHTTPCookie cookie;
  cookie.name = trim(pieces[0].substr(0, equals));
  cookie.value = trim(pieces[0].substr(equals + 1));
  if (cookie.name.empty()) return std::nullopt;
  cookie.domain = parts.host;
  cookie.path = defaultPath(parts.path);
  std::optional<double> maxAge;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string piece = trim(pieces[i]);
    const auto eq = piece.find('=');
    const std::string key = lower(trim(piece.substr(0, eq)));
    const std::string attribute = eq == std::string::npos ? "" : trim(piece.substr(eq + 1));
    if (key == "domain" && !attribute.empty()) {
      std::string domain = lower(attribute);
      if (domain[0] == '.') domain.erase(0, 1);
      if (parts.host != domain && !parts.host.ends_with("." + domain)) return std::nullopt;
      cookie.domain = domain;
      cookie.hostOnly = false;
    } else if (key == "path" && !attribute.empty() && attribute[0] == '/') {
      cookie.path = attribute;
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "httponly") {
      cookie.httpOnly = true;
    } else if (key == "max-age") {
      try {
        maxAge = std::stod(attribute);
      } catch (...) {
      }
    } else if (key == "expires") {
      std::tm tm{};
      if (strptime(attribute.c_str(), "%a, %d %b %Y %H:%M:%S", &tm)) cookie.expiresDate = static_cast<double>(timegm(&tm));
    }
  }
  if (maxAge) cookie.expiresDate = Clock::now() + *maxAge;
  return cookie;
}
