// The detail page's votes and tickets on the API host, with the counts they
// add kept per comic (the detail reply of /qz/comic shows them):
//
//   POST /qz/setout       "uid", "id", "type" ("red"/"black"): {"code": 1, "data": text}
//   POST /qz/add_ticket   "uid", "comic_id", "types" (1 monthly, 2 urge update),
//                         "ticket_count": {"code": "1", "data": text}
//
// Test switches (/test/switch):
//   "vote_mode"    "refuse": code 0 with a text; "garbage": not JSON
//   "ticket_mode"  "vip": code -6, "is_vip" "1"; "novip": code -6, "is_vip"
//                  "0" with "moblie_url"; "novip_nourl": the same without it;
//                  "zero": code 0; "garbage": not JSON
//   "ticket_url"   the "moblie_url" to send (default: the web host's /vip)
//   "detail_delay_ms"  votes and tickets answer after this many milliseconds
//   "shelf_add_sta"      every shelf add answers with this "sta" (its message
//                        follows it), the shelf itself changing as usual
//   "shelf_add_no_info"  "1": shelf add answers carry no "comic_info"
// With a state file (--state) the added counts are kept there as each vote
// or ticket is taken, and come back after a restart.
// /test/detail_requests lists what the votes, tickets and shelf adds
// received (method, raw target, fields in wire order);
// /test/detail_requests/clear forgets it.

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "FormDecoding.h"
#include "JsonReply.h"
#include "Routes.h"

