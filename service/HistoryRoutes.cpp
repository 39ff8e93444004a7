// The account's reading history on the API host, kept in the memory store
// (the entries the detail page's history comes from too).
//
//   GET /data_api/my/history/<uid>/<count>/<offset>/<device mark>/<source>
//       {"total": N, "lists": [...]}: at most <count> entries from <offset>,
//       newest first, each with "comic_id", "name", "cover", "history_id",
//       "history_name", "history_time", "last_page", "author" and, when the
//       chapter can be read online, "JsonUrl" (its description URL)
//   POST /qz/del_history   form "comic_id" (JSON text {"lists": [ids]}),
//       "phone_mark", "uid", "source"; answers {"result": 0, "removed": n}
//
// The demo account (the one the Dravo login signs in) starts with a sample
// history. Test routes (API role):
//   GET /test/history/add?uid=U&entries=[...]   (JSON text) each entry is
//       recorded in turn (the last becomes the newest); fields not given
//       come from the catalogue, "JsonUrl": null leaves it out
//   GET /test/history_requests    the history and delete requests so far
//       (method, raw target, headers and form pairs in wire order);
//       ?clear=1 empties the list
// Switches (GET /test/switch?name=N&value=V): "history_mode" and
// "del_history_mode" = "garbage" answer with a page that is not JSON.

#include <mutex>
#include <vector>

#include "DemoAccount.h"
#include "DownloadRoutes.h"
#include "FormDecoding.h"
#include "JsonReply.h"
#include "Routes.h"

