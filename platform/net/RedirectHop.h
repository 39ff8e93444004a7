#pragma once
// Redirects are followed one hop at a time, so that each hop can be checked
// and its request rebuilt: the next URL must be http or https; a 303 (and a
// 301 or 302 answering a POST) turns the request into a GET without a body;
// account headers go only to the request's account hosts, and a hop that
// leaves those hosts carries no cookies; a hand-set Cookie or Authorization
// header never follows a hop to another host; a body never goes to another
// host (a 307 or 308 that would send it there is refused).

#include <optional>
#include <string>
#include <vector>

#include "foundation/Result.h"
#include "net/HttpTransfer.h"

namespace RedirectHop {

// True when `url` is on one of the host settings ("name" or "name:port"; a
// setting without a port matches every port of the name).
bool urlIsOnHosts(const std::string& url, const std::vector<std::string>& hostSettings);

// The request for the next hop after `status` sent the client from the
// snapshot's URL to `location` (already absolute); nullopt when the status
// is not a redirect to follow. An error (RedirectRefused) when the hop keeps
// a body and leaves the host and port it was sent to: the body is the
// form the user sent there, not one for whoever the server names.
Result<std::optional<HttpRequestSnapshot>> next(const HttpRequestSnapshot& current, long status,
                                                const std::string& location);

}  // namespace RedirectHop
