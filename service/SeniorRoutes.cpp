/*
 * Serves the category grid, the weekly ranking and the comics of one category, and builds the
 * senior rows of a column page for another route. Each of the three endpoints logs the request,
 * lets its test switch answer, and then builds JSON from the shared catalogue. The two paged
 * endpoints go through one helper that splits and checks the path before a callback makes the
 * reply. Paging works on absolute list positions, and "total" counts the whole list rather than
 * the page.
 */
#include "SeniorRoutes.h"

#include <algorithm>
#include <functional>
#include <mutex>

#include "FormDecoding.h"
#include "JsonReply.h"
#include "RequestLog.h"
#include "Routes.h"
#include "StoreRoutes.h"
#include "SwitchAnswers.h"
#include "TextChecks.h"

namespace {

// The grid's categories: the catalogue's four, then more that hold no
// comic yet (their lists are empty).
const char* const kCategoryNames[] = {"热血", "少女", "悬疑", "搞笑", "校园", "科幻", "冒险", "恋爱", "武侠", "历史",
                                      "运动", "美食", "治愈", "奇幻", "职场", "萌系", "古风", "都市", "四格", "短篇"};
// Ids follow the order of the names: index 0 is "11" and index 19 is "30". This stays clear of
// "10", which comicsOf takes as every comic, so reordering the names changes their ids.
constexpr int kFirstCategoryId = 11;

// The function-local static is created on first use, with thread-safe initialisation, and is
// shared by the recording handlers and the two test routes.
RequestLog& seniorLog() {
  static RequestLog log;
  return log;
}

std::string middleCover(const ServiceContext& context, const std::string& comicId) {
  return context.baseUrlOf(ServiceRole::Web) + "/images/cover/" + comicId + "_m.jpg";
}

// The raw path segments after `prefix`, each percent-decoded.
std::vector<std::string> segmentsAfter(const httplib::Request& req, const std::string& prefix) {
  // The target is split while still escaped, so a "%2F" stays inside its segment. The prefix is
  // removed by length without being compared, so it must match the route's pattern.
  std::string raw = req.target.substr(0, req.target.find('?'));
  raw.erase(0, prefix.size());
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = raw.find('/', start);
    // For the last segment slash is npos; the huge count that results is cut by substr at the end
    // of the string.
    segments.push_back(FormDecoding::percentDecode(raw.substr(start, slash - start)));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return segments;
}

// Returns pointers into the catalogue, in catalogue order, so they hold only while its comics stay
// in place. A comic without a category is treated as having an empty one.
std::vector<const CatalogueComic*> comicsOf(const ServiceContext& context, const std::string& cateId) {
  std::vector<const CatalogueComic*> found;
  for (const auto& comic : context.catalogue.comics()) {
    if (cateId == "10" || comic.extra.value("category", "") == cateId) found.push_back(&comic);
  }
  return found;
}

bool isFinished(const CatalogueComic& comic) { return comic.extra.value("is_end", "") == "已完结"; }

// "is_end" as the service mixes it: "1" finished; running "0", "" or none.
void putIsEnd(ServiceJson& row, const CatalogueComic& comic, std::size_t position) {
  // The position is the index in the whole list, not in the page, so a comic keeps its form
  // whatever the page size. Running comics at positions 3, 4 and 5 get "0", "" and no key.
  if (isFinished(comic)) {
    row["is_end"] = "1";
  } else if (position % 3 == 0) {
    row["is_end"] = "0";
  } else if (position % 3 == 1) {
    row["is_end"] = "";
  }
}

// Takes the last chapter as stored, so the catalogue's chapter order decides which one is shown.
// The emptiness check matters because back() on an empty list is undefined.
std::string lastChapter(const CatalogueComic& comic) {
  return comic.chapters.empty() ? "" : comic.chapters.back().title;
}

std::string lastChapterId(const CatalogueComic& comic) {
  return comic.chapters.empty() ? "" : comic.chapters.back().id;
}

// Without a stored author id one is derived from the comic's: comic "12" gets "912".
std::string authorId(const CatalogueComic& comic) { return comic.extra.value("author_id", "9" + comic.id); }

// Text that isNumber rejects gives the fallback, while "0" counts as a real setting.
std::size_t switchNumber(const ServiceContext& context, const char* name, std::size_t fallback) {
  const std::string value = context.store.switchValue(name);
  return isNumber(value) ? std::stoul(value) : fallback;
}

// The grid's tiles; the picture of each is the middle cover of one comic.
// The switches "all_cate_count" (how many categories there are, 20 unless
// set, at most 20) and "all_cate_limit" (at most this many tiles an answer,
// a short page) shape the answers for tests.
ServiceJson categoryTiles(const ServiceContext& context, std::size_t size, std::size_t offset) {
  const auto& comics = context.catalogue.comics();
  ServiceJson tiles = ServiceJson::array();
  const std::size_t count = std::min(std::size(kCategoryNames), switchNumber(context, "all_cate_count", 20));
  // The limit can shrink a page but not enlarge it, and passing size as the fallback leaves it
  // unchanged when no limit is set. With size 8, limit 5 and offset 16, tiles 16 to 19 are sent,
  // as the count of 20 ends the loop first.
  size = std::min(size, switchNumber(context, "all_cate_limit", size));
  for (std::size_t i = offset; i < count && i < offset + size; ++i) {
    const std::string id = std::to_string(kFirstCategoryId + i);
    // Steps through the covers by threes, wrapping round: with 10 comics, tile 4 shows comic 2.
    // The empty check also prevents a modulo by zero.
    const std::string picture = comics.empty() ? "" : middleCover(context, comics[(i * 3) % comics.size()].id);
    tiles.push_back(ServiceJson{{"cate_id", id}, {"cate_name", kCategoryNames[i]}, {"img", picture}, {"clicktype", 1}});
  }
  return ServiceJson{{"total", count}, {"data", tiles}};
}

ServiceJson weeklyRanking(const ServiceContext& context) {
  ServiceJson rows = ServiceJson::array();
  const auto& comics = context.catalogue.comics();
  // The cap of 12 keeps read_num falling from 98000 to 30350. The subtraction is unsigned and
  // would wrap from i = 16 on, so raising the cap needs a smaller step.
  for (std::size_t i = 0; i < comics.size() && i < 12; ++i) {
    const auto& comic = comics[(i * 5 + 3) % comics.size()];
    rows.push_back(ServiceJson{{"comic_id", comic.id},
                               {"name", comic.title},
                               {"kolu_nickname", comic.author},
                               {"read_num", std::to_string(98000 - i * 6150)},
                               {"cover_m", middleCover(context, comic.id)}});
  }
  return ServiceJson{{"week", rows}};
}

ServiceJson categoryComics(const ServiceContext& context, const std::string& cateId, std::size_t size,
                           std::size_t offset) {
  const auto comics = comicsOf(context, cateId);
  ServiceJson rows = ServiceJson::array();
  for (std::size_t i = offset; i < comics.size() && i < offset + size; ++i) {
    const auto& comic = *comics[i];
    ServiceJson row{{"comic_id", comic.id},
                    {"comic_name", comic.title},
                    {"cover_m", middleCover(context, comic.id)},
                    {"kolu_user_id", authorId(comic)},
                    {"kolu_nickname", comic.author},
                    {"update_chapter", lastChapter(comic)},
                    {"up_c_id", lastChapterId(comic)}};
    putIsEnd(row, comic, i);
    rows.push_back(row);
  }
  return ServiceJson{{"total", comics.size()}, {"data", rows}};
}

// Size and offset are found from the end, since both paths finish with the same five segments: 5
// segments put them at 0 and 1, 6 put them at 1 and 2. segmentCount must therefore be at least 5.
// The count is tested first so that the indexing after it stays in range, and `make` runs only
// when both passed isNumber, which its stoul calls rely on.
void answerPaged(const httplib::Request& req, httplib::Response& res, const std::string& prefix,
                 std::size_t segmentCount, const std::function<ServiceJson(const std::vector<std::string>&)>& make) {
  const auto segments = segmentsAfter(req, prefix);
  if (segments.size() != segmentCount || !isNumber(segments[segmentCount - 5]) ||
      !isNumber(segments[segmentCount - 4])) {
    res.status = 404;
    return setJsonBody(res, ServiceJson{{"code", 0}, {"msg", "bad path"}});
  }
  setJsonBody(res, make(segments));
}

}  // namespace

