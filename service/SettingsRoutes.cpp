// The settings screens' endpoints: the comic-update reminder subscription on
// the API host and the personal-centre page on the web host. Subscription
// requests are recorded (path, headers and form fields in wire order) and
// listed by GET /test/settings_requests (clear with ?clear=1).


#include "RequestLog.h"
#include "Routes.h"

namespace {

RequestLog& records() {
  static RequestLog log;
  return log;
}

std::string htmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

void addSettingsApiRoutes(RecordingServer& server, ServiceContext&) {
  server.Post("/apis/client/setSubscribeUpdateNotice", [](const httplib::Request& req, httplib::Response& res) {
    records().add(RequestLog::entryOf(req, "form"));
    res.set_content(R"({"code":1})", "application/json");
  });
  server.Get("/test/settings_requests", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(records().entries().dump(), "application/json");
    if (req.get_param_value("clear") == "1") records().clear();
  });
}

void addSettingsWebRoutes(RecordingServer& server, ServiceContext&) {
  // The personal-centre page of a user: /u/<user id>/<token>.
  server.Get(R"(/u/([^/]+)/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("<html><head><title>个人中心</title></head><body><p>用户 " + htmlEscape(req.matches[1]) +
                        "</p></body></html>",
                    "text/html; charset=utf-8");
  });
}
