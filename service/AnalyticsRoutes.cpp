// The analytics and feedback service: event reports, the version check and
// feedback threads with their replies. State is kept in memory for the run.
//
//   POST /events              JSON {"appkey", "channel", "device_id", "events": [...]}
//   GET  /version/check       ?appkey=&version=&channel=   -> {"update", "version", "update_log", "path"}
//   POST /feedback/post       form appkey, device_id, content   -> {"code": 1, "id": N}
//                             (the service answers each feedback with a thank-you reply)
//   GET  /feedback/replies    ?appkey=&device_id=&since=N   -> {"code": 1, "replies": [{"id", "content", "time"}]}
// Operator routes (for demos and tests):
//   GET  /admin/events        the events received, oldest first (the last 1000)
//   POST /admin/version       form version, update_log, path: publishes a version
//   POST /admin/feedback/reply form device_id, content: replies to a thread
//   GET  /admin/feedback      every thread's messages
// The test switch "version_hold" = 1 holds version-check answers until cleared.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "JsonReply.h"
#include "Routes.h"

namespace {
constexpr std::size_t kKeptEvents = 1000;

struct FeedbackMessage {
  long long id = 0;
  bool fromUser = true;
  std::string content;
  double time = 0;
};

struct AnalyticsState {
  std::mutex mutex;
  std::deque<ServiceJson> events;
  std::string latestVersion = "3.2.0";
  std::string updateLog = "修复了一些问题，提升了稳定性。";
  std::string path;  // empty: the web role's download page
  std::map<std::string, std::vector<FeedbackMessage>> threads;  // by device id
  long long nextId = 1;
};

AnalyticsState& analyticsState() {
  static auto* s = new AnalyticsState();
  return *s;
}

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// "3.10.1" > "3.9": numeric parts compared in order; missing parts are 0.
int compareVersions(const std::string& a, const std::string& b) {
  auto parts = [](const std::string& text) {
    std::vector<long> out;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, '.')) out.push_back(std::strtol(part.c_str(), nullptr, 10));
    return out;
  };
  const auto pa = parts(a), pb = parts(b);
  for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const long x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

long long addMessage(const std::string& device, bool fromUser, const std::string& content) {
  auto& s = analyticsState();
  FeedbackMessage message{s.nextId++, fromUser, content, nowSeconds()};
  s.threads[device].push_back(message);
  return message.id;
}
}  // namespace

void addAnalyticsRoutes(RecordingServer& server, ServiceContext& context) {
  server.Get("/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"ok":true})", "application/json");
  });

  server.Post("/events", [](const httplib::Request& req, httplib::Response& res) {
    const ServiceJson body = ServiceJson::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("events") || !body["events"].is_array()) {
      return sendJson(res, {{"code", 0}, {"message", "events missing"}}, 400);
    }
    auto& s = analyticsState();
    std::lock_guard lock(s.mutex);
    for (const auto& event : body["events"]) {
      ServiceJson stored = event;
      stored["appkey"] = body.value("appkey", "");
      stored["device_id"] = body.value("device_id", "");
      s.events.push_back(std::move(stored));
      if (s.events.size() > kKeptEvents) s.events.pop_front();
    }
    sendJson(res, {{"code", 1}, {"received", body["events"].size()}});
  });

  server.Get("/admin/events", [](const httplib::Request&, httplib::Response& res) {
    auto& s = analyticsState();
    std::lock_guard lock(s.mutex);
    sendJson(res, {{"events", ServiceJson(std::vector<ServiceJson>(s.events.begin(), s.events.end()))}});
  });

  server.Get("/version/check", [&context](const httplib::Request& req, httplib::Response& res) {
    // Tests hold the answer with the switch "version_hold" = 1 (30 s at most).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (context.store.switchValue("version_hold") == "1" && !context.stopping &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto& s = analyticsState();
    std::lock_guard lock(s.mutex);
    const std::string version = req.get_param_value("version");
    const bool update = !version.empty() && compareVersions(s.latestVersion, version) > 0;
    const std::string path = s.path.empty() ? context.baseUrlOf(ServiceRole::Web) + "/download" : s.path;
    sendJson(res, {{"update", update}, {"version", s.latestVersion}, {"update_log", s.updateLog}, {"path", path}});
  });

  server.Post("/admin/version", [](const httplib::Request& req, httplib::Response& res) {
    auto& s = analyticsState();
    std::lock_guard lock(s.mutex);
    if (req.get_param_value("version").empty()) return sendJson(res, {{"code", 0}}, 400);
    s.latestVersion = req.get_param_value("version");
    if (req.has_param("update_log")) s.updateLog = req.get_param_value("update_log");
    if (req.has_param("path")) s.path = req.get_param_value("path");
    sendJson(res, {{"code", 1}});
  });

  server.Post("/feedback/post", [](const httplib::Request& req, httplib::Response& res) {
    const std::string device = req.get_param_value("device_id");
    const std::string content = req.get_param_value("content");
    if (device.empty() || content.empty()) return sendJson(res, {{"code", 0}, {"message", "empty feedback"}});
    auto& s = analyticsState();
    std::lock_guard lock(s.mutex);
    const long long id = addMessage(device, true, content);
    addMessage(device, false, "感谢您的反馈，我们会尽快处理。");
    sendJson(res, {{"code", 1}, {"id", id}});
  });

  server.Get("/feedback/replies", [](const httplib::Request& req, httplib::Response& res) {
    const std::string device = req.get_param_value("device_id");
    const long long since = std::atoll(req.get_param_value("since").c_str());
    auto& s = analyticsState();
    std::lock_guard lock(s.mutex);
    ServiceJson replies = ServiceJson::array();
    if (auto it = s.threads.find(device); it != s.threads.end()) {
      for (const auto& m : it->second) {
        if (!m.fromUser && m.id > since) replies.push_back({{"id", m.id}, {"content", m.content}, {"time", m.time}});
      }
    }
    sendJson(res, {{"code", 1}, {"replies", replies}});
  });

  server.Post("/admin/feedback/reply", [](const httplib::Request& req, httplib::Response& res) {
    const std::string device = req.get_param_value("device_id");
    const std::string content = req.get_param_value("content");
    if (device.empty() || content.empty()) return sendJson(res, {{"code", 0}}, 400);
    auto& s = analyticsState();
    std::lock_guard lock(s.mutex);
    sendJson(res, {{"code", 1}, {"id", addMessage(device, false, content)}});
  });

  server.Get("/admin/feedback", [](const httplib::Request&, httplib::Response& res) {
    auto& s = analyticsState();
    std::lock_guard lock(s.mutex);
    ServiceJson threads = ServiceJson::object();
    for (const auto& [device, messages] : s.threads) {
      ServiceJson list = ServiceJson::array();
      for (const auto& m : messages)
        list.push_back({{"id", m.id}, {"from", m.fromUser ? "user" : "service"}, {"content", m.content}});
      threads[device] = list;
    }
    sendJson(res, {{"threads", threads}});
  });
}