namespace {

constexpr long long kSampleReadingTime = 1386000000;  // 2013-12-03, the sample's newest reading

class HistoryLog {
 public:
  void add(ServiceJson entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  ServiceJson list(bool clear) {
    std::lock_guard lock(mutex_);
    ServiceJson all(entries_);
    if (clear) entries_.clear();
    return all;
  }

 private:
  std::mutex mutex_;
  std::vector<ServiceJson> entries_;
};

HistoryLog& historyLog() {
  static HistoryLog log;
  return log;
}

void recordHistoryRequest(const httplib::Request& req, const ServiceJson& form) {
  ServiceJson headers = ServiceJson::array();
  for (const auto& [name, value] : RecordingServer::orderedHeaders()) headers.push_back({name, value});
  historyLog().add(
      ServiceJson{{"method", req.method}, {"target", req.target}, {"headers", headers}, {"form", form}});
}

bool garbageBySwitch(const ServiceContext& context, const char* name, httplib::Response& res) {
  if (context.store.switchValue(name) != "garbage") return false;
  res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
  return true;
}

std::string text(const ServiceJson& entry, const char* key) {
  auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? found->get<std::string>() : "";
}

// A stored entry completed from the catalogue: the form the client reads.
ServiceJson describe(const ServiceContext& context, const ServiceJson& stored) {
  const std::string comicId = text(stored, "comic_id");
  const std::string chapterId = stored.contains("history_id") ? text(stored, "history_id") : text(stored, "chapter_id");
  const CatalogueComic* comic = context.catalogue.comic(comicId);
  const CatalogueChapter* chapter = context.catalogue.chapter(comicId, chapterId);
  ServiceJson entry{
      {"comic_id", stored.value("comic_id", ServiceJson(""))},
      {"name", stored.contains("name") ? stored["name"] : ServiceJson(comic ? comic->title : "")},
      {"cover", stored.contains("cover") ? stored["cover"]
                                         : ServiceJson(context.baseUrlOf(ServiceRole::Web) + "/images/cover/" +
                                                       comicId + ".jpg")},
      {"history_id", chapterId},
      {"history_name", stored.contains("history_name") ? stored["history_name"]
                       : stored.contains("chapter_name") ? stored["chapter_name"]
                                                          : ServiceJson(chapter ? chapter->title : "")},
      {"history_time", stored.value("history_time", ServiceJson(0))},
      {"last_page", stored.contains("last_page") ? stored["last_page"] : stored.value("currentpage", ServiceJson(1))},
  };
  if (stored.contains("author")) {
    entry["author"] = stored["author"];
  } else if (comic) {
    entry["author"] = ServiceJson{{"kolu_user_id", comic->extra.value("author_id", "9" + comicId)},
                                  {"kolu_nickname", comic->author},
                                  {"pen_name", comic->author}};
  }
  if (stored.contains("JsonUrl")) {
    if (!stored["JsonUrl"].is_null()) entry["JsonUrl"] = stored["JsonUrl"];
  } else if (chapter) {
    entry["JsonUrl"] = chapterDescriptionUrl(context, comicId, chapterId);
  }
  return entry;
}

// An entry for recording: the detail page reads "chapter_id",
// "chapter_name", "currentpage" and "JsonUrl" from the same record.
ServiceJson prepare(const ServiceContext& context, ServiceJson entry) {
  const std::string comicId = text(entry, "comic_id");
  if (!entry.contains("chapter_id") && entry.contains("history_id")) entry["chapter_id"] = entry["history_id"];
  const std::string chapterId = text(entry, "chapter_id");
  if (!entry.contains("JsonUrl") && context.catalogue.chapter(comicId, chapterId))
    entry["JsonUrl"] = chapterDescriptionUrl(context, comicId, chapterId);
  if (!entry.contains("currentpage") && entry.contains("last_page")) entry["currentpage"] = entry["last_page"];
  return entry;
}

// The demo account's sample: the first chapters of the catalogue's comics,
// one reading a day apart, newest first.
void seedSample(ServiceContext& context) {
  // Once per state: a kept history is the user's, not to be written over.
  if (!context.store.seedOnce("history")) return;
  const auto& comics = context.catalogue.comics();
  const std::size_t count = std::min<std::size_t>(comics.size(), 6);
  for (std::size_t i = count; i-- > 0;) {
    const auto& comic = comics[i];
    if (comic.chapters.empty()) continue;
    const auto& chapter = comic.chapters[i % comic.chapters.size()];
    ServiceJson entry{{"comic_id", comic.id},
                      {"chapter_id", chapter.id},
                      {"chapter_name", chapter.title},
                      {"currentpage", static_cast<int>(1 + (i * 3) % std::max(1, chapter.pageCount))},
                      {"history_time", kSampleReadingTime - static_cast<long long>(i) * 86400}};
    // Recorded before the roles have their ports: the description URL is
    // filled in when the entry is read.
    context.store.recordHistory(kDemoUid, entry);
  }
}

std::vector<std::string> comicIdsOf(const std::string& text) {
  std::vector<std::string> ids;
  const ServiceJson parsed = ServiceJson::parse(text, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("lists") || !parsed["lists"].is_array()) return ids;
  for (const auto& id : parsed["lists"]) {
    if (id.is_string()) ids.push_back(id.get<std::string>());
    if (id.is_number_integer()) ids.push_back(std::to_string(id.get<long long>()));
  }
  return ids;
}

}  // namespace

bool recordReading(ServiceContext& context, const std::string& uid, const std::string& comicId,
                   const std::string& chapterId, int currentPage, long long time) {
  const CatalogueChapter* chapter = context.catalogue.chapter(comicId, chapterId);
  if (comicId.empty() || !chapter) return false;
  context.store.recordHistory(uid, ServiceJson{{"comic_id", comicId},
                                               {"chapter_name", chapter->title},
                                               {"chapter_id", chapterId},
                                               {"history_path", "/comic/" + comicId + "/" + chapterId},
                                               {"JsonUrl", chapterDescriptionUrl(context, comicId, chapterId)},
                                               {"currentpage", currentPage},
                                               {"history_time", time}});
  return true;
}

void addHistoryRoutes(RecordingServer& server, ServiceContext& context) {
  seedSample(context);
  server.Get(R"(/data_api/my/history/([^/]*)/([^/]*)/([^/]*)/([^/]*)/([^/]*))",
             [&context](const httplib::Request& req, httplib::Response& res) {
               recordHistoryRequest(req, ServiceJson::array());
               if (garbageBySwitch(context, "history_mode", res)) return;
               const std::string uid = req.matches[1];
               const long count = std::max(0L, std::atol(std::string(req.matches[2]).c_str()));
               const long offset = std::max(0L, std::atol(std::string(req.matches[3]).c_str()));
               const ServiceJson all = context.store.history(uid);
               ServiceJson lists = ServiceJson::array();
               for (long i = offset; i < static_cast<long>(all.size()) && i < offset + count; ++i)
                 lists.push_back(describe(context, all[static_cast<std::size_t>(i)]));
               setJsonBody(res, ServiceJson{{"total", all.size()}, {"lists", lists}});
             });
  server.Post("/qz/del_history", [&context](const httplib::Request& req, httplib::Response& res) {
    const ServiceJson form = FormDecoding::pairs(req.body);
    recordHistoryRequest(req, form);
    if (garbageBySwitch(context, "del_history_mode", res)) return;
    const int removed =
        context.store.removeHistory(FormDecoding::field(form, "uid"), comicIdsOf(FormDecoding::field(form, "comic_id")));
    setJsonBody(res, ServiceJson{{"result", 0}, {"removed", removed}});
  });
  server.Get("/test/history/add", [&context](const httplib::Request& req, httplib::Response& res) {
    const ServiceJson entries = ServiceJson::parse(req.get_param_value("entries"), nullptr, false);
    if (!entries.is_array()) {
      res.status = 400;
      setJsonBody(res, ServiceJson{{"ok", false}});
      return;
    }
    const std::string uid = req.get_param_value("uid");
    for (const auto& entry : entries) {
      if (entry.is_object()) context.store.recordHistory(uid, prepare(context, entry));
    }
    setJsonBody(res, ServiceJson{{"ok", true}, {"total", context.store.history(uid).size()}});
  });
  server.Get("/test/history_requests", [](const httplib::Request& req, httplib::Response& res) {
    setJsonBody(res, historyLog().list(req.has_param("clear")));
  });
}