void addSeniorColumnPage(const ServiceContext& context, const ServiceJson& store, const std::string& cateId,
                         std::size_t size, std::size_t offset, ServiceJson& reply) {
  bool isTag = false;
  for (const auto& column : store.value("columns", ServiceJson::array())) {
    // The column with order_num 4 is the one whose tags get senior rows; a column without the
    // field reads as 0 and is skipped.
    if (column.value("order_num", 0) != 4) continue;
    for (const auto& tag : column.value("cate", ServiceJson::array())) isTag = isTag || tag.value("cate_id", "") == cateId;
  }
  if (!isTag) return;
  // The comics come from the category that storeComicsCategory returns for the tag, which is not
  // assumed to be the tag's own id.
  const auto comics = comicsOf(context, storeComicsCategory(store, cateId));
  ServiceJson rows = ServiceJson::array();
  for (std::size_t i = offset; i < comics.size() && i < offset + size; ++i) {
    const auto& comic = *comics[i];
    ServiceJson row{{"cover_m", middleCover(context, comic.id)},
                    {"name", comic.title},
                    {"author", comic.author},
                    {"id", comic.id},
                    {"kolu_user_id", authorId(comic)},
                    {"imageType", "1"},
                    {"layoutype", "0"},
                    {"clickType", "2"},
                    {"count", std::to_string(comic.chapters.size())},
                    {"update_chapter", lastChapter(comic)},
                    {"up_c_id", lastChapterId(comic)},
                    {"tag", static_cast<int>(i % 3)}};
    putIsEnd(row, comic, i);
    rows.push_back(row);
  }
  // Written only for a matching tag; other members of the reply are kept. An offset past the end
  // still gives the full total with empty data.
  reply["total"] = comics.size();
  reply["data"] = rows;
}

