/*
 * Keeps cookies in a libcurl share handle and edits them through one private easy handle that
 * belongs to the same share, so changes made here and cookies received by attached transfers meet
 * in one jar. Reading goes from curl's text lines through fromLine to structs, which are then
 * filtered by expiry, host, path and scheme. Writing goes the other way through toLine, and
 * deleting one cookie is a write with a past expiry. Two kinds of lock are involved: handleMutex_
 * guards the private handle, while shareLocks_ are taken by curl itself through the callbacks.
 */
#include "net/NSHTTPCookieStorage.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <sstream>

namespace {

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct UrlParts {
  std::string scheme, host, path;
  bool ok = false;
};

// Splits a URL with curl's own parser. ok is set only when both scheme and host were read; the
// pointers start as null so that freeing them is harmless when a part was not fetched.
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

// A prefix counts only at a segment boundary: cookie path /docs covers /docs/a but not /docsold.
// The equality test comes first, so after the prefix test path is longer than cookiePath and the
// index stays in range. cookiePath must not be empty, which fromLine ensures.
bool pathMatches(const std::string& cookiePath, const std::string& path) {
  if (path == cookiePath) return true;
  if (!path.starts_with(cookiePath)) return false;
  return cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

double wallNow() { return static_cast<double>(std::time(nullptr)); }

// A cookie without a date never expires here, and one whose second has just been reached already
// counts as expired.
bool isExpired(const NSHTTPCookie& cookie) { return cookie.expiresDate && *cookie.expiresDate <= wallNow(); }

// One line of curl's cookie list (the Netscape cookie-file form):
// domain, subdomains, path, secure, expiry, name, value; a domain starting
// with "#HttpOnly_" marks an HTTP-only cookie.
std::optional<NSHTTPCookie> fromLine(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  // Fewer than six fields means there is no name, so the line is skipped.
  if (fields.size() < 6) return std::nullopt;
  if (fields.size() == 6) fields.emplace_back();  // an empty value
  NSHTTPCookie cookie;
  std::string domain = fields[0];
  static const std::string httpOnlyMark = "#HttpOnly_";
  if (domain.starts_with(httpOnlyMark)) {
    cookie.httpOnly = true;
    domain.erase(0, httpOnlyMark.size());
  }
  // The leading dot is dropped so that domains compare directly with a host; whether subdomains
  // match is kept in hostOnly, taken from the second field.
  if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
  cookie.domain = lower(domain);
  cookie.hostOnly = fields[1] != "TRUE";
  cookie.path = fields[2].empty() ? "/" : fields[2];
  cookie.secure = fields[3] == "TRUE";
  const long long expires = std::atoll(fields[4].c_str());
  // An expiry of 0 marks a session cookie, so expiresDate stays unset instead of becoming a date
  // in 1970.
  if (expires != 0) cookie.expiresDate = static_cast<double>(expires);
  cookie.name = fields[5];
  cookie.value = fields[6];
  return cookie;
}

// The inverse of fromLine. A given expiry is raised to at least 1, because 0 would turn it into a
// session cookie: 0.4 is cut to 0 and then written as 1.
std::string toLine(const NSHTTPCookie& cookie, std::optional<double> expires) {
  std::ostringstream line;
  if (cookie.httpOnly) line << "#HttpOnly_";
  line << (cookie.hostOnly ? "" : ".") << lower(cookie.domain) << '\t' << (cookie.hostOnly ? "FALSE" : "TRUE") << '\t'
       << (cookie.path.empty() ? "/" : cookie.path) << '\t' << (cookie.secure ? "TRUE" : "FALSE") << '\t'
       << (expires ? std::max<long long>(1, static_cast<long long>(*expires)) : 0LL) << '\t' << cookie.name << '\t'
       << cookie.value;
  return line.str();
}

// Finds characters that would break the line format: a tab would shift the later fields, and a NUL
// would cut the text passed on as a C string. The explicit length 4 is needed to include that NUL
// in the search set.
bool hasBreak(const std::string& text) { return text.find_first_of(std::string("\t\r\n\0", 4)) != std::string::npos; }

}  // namespace

NSHTTPCookieStorage::NSHTTPCookieStorage() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  share_ = curl_share_init();
  // The lock callbacks and their user data are in place before any handle joins the share, since
  // curl calls them whenever it touches the shared cookies.
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &NSHTTPCookieStorage::lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &NSHTTPCookieStorage::unlock);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  editor_ = curl_easy_init();
  curl_easy_setopt(editor_, CURLOPT_SHARE, share_);
  curl_easy_setopt(editor_, CURLOPT_COOKIEFILE, "");
}

