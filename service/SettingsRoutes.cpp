// The settings screens' endpoints: the comic-update reminder subscription on
// the API host and the personal-centre page on the web host. Both are
// recorded (path, the request line's target as sent, decoded query
// parameters, headers and form fields in wire order) and listed by
// GET /test/settings_requests on the API host (clear with ?clear=1).

#include "RequestLog.h"
#include "Routes.h"
#include "WebPages.h"

namespace {

RequestLog& records() {
  static RequestLog log;
  return log;
}

void recordSettingsRequest(const httplib::Request& req) {
  ServiceJson entry = RequestLog::entryOf(req, "form");
  entry["target"] = RecordingServer::requestTarget();
  ServiceJson query = ServiceJson::array();
  for (const auto& [name, value] : req.params) query.push_back({name, value});
  entry["query"] = std::move(query);
  records().add(std::move(entry));
}

}  // namespace

void addSettingsApiRoutes(RecordingServer& server, ServiceContext&) {
  server.Post("/apis/client/setSubscribeUpdateNotice", [](const httplib::Request& req, httplib::Response& res) {
    recordSettingsRequest(req);
    res.set_content(R"({"code":1})", "application/json");
  });
  server.Get("/test/settings_requests", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(records().entries().dump(), "application/json");
    if (req.get_param_value("clear") == "1") records().clear();
  });
}

void addSettingsWebRoutes(RecordingServer& server, ServiceContext&) {
  // The personal-centre page of a user: /u/<user id>/<token>, each escaped
  // as a path segment. The segments are split on the target as sent, since
  // the decoded path may hold a "/" of an id.
  server.Get(R"(/u/.+)", [](const httplib::Request& req, httplib::Response& res) {
    recordSettingsRequest(req);
    std::string target = RecordingServer::requestTarget();
    target = target.substr(0, target.find('?'));
    const auto split = target.find('/', 3);
    const std::string user = split == std::string::npos ? "" : httplib::detail::decode_url(target.substr(3, split - 3), false);
    res.set_content(WebPages::page(req, "个人中心",
                                   "<div class=\"card\"><p>用户 " + WebPages::htmlEscape(user) +
                                       "</p><p>书架、阅读记录和月票都在这里。</p></div>"),
                    "text/html; charset=utf-8");
  });
}