// The handlers hold the context by reference, so it must outlive the server.
void addSeniorRoutes(RecordingServer& server, ServiceContext& context) {
  server.Get(R"(/qz/all_cate/.*)", [&context](const httplib::Request& req, httplib::Response& res) {
    // Logging comes first so that switched answers and bad paths are listed too.
    seniorLog().add(RequestLog::entryOf(req));
    if (answeredBySwitch(context, "all_cate_mode", res)) return;
    answerPaged(req, res, "/qz/all_cate/", 5, [&context](const std::vector<std::string>& s) {
      return categoryTiles(context, std::stoul(s[0]), std::stoul(s[1]));
    });
  });
  server.Post("/qz/r", [&context](const httplib::Request& req, httplib::Response& res) {
    seniorLog().add(RequestLog::entryOf(req));
    if (answeredBySwitch(context, "rank_mode", res)) return;
    setJsonBody(res, weeklyRanking(context));
  });
  server.Get(R"(/qz/con/.*)", [&context](const httplib::Request& req, httplib::Response& res) {
    seniorLog().add(RequestLog::entryOf(req));
    if (answeredBySwitch(context, "con_mode", res)) return;
    // Here the category comes first, so size and offset sit one segment later than in the grid's
    // path.
    answerPaged(req, res, "/qz/con/", 6, [&context](const std::vector<std::string>& s) {
      return categoryComics(context, s[0], std::stoul(s[1]), std::stoul(s[2]));
    });
  });
  server.Get("/test/senior_requests", [](const httplib::Request&, httplib::Response& res) {
    setJsonBody(res, seniorLog().entries());
  });
  server.Get("/test/senior_requests/clear", [](const httplib::Request&, httplib::Response& res) {
    seniorLog().clear();
    setJsonBody(res, ServiceJson{{"ok", true}});
  });
}