namespace {

// The state file's document of the added counts, by comic and key.
const std::string kVotesDocument = "votes";

class DetailState {
 public:
  void log(const httplib::Request& req) {
    ServiceJson entry{{"method", req.method},
                      {"path", req.path},
                      {"target", req.target},
                      {"fields", FormDecoding::pairs(req.method == "POST" ? req.body : std::string())}};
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
  // Takes in the counts the state file kept.
  void restore(const MemoryStore& store) {
    std::lock_guard lock(mutex_);
    for (const auto& [name, document] : store.keptDocuments(kVotesDocument)) {
      if (name != kVotesDocument || !document.is_object()) continue;
      for (const auto& [comicId, keys] : document.items()) {
        if (!keys.is_object()) continue;
        for (const auto& [key, count] : keys.items()) {
          if (count.is_number_integer()) counts_[{comicId, key}] = count.get<long long>();
        }
      }
    }
  }
  void add(MemoryStore& store, const std::string& comicId, const std::string& key) {
    std::lock_guard lock(mutex_);
    ++counts_[{comicId, key}];
    ServiceJson kept = ServiceJson::object();
    for (const auto& [where, count] : counts_) kept[where.first][where.second] = count;
    store.keepDocument(kVotesDocument, kept);
  }
  long long added(const std::string& comicId, const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find({comicId, key});
    return it == counts_.end() ? 0 : it->second;
  }

 private:
  std::mutex mutex_;
  ServiceJson log_ = ServiceJson::array();
  std::map<std::pair<std::string, std::string>, long long> counts_;
};

DetailState& detailState() {
  static DetailState state;
  return state;
}

void delayIfAsked(const ServiceContext& context) {
  const int ms = std::atoi(context.store.switchValue("detail_delay_ms").c_str());
  if (ms > 0 && ms <= 5000) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool sendGarbage(httplib::Response& res) {
  res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
  return true;
}

std::string shelfAddMessage(int sta) {
  switch (sta) {
    case 1: return "已加入书架";
    case 2: return "漫画不存在";
    case 3: return "书架已满";
    case 4: return "已在书架中";
    case 5: return "已加入书架，稍后同步";
    default: return "";
  }
}

}  // namespace

void addDetailCounts(ServiceJson& extra, const std::string& comicId) {
  if (!extra.is_object()) return;
  for (const char* key : {"ticket_red_num", "ticket_black_num", "monthly_ticket", "urge_ticket"}) {
    const long long added = detailState().added(comicId, key);
    if (added == 0) continue;
    ServiceJson& value = extra[key];
    if (value.is_number()) {
      value = value.get<long long>() + added;
    } else {
      value = std::to_string(std::atoll(value.is_string() ? value.get<std::string>().c_str() : "0") + added);
    }
  }
}

void adjustShelfAddReply(ServiceContext& context, const httplib::Request& req, ServiceJson& reply) {
  detailState().log(req);
  const std::string sta = context.store.switchValue("shelf_add_sta");
  if (!sta.empty()) {
    reply["sta"] = std::atoi(sta.c_str());
    reply["message"] = shelfAddMessage(std::atoi(sta.c_str()));
  }
  if (context.store.switchValue("shelf_add_no_info") == "1") reply.erase("comic_info");
}

void addDetailRoutes(RecordingServer& server, ServiceContext& context) {
  detailState().restore(context.store);
  server.Post("/qz/setout", [&context](const httplib::Request& req, httplib::Response& res) {
    detailState().log(req);
    delayIfAsked(context);
    const std::string mode = context.store.switchValue("vote_mode");
    if (mode == "garbage") return (void)sendGarbage(res);
    if (mode == "refuse") return setJsonBody(res, ServiceJson{{"code", 0}, {"data", "今天已经投过票了"}});
    const ServiceJson fields = FormDecoding::pairs(req.body);
    const std::string comicId = FormDecoding::field(fields, "id");
    if (!context.catalogue.comic(comicId)) return setJsonBody(res, ServiceJson{{"code", 0}, {"data", "漫画不存在"}});
    const bool red = FormDecoding::field(fields, "type") == "red";
    detailState().add(context.store, comicId, red ? "ticket_red_num" : "ticket_black_num");
    setJsonBody(res, ServiceJson{{"code", 1}, {"data", red ? "投红票成功" : "投黑票成功"}});
  });

  server.Post("/qz/add_ticket", [&context](const httplib::Request& req, httplib::Response& res) {
    detailState().log(req);
    delayIfAsked(context);
    const std::string mode = context.store.switchValue("ticket_mode");
    if (mode == "garbage") return (void)sendGarbage(res);
    const ServiceJson fields = FormDecoding::pairs(req.body);
    const std::string comicId = FormDecoding::field(fields, "comic_id");
    const bool monthly = FormDecoding::field(fields, "types") == "1";
    std::string url = context.store.switchValue("ticket_url");
    if (url.empty()) url = context.baseUrlOf(ServiceRole::Web) + "/vip";
    if (mode == "vip") {
      return setJsonBody(res, ServiceJson{{"code", "-6"}, {"is_vip", "1"}, {"data", "票已用完"}, {"moblie_url", url}});
    }
    if (mode == "novip") {
      return setJsonBody(res, ServiceJson{{"code", -6}, {"is_vip", "0"}, {"data", "会员专享"}, {"moblie_url", url}});
    }
    if (mode == "novip_nourl") return setJsonBody(res, ServiceJson{{"code", "-6"}, {"is_vip", 0}, {"data", "会员专享"}});
    if (mode == "zero") return setJsonBody(res, ServiceJson{{"code", "0"}, {"data", "稍后再试"}});
    if (!context.catalogue.comic(comicId)) return setJsonBody(res, ServiceJson{{"code", "0"}, {"data", "漫画不存在"}});
    detailState().add(context.store, comicId, monthly ? "monthly_ticket" : "urge_ticket");
    setJsonBody(res, ServiceJson{{"code", "1"}, {"data", monthly ? "投月票成功" : "催更新成功"}});
  });

  server.Get("/test/detail_requests", [](const httplib::Request&, httplib::Response& res) {
    setJsonBody(res, detailState().entries());
  });
  server.Get("/test/detail_requests/clear", [](const httplib::Request&, httplib::Response& res) {
    detailState().clear();
    setJsonBody(res, ServiceJson{{"ok", true}});
  });
}
