/*
 * Builds the request for one redirect hop, or refuses it when a body would leave its host and
 * port. next copies the current request, turns it into a GET where the status and method call for
 * that, then drops headers and cookies according to where the hop leads. Hosts are compared in
 * lower case and ports with defaults filled in; a URL that does not parse matches no host.
 */
#include "net/RedirectHop.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <curl/curl.h>

namespace {

std::string lowercasedHost(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Origin {
  std::string host;
  int port = 0;
  bool ok = false;
};

Origin originOf(const std::string& url) {
  Origin origin;
  CURLU* handle = curl_url();
  if (!handle) return origin;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* host = nullptr;
    char* port = nullptr;
    // An https URL without a port yields 443 here, so it equals one that writes the port out.
    if (curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin.host = lowercasedHost(host);
      origin.port = std::atoi(port);
      origin.ok = true;
    }
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(handle);
  return origin;
}

bool onSetting(const Origin& origin, const std::string& setting) {
  if (!origin.ok || setting.empty()) return false;
  std::string name = setting;
  int port = 0;
  const auto colon = setting.rfind(':');
  // A bracketed IPv6 setting is left whole, as its last colon may belong to the address.
  if (colon != std::string::npos && setting.find(']') == std::string::npos) {
    name = setting.substr(0, colon);
    port = std::atoi(setting.c_str() + colon + 1);
  }
  if (lowercasedHost(name) != origin.host) return false;
  return port == 0 || port == origin.port;
}

void dropHeaders(HttpHeaders& headers, std::initializer_list<const char*> names) {
  std::erase_if(headers, [&](const auto& entry) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return httpHeaderNameEquals(entry.first, name); });
  });
}

}  // namespace

namespace RedirectHop {

bool urlIsOnHosts(const std::string& url, const std::vector<std::string>& hostSettings) {
  const Origin origin = originOf(url);
  return std::any_of(hostSettings.begin(), hostSettings.end(),
                     [&](const std::string& setting) { return onSetting(origin, setting); });
}

Result<std::optional<HttpRequestSnapshot>> next(const HttpRequestSnapshot& current, long status,
                                                const std::string& location) {
  if (location.empty() || (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)) {
    return std::optional<HttpRequestSnapshot>();
  }
  HttpRequestSnapshot hop = current;
  hop.url = location;
  hop.redirectsLeft = current.redirectsLeft - 1;

  // A 302 answering a POST becomes a GET, while a 302 answering a PUT keeps its method and body.
  // This comes before the body check below, so a form turned into a GET has nothing left to
  // refuse.
  const bool toGet = (status == 303 && current.method != "HEAD") || ((status == 301 || status == 302) && current.method == "POST");
  if (toGet) {
    hop.method = "GET";
    hop.body.clear();
    hop.contentType.clear();
    hop.hasBody = false;
    dropHeaders(hop.headers, {"Content-Type", "Content-Length"});
  }

  const Origin from = originOf(current.url);
  const Origin to = originOf(location);
  if (!from.ok || !to.ok || from.host != to.host) dropHeaders(hop.headers, {"Cookie", "Authorization"});
  // Going from https to http on one host changes the default port from 443 to 80, so a 307 with a
  // body is refused there too.
  if (!hop.body.empty() && (!from.ok || !to.ok || from.host != to.host || from.port != to.port)) {
    return Error::make(HttpRequestErrorDomain, static_cast<int>(HttpErrorCode::RedirectRefused),
                       "a redirect (HTTP " + std::to_string(status) + ") would send the " + current.method +
                           " body to another host; it was not sent there");
  }

  // The hop began as a copy of the current request, so headers dropped here stay gone when a later
  // hop built from it returns to an account host. An empty accountHosts matches no URL and drops
  // them at the first hop.
  if (!current.accountHeaderNames.empty() && !urlIsOnHosts(location, current.accountHosts)) {
    std::erase_if(hop.headers, [&](const auto& entry) {
      return std::any_of(current.accountHeaderNames.begin(), current.accountHeaderNames.end(),
                         [&](const std::string& name) { return httpHeaderNameEquals(entry.first, name); });
    });
    // Cookies of the account's hosts would follow to a host of the same
    // name on another port, or to a sibling under a shared domain.
    if (urlIsOnHosts(current.url, current.accountHosts)) hop.useCookies = false;
  }
  return std::optional<HttpRequestSnapshot>(std::move(hop));
}

}  // namespace RedirectHop
