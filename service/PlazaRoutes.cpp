// The plaza's interactive items.
//
//   GET /qz/type_square/<uid>/<device>/<source>  (api)
//       {"code":1,"data":[...]}: one item for each click type 1 to 13 with
//       the ids it needs, then items that lack what they need: a type-3
//       item without a chapter id, a click type that is no number, an item
//       without a title, a type-5 item with a "javascript:" address.
//       Switch "plaza_mode": "empty" answers an empty "data" array,
//       "garbage" a body that is not JSON, "error" a status 500, "five"
//       only the first five items.
//   GET /test/plaza_requests  (api)  the item requests so far, oldest first:
//       {"target": raw path as sent, "account": whether "client-uid" came}.

#include <mutex>

#include "DownloadRoutes.h"
#include "JsonReply.h"
#include "Routes.h"

namespace {

ServiceJson plazaItems(const ServiceContext& context) {
  const std::string web = context.baseUrlOf(ServiceRole::Web);
  auto cover = [&web](const std::string& comicId) { return web + "/images/cover/" + comicId + ".jpg"; };
  auto item = [&](int id, ServiceJson clicktype, const std::string& title, ServiceJson fields = ServiceJson::object()) {
    ServiceJson one{{"id", std::to_string(id)}, {"title", title}, {"img", cover(std::to_string(1000 + id % 3 + 1))},
                    {"clicktype", std::move(clicktype)}, {"create_time", "1400000000"}};
    for (auto& [key, value] : fields.items()) one[key] = value;
    return one;
  };
  ServiceJson data = ServiceJson::array();
  data.push_back(item(1, "1", "精选专栏", {{"cate_id", "12"}}));
  data.push_back(item(2, "2", "<b>漫画</b>详情 &amp; 简介", {{"comic_id", "1001"}, {"comic_name", "远航"}}));
  data.push_back(item(3, 3, "继续阅读",
                      {{"comic_id", "1001"},
                       {"comic_name", "远航"},
                       {"chapter_id", "100102"},
                       {"chapter_name", "第2话 废弃港口"},
                       {"author_id", "7"},
                       {"jsonUrl", chapterDescriptionUrl(context, "1001", "100102")},
                       {"shareImageUrl", cover("1001")}}));
  data.push_back(item(4, "4", "帮助", {{"url", web + "/help"}}));
  data.push_back(item(5, "5", "会员", {{"url", web + "/vip"}}));
  for (int type = 6; type <= 13; ++type) data.push_back(item(type, std::to_string(type), "频道" + std::to_string(type)));
  data.push_back(item(14, "3", "缺少章节", {{"comic_id", "1001"}, {"comic_name", "远航"}}));
  data.push_back(item(15, "abc", "未知类型"));
  ServiceJson untitled = item(16, "2", "", {{"comic_id", "1002"}});
  untitled.erase("title");
  data.push_back(untitled);
  data.push_back(item(17, "5", "脚本", {{"url", "javascript:alert(1)"}}));
  return data;
}

std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

ServiceJson& plazaRequests() {
  static ServiceJson log = ServiceJson::array();
  return log;
}

}  // namespace

void addPlazaRoutes(RecordingServer& server, ServiceContext& context) {
  server.Get(R"(/qz/type_square/([^/]+)/([^/]*)/([^/]+))",
             [&context](const httplib::Request& req, httplib::Response& res) {
               {
                 std::lock_guard lock(logMutex());
                 plazaRequests().push_back({{"target", req.target}, {"account", req.has_header("client-uid")}});
               }
               const std::string mode = context.store.switchValue("plaza_mode");
               if (mode == "garbage") return res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
               if (mode == "error") {
                 res.status = 500;
                 return res.set_content(R"({"data":[]})", "application/json");
               }
               ServiceJson data = mode == "empty" ? ServiceJson::array() : plazaItems(context);
               if (mode == "five") data.erase(data.begin() + 5, data.end());
               sendJson(res, ServiceJson{{"code", 1}, {"data", data}});
             });
  server.Get("/test/plaza_requests", [](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(logMutex());
    res.set_content(plazaRequests().dump(), "application/json");
  });
}
