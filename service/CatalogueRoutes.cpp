// The store and detail endpoints of the API host, answered from the sample
// catalogue (comics.json, store_comics.json) and data/store.json:
//
//   POST /qz/comic          "phone_mark", "source", "id", "uid": a comic's detail
//   POST /qz/get_title      the column list
//   GET  /qz/men/<cate>/<size>/<offset>/<uid>/<device mark>/<source>: a column page
//                           (with the senior shape for the senior tags, SeniorRoutes.h)
//   POST /qz/getSearchHot   the hot words, one member each, in order
//   GET  /qz/s_c/...        the catalogue search (SearchRoutes.h)
//
// Counts (read clicks) and reading histories are kept in memory. Test
// controls: /test/set_history?uid=U&comic_id=C&chapter_id=X[&currentpage=N]
// records a history; the switches "comic_mode", "title_mode", "men_mode"
// and "hot_mode" (/test/switch) answer "garbage" (not JSON) or "empty"
// ("{}"); /test/catalogue_requests lists what these endpoints received
// (method, decoded path, raw target, headers and form fields in wire order),
// /test/catalogue_requests/clear forgets it.

#include <fstream>
#include <map>
#include <mutex>

#include "DownloadRoutes.h"
#include "FormDecoding.h"
#include "JsonReply.h"
#include "RequestLog.h"
#include "Routes.h"
#include "SearchRoutes.h"
#include "SeniorRoutes.h"
#include "StoreRoutes.h"
#include "SwitchAnswers.h"
#include "TextChecks.h"

namespace {

// Read (click) counts of the comics, by comic id.
class ClickCounts {
 public:
  // A comic not seen before starts from the zero that the map creates, so its first call returns
  // 1. The lock covers both the increment and the read, so two simultaneous requests for one comic
  // get different numbers.
  long long next(const std::string& comicId) {
    std::lock_guard lock(mutex_);
    return ++counts_[comicId];
  }

