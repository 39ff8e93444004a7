// The app shell's endpoints: the notice extra of a push or invoke target,
// the push device token, share and start-up reports on the API host, and
// the activation, points and channel-hit reports on the statistics host.
// Every request is recorded (method, path, headers and form fields in wire
// order) and listed by GET /test/shell_requests (clear with ?clear=1).
//
// Test switches (GET /test/switch?name=N&value=V on the API role):
//   shell_status=CODE   answers every shell endpoint with that HTTP status
//                       and an HTML body (a broken proxy page)
//   shell_hold=1        holds every shell answer until the switch is cleared
//   credit_code=0       install credit refused ("code" "0")
//   token_code=0        device token refused

#include <chrono>
#include <thread>
#include <vector>

#include "DownloadRoutes.h"
#include "FormDecoding.h"
#include "JsonReply.h"
#include "RequestLog.h"
#include "Routes.h"
#include "WebPages.h"

namespace {

// One recorder for the process: the statistics role's reports are listed
// with the API role's.
RequestLog& shellRecorder() {
  static RequestLog instance;
  return instance;
}

using Handler = std::function<void(const httplib::Request&, httplib::Response&, const ServiceJson& form)>;

// Records the request, applies the test switches, then runs the handler.
httplib::Server::Handler recorded(ServiceContext& context, const char* role, Handler handler) {
  return [&context, role, handler](const httplib::Request& req, httplib::Response& res) {
    const ServiceJson form = FormDecoding::pairs(req.body);
    ServiceJson entry = RequestLog::entryOf(req, "form");
    entry["role"] = role;
    shellRecorder().add(std::move(entry));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (context.store.switchValue("shell_hold") == "1" && !context.stopping &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string forced = context.store.switchValue("shell_status");
    if (!forced.empty()) {
      res.status = std::atoi(forced.c_str());
      res.set_content("<html><body>Service unavailable</body></html>", "text/html");
      return;
    }
    handler(req, res, form);
  };
}

ServiceJson noticeExtra(ServiceContext& context, int clickType, const std::string& id) {
  const auto& comics = context.catalogue.comics();
  switch (clickType) {
    case 2: {
      const CatalogueComic* comic = context.catalogue.comic(id);
      if (!comic) return ServiceJson{{"code", 1}, {"data", ServiceJson::object()}};
      return ServiceJson{{"code", 1}, {"data", {{"comicName", comic->title}}}};
    }
    case 3: {
      // The id is a chapter id: the comic that has it.
      for (const auto& comic : comics) {
        for (const auto& chapter : comic.chapters) {
          if (chapter.id != id) continue;
          return ServiceJson{{"code", 1},
                             {"data",
                              {{"comic_id", comic.id},
                               {"comic_name", comic.title},
                               {"chapter_id", chapter.id},
                               {"kolu_user_id", "1000"},
                               {"cover", context.baseUrlOf(ServiceRole::Web) + "/images/cover/" + comic.id + ".jpg"},
                               {"jsonURL", chapterDescriptionUrl(context, comic.id, chapter.id)},
                               {"chapter_name", chapter.title}}}};
        }
      }
      return ServiceJson{{"code", 1}, {"data", ServiceJson::object()}};
    }
    case 4:
    case 5:
      return ServiceJson{{"code", 1}, {"data", {{"url", context.baseUrlOf(ServiceRole::Web) + "/notice/" + id}}}};
    default:
      return ServiceJson{{"code", 0}, {"message", "unknown click type"}};
  }
}

}  // namespace

void addShellApiRoutes(RecordingServer& server, ServiceContext& context) {
  server.Post("/apis/client/getNoticeExtra",
              recorded(context, "api", [&context](const httplib::Request&, httplib::Response& res, const ServiceJson& form) {
                const int clickType = std::atoi(FormDecoding::field(form, "ct").c_str());
                setJsonBody(res, noticeExtra(context, clickType, FormDecoding::field(form, "id")));
              }));
  server.Post("/apis/client/saveDeviceToken",
              recorded(context, "api", [&context](const httplib::Request&, httplib::Response& res, const ServiceJson& form) {
                const bool refused = context.store.switchValue("token_code") == "0" ||
                                     FormDecoding::field(form, "app_devicetonken").empty();
                setJsonBody(res, ServiceJson{{"code", refused ? 0 : 1}});
              }));
  server.Post("/apis/client/shareTodo",
              recorded(context, "api", [](const httplib::Request&, httplib::Response& res, const ServiceJson& form) {
                const bool timeline = FormDecoding::field(form, "share_type") == "2";
                setJsonBody(res, ServiceJson{{"code", 1}, {"message", timeline ? "分享到朋友圈成功" : "分享成功"}});
              }));
  server.Post("/qz/registe_credit_add",
              recorded(context, "api", [&context](const httplib::Request&, httplib::Response& res, const ServiceJson&) {
                if (context.store.switchValue("credit_code") == "0") {
                  setJsonBody(res, ServiceJson{{"code", "0"}, {"msg", ""}});
                  return;
                }
                setJsonBody(res, ServiceJson{{"code", "1"}, {"msg", "安装成功，获得10积分"}});
              }));
  server.Get("/test/shell_requests", [](const httplib::Request& req, httplib::Response& res) {
    setJsonBody(res, shellRecorder().entries());
    if (req.get_param_value("clear") == "1") shellRecorder().clear();
  });
}

void addShellStatisticsRoutes(RecordingServer& server, ServiceContext& context) {
  server.Post("/index.php/phclient/setPhclientAmount",
              recorded(context, "statistics", [](const httplib::Request&, httplib::Response& res, const ServiceJson&) {
                setJsonBody(res, ServiceJson{{"sta", 1}});
              }));
  server.Post("/index.php/phclient/credit",
              recorded(context, "statistics", [](const httplib::Request&, httplib::Response& res, const ServiceJson& form) {
                const std::string uid = FormDecoding::field(form, "uid");
                const bool known = !uid.empty() && uid != "0";
                setJsonBody(res, ServiceJson{{"message", known ? 1 : 0}, {"score", known ? 5 : 0}});
              }));
  server.Post("/index.php/phclient/setPhclientHot",
              recorded(context, "statistics", [](const httplib::Request&, httplib::Response& res, const ServiceJson&) {
                setJsonBody(res, ServiceJson{{"sta", 1}});
              }));
}

void addShellWebRoutes(RecordingServer& server, ServiceContext&) {
  // The page a notice of click type 4 or 5 points at.
  server.Get(R"(/notice/([A-Za-z0-9_-]*))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(WebPages::page(req, "活动公告",
                                   "<div class=\"card\"><p>公告 " + WebPages::htmlEscape(req.matches[1]) +
                                       "</p><p>本周更新的漫画都在书城首页。</p></div>"),
                    "text/html; charset=utf-8");
  });
}