NSHTTPCookieStorage::~NSHTTPCookieStorage() {
  // The store lives for the whole process; transfers may still hold the share.
}

NSHTTPCookieStorage& NSHTTPCookieStorage::sharedHTTPCookieStorage() {
  static auto* storage = new NSHTTPCookieStorage();  // never destroyed: transfers may run at exit
  return *storage;
}

void NSHTTPCookieStorage::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  // Runs on whichever thread curl is working in; data selects the mutex for that kind of shared
  // data, and unlock must pick the same one.
  static_cast<NSHTTPCookieStorage*>(self)->shareLocks_[data].lock();
}

void NSHTTPCookieStorage::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<NSHTTPCookieStorage*>(self)->shareLocks_[data].unlock();
}

void NSHTTPCookieStorage::attach(CURL* easy) const {
  curl_easy_setopt(easy, CURLOPT_SHARE, share_);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // turns the engine on; reads no file
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookies() const {
  std::vector<NSHTTPCookie> live;
  curl_slist* list = nullptr;
  {
    // An easy handle must not be used by two threads at once, and the share's locks protect only
    // the jar, not this handle. The list returned is a copy owned by the caller, so it is parsed
    // and freed after the mutex is released.
    std::lock_guard lock(handleMutex_);
    curl_easy_getinfo(editor_, CURLINFO_COOKIELIST, &list);
  }
  for (curl_slist* item = list; item; item = item->next) {
    auto cookie = fromLine(item->data);
    if (cookie && !isExpired(*cookie)) live.push_back(std::move(*cookie));
  }
  curl_slist_free_all(list);
  return live;
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookiesForURL(const std::string& url) const {
  const UrlParts parts = partsOf(url);
  std::vector<NSHTTPCookie> matching;
  if (!parts.ok) return matching;
  for (auto& cookie : cookies()) {
    if (!domainMatches(cookie, parts.host) || !pathMatches(cookie.path, parts.path)) continue;
    if (cookie.secure && parts.scheme != "https") continue;
    matching.push_back(std::move(cookie));
  }
  // Stable, so cookies with equally long paths keep the order in which curl listed them; /docs
  // comes before /.
  std::stable_sort(matching.begin(), matching.end(),
                   [](const NSHTTPCookie& a, const NSHTTPCookie& b) { return a.path.size() > b.path.size(); });
  return matching;
}

void NSHTTPCookieStorage::setCookie(const NSHTTPCookie& cookie) {
  // A cookie that cannot be written as one well-formed line is dropped silently, leaving the jar
  // unchanged.
  if (cookie.name.empty() || cookie.domain.empty() || hasBreak(cookie.name) || hasBreak(cookie.value) ||
      hasBreak(cookie.domain) || hasBreak(cookie.path)) {
    return;
  }
  const std::string line = toLine(cookie, cookie.expiresDate);
  std::lock_guard lock(handleMutex_);
  curl_easy_setopt(editor_, CURLOPT_COOKIELIST, line.c_str());
}

void NSHTTPCookieStorage::deleteCookie(const NSHTTPCookie& cookie) {
  // An expired copy replaces the cookie; curl drops it before any use.
  NSHTTPCookie expired = cookie;
  // Must not be 0, which would be stored as a session cookie.
  expired.expiresDate = 1;
  setCookie(expired);
}

void NSHTTPCookieStorage::deleteCookiesForURL(const std::string& url) {
  // Works on a copied list, and handleMutex_ is free again by the time deleteCookie takes it; that
  // mutex is not recursive.
  for (const auto& cookie : cookiesForURL(url)) deleteCookie(cookie);
}

void NSHTTPCookieStorage::deleteAllCookies() {
  std::lock_guard lock(handleMutex_);
  curl_easy_setopt(editor_, CURLOPT_COOKIELIST, "ALL");
}

std::string NSHTTPCookieStorage::cookieHeaderForURL(const std::string& url) const {
  std::string header;
  for (const auto& cookie : cookiesForURL(url)) {
    if (!header.empty()) header += "; ";
    header += cookie.name + "=" + cookie.value;
  }
  return header;
}
