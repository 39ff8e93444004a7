// The Dravo share of a comic on the API host:
//
//   POST /qz/share   "uid", "type", "innerUser", "id", "author_id",
//                    "chapter_id", "img", "comic_or_article", "token",
//                    "name", "comment_sta":
//                    {"sta_share": true, "data": text, "credit": 5}
//
// Test switch (/test/switch) "share_mode" chooses the answer:
//   "true_string"  "sta_share" the string "true" (with "data" and "credit")
//   "object"       "sta_share" an object, with "data"
//   "object_nodata" "sta_share" an object, without "data"
//   "false"        "sta_share" false with "data"
//   "false_nodata" "sta_share" false without "data"
//   "error"        a non-empty "error"
//   "garbage"      a body that is not JSON
// /test/share_requests lists what /qz/share received (method, raw target,
// headers and fields in wire order); /test/share_requests/clear forgets it.

#include <mutex>

#include "FormDecoding.h"
#include "JsonReply.h"
#include "Routes.h"

namespace {

class ShareLog {
 public:
  void add(const httplib::Request& req) {
    ServiceJson headers = ServiceJson::array();
    for (const auto& [name, value] : RecordingServer::orderedHeaders()) headers.push_back({name, value});
    ServiceJson entry{{"method", req.method}, {"path", req.path}, {"target", req.target},
                      {"headers", std::move(headers)}, {"fields", FormDecoding::pairs(req.body)}};
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
  }
  ServiceJson entries() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    log_ = ServiceJson::array();
  }

 private:
  std::mutex mutex_;
  ServiceJson log_ = ServiceJson::array();
};

ShareLog& shareLog() {
  static ShareLog log;
  return log;
}

// The answer the switch asks for.
void answerShare(const std::string& mode, httplib::Response& res) {
  if (mode == "garbage") return res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
  if (mode == "error") return setJsonBody(res, ServiceJson{{"error", "token expired"}});
  if (mode == "true_string")
    return setJsonBody(res, ServiceJson{{"sta_share", "true"}, {"data", "分享成功"}, {"credit", 5}});
  if (mode == "object")
    return setJsonBody(res, ServiceJson{{"sta_share", {{"id", 1}}}, {"data", "已分享到Dravo"}});
  if (mode == "object_nodata") return setJsonBody(res, ServiceJson{{"sta_share", {{"id", 1}}}});
  if (mode == "false") return setJsonBody(res, ServiceJson{{"sta_share", false}, {"data", "今天已经分享过了"}});
  if (mode == "false_nodata") return setJsonBody(res, ServiceJson{{"sta_share", false}});
  setJsonBody(res, ServiceJson{{"sta_share", true}, {"data", "分享成功"}, {"credit", 5}});
}

}  // namespace

void addShareRoutes(RecordingServer& server, ServiceContext& context) {
  server.Post("/qz/share", [&context](const httplib::Request& req, httplib::Response& res) {
    shareLog().add(req);
    answerShare(context.store.switchValue("share_mode"), res);
  });
  server.Get("/test/share_requests", [](const httplib::Request&, httplib::Response& res) {
    setJsonBody(res, shareLog().entries());
  });
  server.Get("/test/share_requests/clear", [](const httplib::Request&, httplib::Response& res) {
    shareLog().clear();
    setJsonBody(res, ServiceJson{{"ok", true}});
  });
}
