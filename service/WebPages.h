#pragma once
// The web host's own pages share one style sheet (/css/site.css) that
// honours the "skin" query the client appends: 1 (or none) day, 2 night,
// with light text on a dark page. Each page carries the sheet, a picture and
// a link.

#include <string>

#include "RecordingServer.h"
#include "ServiceContext.h"

namespace WebPages {
// Text made safe inside HTML text and quoted attribute values.
std::string htmlEscape(const std::string& text);
// A whole page: title, the site sheet for the request's skin, a banner
// picture, the body's HTML, and a link back to the help page.
std::string page(const httplib::Request& req, const std::string& title, const std::string& bodyHtml);
}  // namespace WebPages

// /css/site.css, /help and /vip on the web role.
void addWebPageRoutes(RecordingServer& server, ServiceContext& context);