 private:
  std::mutex mutex_;
  std::map<std::string, long long> counts_;
};

// One instance is shared by the handlers through a shared_ptr. The store starts as an empty object
// so that lookups with a default work even when no store.json was read.
struct CatalogueState {
  ServiceJson store = ServiceJson::object();  // data/store.json
  RequestLog log;
  ClickCounts clicks;
};

std::string coverUrl(const ServiceContext& context, const std::string& comicId) {
  return context.baseUrlOf(ServiceRole::Web) + "/images/cover/" + comicId + ".jpg";
}

// The cover the detail reply names: the comic's own, or for a comic marked
// "detail_cover" one that goes wrong ("empty": a body with no bytes,
// "broken": a failing answer, "none": no URL).
std::string detailCoverUrl(const ServiceContext& context, const CatalogueComic& comic) {
  const std::string mode = comic.extra.value("detail_cover", "");
  if (mode == "none") return "";
  // The mode itself becomes a path segment: comic 12 marked "broken" gets
  // /images/cover/broken/12.jpg. Any other value, or none, falls through to the ordinary cover.
  if (mode == "empty" || mode == "broken")
    return context.baseUrlOf(ServiceRole::Web) + "/images/cover/" + mode + "/" + comic.id + ".jpg";
  return coverUrl(context, comic.id);
}

// The comic's zero-based place in the catalogue as decimal text. An unknown id gives "0", the same
// as the first comic, so the result can always be passed to std::stoll.
std::string comicIndexText(const ServiceContext& context, const std::string& comicId) {
  const auto& comics = context.catalogue.comics();
  for (std::size_t i = 0; i < comics.size(); ++i) {
    if (comics[i].id == comicId) return std::to_string(i);
  }
  return "0";
}

// Builds the whole detail answer. An unknown comic gets a short reply without "comic", "extra" or
// "chapter_data", and no click is counted for it.
ServiceJson detailReply(ServiceContext& context, CatalogueState& state, const std::string& comicId,
                        const std::string& uid, const std::string& deviceMark) {
  const CatalogueComic* comic = context.catalogue.comic(comicId);
  if (!comic) return ServiceJson{{"comment_num", 0}, {"add_book_sta", 0}};
  // This key must be built exactly as shelfOwner in ApiRoutes.cpp builds it, or a comic added
  // through the shelf action would not show as shelved here. With uid "0" and mark "abc" both give
  // "device:abc".
  const std::string owner = uid.empty() || uid == "0" ? "device:" + deviceMark : uid;
  bool onShelf = false;
  for (const auto& id : context.store.shelf(owner)) onShelf = onShelf || id == comicId;

  ServiceJson chapters = ServiceJson::array();
  for (const auto& chapter : comic->chapters) {
    chapters.push_back(ServiceJson{{"chapter_id", chapter.id},
                                   {"chapter_name_q", chapter.title},
                                   {"path", "/comic/" + comicId + "/" + chapter.id},
                                   {"JsonUrl", chapterDescriptionUrl(context, comicId, chapter.id)},
                                   {"cover", coverUrl(context, comicId)}});
  }
  // The sample ticket figures are derived from the catalogue position, so they stay the same
  // between requests. Position 7 gives 17 red, 3 black, "21" monthly and "2" urge; the last two
  // are sent as strings, the others as numbers.
  const long long index = std::stoll(comicIndexText(context, comicId));
  // Building this object also advances the click count, so each detail answer for a known comic
  // reports a number one higher than the previous.
  ServiceJson reply{
      {"comment_num", context.comments.count(comicId)},
      {"add_book_sta", onShelf ? 1 : 0},
      {"comic",
       {{"comic_id", comicId},
        {"name", comic->title},
        {"kolu_nickname", comic->author},
        {"kolu_user_id", comic->extra.value("author_id", "9" + comicId)},
        {"description", comic->summary},
        {"cover", detailCoverUrl(context, *comic)},
        {"is_end", comic->extra.value("is_end", "连载中")}}},
      {"extra",
       {{"ticket_red_num", 10 + index}, {"ticket_black_num", index % 4}, {"monthly_ticket", std::to_string(index * 3)},
        {"urge_ticket", std::to_string(index % 5)}, {"click_num", state.clicks.next(comicId)}}},
      {"chapter_data", {{"chapter_name", chapters}}},
  };
  addDetailCounts(reply["extra"], comicId);
  // Without a login the reply ends here, with no "history" member.
  if (uid.empty() || uid == "0") return reply;
  // The first entry for this comic wins. Its "comic_id" serves only to find it and is removed from
  // a copy before sending; when nothing matches, "history" is left out altogether.
  for (const auto& entry : context.store.history(uid)) {
    if (entry.value("comic_id", "") != comicId) continue;
    ServiceJson history = entry;
    history.erase("comic_id");
    reply["history"] = history;
    break;
  }
  return reply;
}

// The comics of a category ("10" is every comic), in catalogue order.
std::vector<const CatalogueComic*> comicsOfCategory(const ServiceContext& context, const std::string& cateId) {
  std::vector<const CatalogueComic*> found;
  for (const auto& comic : context.catalogue.comics()) {
    if (cateId == "10" || comic.extra.value("category", "") == cateId) found.push_back(&comic);
  }
  return found;
}

// The position is the index in the whole category, not in the page, so a comic keeps the same
// field shapes whatever page size or offset the client asks for.
ServiceJson pageItem(const ServiceContext& context, const CatalogueComic& comic, const std::string& cateId,
                     std::size_t position) {
  const std::string firstChapter = comic.chapters.empty() ? "" : comic.chapters.front().id;
  // The type alternates between the number 2 at even positions and the text "2" at odd ones.
  // Together with the chapter count below, the shapes repeat every six items: position 4 has a
  // number here and a null count, position 5 has text here and no count.
  ServiceJson item{{"clicktype", position % 2 ? ServiceJson("2") : ServiceJson(2)},
                   {"pic_s", coverUrl(context, comic.id)},
                   {"url", ""},
                   {"chapter_id", firstChapter},
                   {"title", comic.title},
                   {"comic_id", comic.id},
                   {"name", comic.title},
                   {"comic_name", comic.title},
                   {"author_id", comic.extra.value("author_id", "9" + comic.id)},
                   {"JsonUrl", firstChapter.empty() ? "" : chapterDescriptionUrl(context, comic.id, firstChapter)},
                   {"cateId", cateId}};
  // The chapter count as the service sends it: a number, null, or left out.
  if (position % 3 == 0) item["pass_chapter_num"] = comic.chapters.size();
  if (position % 3 == 1) item["pass_chapter_num"] = nullptr;
  return item;
}

// The raw path segments after "/qz/men/", each percent-decoded.
std::vector<std::string> menSegments(const httplib::Request& req) {
  std::string raw = req.target.substr(0, req.target.find('?'));
  raw.erase(0, std::string("/qz/men/").size());
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = raw.find('/', start);
    // For the last segment slash is npos, and the huge count that results is cut by substr to the
    // rest of the string.
    segments.push_back(FormDecoding::percentDecode(raw.substr(start, slash - start)));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return segments;
}

void columnPage(ServiceContext& context, CatalogueState& state, const httplib::Request& req,
                httplib::Response& res) {
  const auto segments = menSegments(req);
  // The route pattern accepts anything under /qz/men/, so the path's form is checked here. The
  // number checks must precede std::stoul, which throws on text that does not start with a number.
  if (segments.size() != 6 || !isNumber(segments[1]) || !isNumber(segments[2])) {
    return sendJson(res, ServiceJson{{"code", 0}, {"msg", "bad path"}}, 404);
  }
  const std::string& cateId = segments[0];
  const std::size_t size = std::stoul(segments[1]);
  const std::size_t offset = std::stoul(segments[2]);
  // Only the choice of comics uses the mapped category. The items, banners and image type below
  // keep the id the client asked for.
  const auto comics = comicsOfCategory(context, storeComicsCategory(state.store, cateId));
  ServiceJson pages = ServiceJson::array();
  // With 25 comics, size 10 and offset 20, this sends positions 20 to 24. An offset beyond the end
  // gives an empty page, not an error.
  for (std::size_t i = offset; i < comics.size() && i < offset + size; ++i) {
    pages.push_back(pageItem(context, *comics[i], cateId, i));
  }
  const ServiceJson& types = state.store["img_types"];
  // The image type falls back to "1" when the store has no table or no entry for this category.
  // The count is the category's full size, not the page's, and banners go out only with the first
  // page of a category that has comics.
  ServiceJson reply{{"img_type", types.is_object() ? types.value(cateId, "1") : "1"},
                    {"count", comics.size()},
                    {"change_data", offset == 0 && !comics.empty() ? storeBanners(context, state.store, cateId)
                                                                   : ServiceJson::array()},
                    {"page_data", pages}};
  addSeniorColumnPage(context, state.store, cateId, size, offset, reply);
  sendJson(res, reply);
}

}  // namespace

