// The API host (/qz/, /apis/client/, /data_api/). Endpoints are added here as
// the client gains the requests that call them.

#include "JsonReply.h"
#include "Routes.h"

namespace {

// The shelf of an account, or of a device when nobody is logged in.
std::string shelfOwner(const std::string& uid, const std::string& deviceMark) {
  return uid.empty() || uid == "0" ? "device:" + deviceMark : uid;
}

// A known account must present its token; unknown ids are demo accounts.
bool accountAccepted(const ServiceContext& context, const httplib::Request& req, const std::string& uid) {
  if (uid.empty() || uid == "0" || !context.store.hasAccount(uid)) return true;
  return req.get_header_value("client-uid") == uid &&
         context.store.account(uid, req.get_header_value("client-token")).has_value();
}

// A comic as the shelf list and the add action describe it.
ServiceJson shelfComic(const ServiceContext& context, const CatalogueComic& comic, const ShelfRecord& record) {
  const auto& comics = context.catalogue.comics();
  long long index = 0;
  for (std::size_t i = 0; i < comics.size(); ++i) {
    if (comics[i].id == comic.id) index = static_cast<long long>(i);
  }
  ComicUpdate update{1370000000LL + index * 86400LL, comic.chapters.empty() ? "" : comic.chapters.back().id};
  if (auto changed = context.store.comicUpdate(comic.id)) update = *changed;
  const std::string authorId = comic.extra.value("author_id", "9" + comic.id);
  return ServiceJson{
      {"id", record.recordId},
      {"comic_id", comic.id},
      {"name", comic.title},
      {"cover", context.baseUrlOf(ServiceRole::Web) + "/images/cover/" + comic.id + ".jpg"},
      {"chapter_num", comic.chapters.size()},
      {"create_time", record.createTime},
      {"new_time", update.newTime},
      {"new_id", update.newId},
      {"author",
       {{"kolu_user_id", authorId},
        {"pen_name", comic.author},
        {"kolu_nickname", comic.author},
        {"cover", ""},
        {"description", ""},
        {"gender", ""},
        {"dravo_url", ""}}},
  };
}

void addShelfRoutes(RecordingServer& server, ServiceContext& context) {
  // The shelf list: /qz/bookshelf/<uid>/<device mark>/<source>. Test switch
  // "shelf_list_mode": "garbage" (not JSON), "nolists" (no "lists" array),
  // "error500" (an empty list with status 500).
  server.Get(R"(/qz/bookshelf/([^/]*)/([^/]*)/([^/]*))", [&context](const httplib::Request& req,
                                                                      httplib::Response& res) {
    const std::string uid = req.matches[1];
    const std::string mode = context.store.switchValue("shelf_list_mode");
    if (mode == "garbage") {
      res.set_content("<html><body>busy</body></html>", "text/html");
      return;
    }
    if (mode == "nolists") return sendJson(res, ServiceJson{{"sta", 1}});
    if (mode == "error500") return sendJson(res, ServiceJson{{"lists", ServiceJson::array()}}, 500);
    if (!accountAccepted(context, req, uid)) return sendJson(res, ServiceJson{{"sta", 0}, {"message", "登录已失效"}});
    ServiceJson lists = ServiceJson::array();
    for (const auto& record : context.store.shelfRecords(shelfOwner(uid, req.matches[2]))) {
      if (const auto* comic = context.catalogue.comic(record.comicId)) lists.push_back(shelfComic(context, *comic, record));
    }
    sendJson(res, ServiceJson{{"sta", 1}, {"lists", lists}});
  });

  // Shelf actions: /qz/bookshelf_action/<uid>/<comic id>/<action>/<source>/<device mark>,
  // action 0 adds (sta 1 added, 4 already there, 2 no such comic), action 1
  // removes (sta 2 removed, 5 was not there, 3 no such comic). Test switch
  // "shelf_remove_sta" answers every removal with that sta, changing nothing.
  server.Get(R"(/qz/bookshelf_action/([^/]*)/([^/]*)/([0-9]+)/([^/]*)/([^/]*))",
             [&context](const httplib::Request& req, httplib::Response& res) {
               const std::string uid = req.matches[1];
               const std::string comicId = req.matches[2];
               const std::string action = req.matches[3];
               const std::string owner = shelfOwner(uid, req.matches[5]);
               if (!accountAccepted(context, req, uid)) {
                 return sendJson(res, ServiceJson{{"sta", 0}, {"message", "登录已失效"}});
               }
               const auto* comic = context.catalogue.comic(comicId);
               if (action == "0") {
                 if (!comic) return sendJson(res, ServiceJson{{"sta", 2}, {"message", "漫画不存在"}});
                 const bool added = context.store.setOnShelf(owner, comicId, true);
                 ShelfRecord record{"", comicId, 0};
                 for (const auto& entry : context.store.shelfRecords(owner)) {
                   if (entry.comicId == comicId) record = entry;
                 }
                 ServiceJson reply{{"sta", added ? 1 : 4},
                                   {"message", added ? "已加入书架" : "已在书架中"},
                                   {"comic_info", shelfComic(context, *comic, record)}};
                 adjustShelfAddReply(context, req, reply);
                 return sendJson(res, reply);
               }
               if (action == "1") {
                 const std::string forced = context.store.switchValue("shelf_remove_sta");
                 if (!forced.empty()) return sendJson(res, ServiceJson{{"sta", std::atoi(forced.c_str())}});
                 if (!comic) return sendJson(res, ServiceJson{{"sta", 3}, {"message", "漫画不存在"}});
                 const bool removed = context.store.setOnShelf(owner, comicId, false);
                 return sendJson(res, ServiceJson{{"sta", removed ? 2 : 5},
                                                  {"message", removed ? "已移出书架" : "不在书架中"}});
               }
               sendJson(res, ServiceJson{{"sta", 0}, {"message", "未知操作"}});
             });

  // Test controls: a comic's latest update, and named switches.
  server.Get("/test/comic_update", [&context](const httplib::Request& req, httplib::Response& res) {
    ComicUpdate update{std::atoll(req.get_param_value("new_time").c_str()), req.get_param_value("new_id")};
    context.store.setComicUpdate(req.get_param_value("comic_id"), update);
    sendJson(res, ServiceJson{{"ok", true}});
  });
  server.Get("/test/switch", [&context](const httplib::Request& req, httplib::Response& res) {
    context.store.setSwitch(req.get_param_value("name"), req.get_param_value("value"));
    sendJson(res, ServiceJson{{"ok", true}});
  });
}

}  // namespace

void addApiRoutes(RecordingServer& server, ServiceContext& context) {
  // A plain liveness answer, also used by scripts to wait for the service.
  server.Get("/qz/ping", [&context](const httplib::Request&, httplib::Response& res) {
    ServiceJson reply{{"code", 1}, {"comics", context.catalogue.comics().size()}};
    res.set_content(reply.dump(), "application/json");
  });
  addShelfRoutes(server, context);
  addCatalogueRoutes(server, context);
  addDetailRoutes(server, context);
  addShareRoutes(server, context);
  addShellApiRoutes(server, context);
  addSettingsApiRoutes(server, context);
  addHistoryRoutes(server, context);
  addPlazaRoutes(server, context);
  addBoutiqueRoutes(server, context);
  addCommentRoutes(server, context);
  addRoastRoutes(server, context);
}