// The handlers hold the context by reference, so it must outlive the server. The state is held by
// shared pointer and lives as long as the handlers do.
void addCatalogueRoutes(RecordingServer& server, ServiceContext& context) {
  addSeniorRoutes(server, context);
  auto state = std::make_shared<CatalogueState>();
  std::ifstream file(context.catalogue.dataDir() + "/store.json");
  // A missing, malformed or non-object store.json is not an error: the store stays empty, and the
  // column list is then answered as an empty array and the hot words as an empty object.
  if (file) {
    const ServiceJson store = ServiceJson::parse(file, nullptr, false);
    if (store.is_object()) state->store = store;
  }

  server.Post("/qz/comic", [&context, state](const httplib::Request& req, httplib::Response& res) {
    // Logging comes before the switch check, here and in the handlers below, so requests answered
    // with garbage or an empty object are listed too.
    state->log.add(RequestLog::entryOf(req));
    if (answeredBySwitch(context, "comic_mode", res)) return;
    const ServiceJson fields = FormDecoding::pairs(req.body);
    sendJson(res, detailReply(context, *state, FormDecoding::field(fields, "id"), FormDecoding::field(fields, "uid"),
                              FormDecoding::field(fields, "phone_mark")));
  });

  server.Post("/qz/get_title", [&context, state](const httplib::Request& req, httplib::Response& res) {
    state->log.add(RequestLog::entryOf(req));
    if (answeredBySwitch(context, "title_mode", res)) return;
    sendJson(res, ServiceJson{{"data", state->store.value("columns", ServiceJson::array())}});
  });

  server.Get(R"(/qz/men/.*)", [&context, state](const httplib::Request& req, httplib::Response& res) {
    state->log.add(RequestLog::entryOf(req));
    if (answeredBySwitch(context, "men_mode", res)) return;
    columnPage(context, *state, req, res);
  });

  server.Post("/qz/getSearchHot", [&context, state](const httplib::Request& req, httplib::Response& res) {
    state->log.add(RequestLog::entryOf(req));
    if (answeredBySwitch(context, "hot_mode", res)) return;
    // ServiceJson is an ordered JSON type, so the members go out in the order store.json lists
    // them, which the client's hot word order depends on.
    sendJson(res, state->store.value("hot_words", ServiceJson::object()));
  });

  server.Get(R"(/qz/s_c/.*)", [&context, state](const httplib::Request& req, httplib::Response& res) {
    state->log.add(RequestLog::entryOf(req));
    answerSearch(context, req, res);
  });

  server.Get("/test/set_history", [&context](const httplib::Request& req, httplib::Response& res) {
    const std::string comicId = req.get_param_value("comic_id");
    const std::string chapterId = req.get_param_value("chapter_id");
    const CatalogueChapter* chapter = context.catalogue.chapter(comicId, chapterId);
    // These members, less "comic_id", are what detailReply sends as "history". An unknown chapter
    // is still recorded, with an empty name, and a missing "currentpage" becomes 0.
    ServiceJson entry{{"comic_id", comicId},
                      {"chapter_name", chapter ? chapter->title : ""},
                      {"chapter_id", chapterId},
                      {"history_path", "/comic/" + comicId + "/" + chapterId},
                      {"JsonUrl", chapterDescriptionUrl(context, comicId, chapterId)},
                      {"currentpage", std::atoi(req.get_param_value("currentpage").c_str())}};
    context.store.recordHistory(req.get_param_value("uid"), entry);
    sendJson(res, ServiceJson{{"ok", true}});
  });
  server.Get("/test/catalogue_requests", [state](const httplib::Request&, httplib::Response& res) {
    sendJson(res, state->log.entries());
  });
  server.Get("/test/catalogue_requests/clear", [state](const httplib::Request&, httplib::Response& res) {
    // Only the request log is emptied; the click counts carry on from where they were.
    state->log.clear();
    sendJson(res, ServiceJson{{"ok", true}});
  });
}
