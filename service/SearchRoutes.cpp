/*
 * Answers one catalogue search. A forced test mode is served before the path is looked at;
 * otherwise the path is split, the keyword is matched against the catalogue, and one window of the
 * match list becomes the reply. A match's position in that list, not the comic itself, decides its
 * member name, read count and key, which keeps repeated comics apart.
 */
#include "SearchRoutes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "FormDecoding.h"
#include "JsonReply.h"
#include "TextChecks.h"

namespace {

constexpr char kPrefix[] = "/qz/s_c/";

// The raw segments after the prefix, undecoded.
std::vector<std::string> searchSegments(const httplib::Request& req) {
  // Splitting has to come before decoding, or an escaped slash in the keyword would add a segment
  // and shift size and offset.
  std::string raw = req.target.substr(0, req.target.find('?'));
  raw.erase(0, std::string(kPrefix).size());
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = raw.find('/', start);
    segments.push_back(raw.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return segments;
}

std::string lowerAscii(std::string text) {
  // tolower is undefined for negative char values, which UTF-8 bytes can be, hence the unsigned
  // char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool holds(const std::string& text, const std::string& keyword) {
  return lowerAscii(text).find(lowerAscii(keyword)) != std::string::npos;
}

}  // namespace

void answerSearch(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
  const std::string mode = context.store.switchValue("search_mode");
  if (mode == "garbage") return res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
  if (mode == "empty") return res.set_content("{}", "application/json");
  if (mode == "array") return res.set_content("[1,2,3]", "application/json");

  const auto segments = searchSegments(req);
  if (segments.size() != 7 || !isNumber(segments[2]) || !isNumber(segments[3])) {
    return sendJson(res, ServiceJson{{"code", "bad path"}}, 404);
  }
  // For example "%25E6" becomes "%E6" and then a single byte.
  const std::string keyword = FormDecoding::percentDecode(FormDecoding::percentDecode(segments[0]));
  const std::size_t size = std::min<std::size_t>(std::stoul(segments[2]), 50);
  const std::size_t offset = std::stoul(segments[3]);
  // A non-numeric switch gives 0 from atoi, which the clamp lifts to one copy.
  const int repeat = std::clamp(std::atoi(context.store.switchValue("search_repeat").c_str()), 1, 20);

  std::vector<const CatalogueComic*> found;
  if (!keyword.empty()) {
    for (int copy = 0; copy < repeat; ++copy) {
      for (const auto& comic : context.catalogue.comics()) {
        if (holds(comic.title, keyword) || holds(comic.author, keyword)) found.push_back(&comic);
      }
    }
  }
  if (found.empty() || mode == "nocode") {
    ServiceJson reply{{"total", 0}, {"comics", ServiceJson::object()}};
    if (mode != "nocode") reply["code"] = "没有找到与“" + keyword + "”相关的漫画";
    return sendJson(res, reply);
  }

  // This page's comics, listed last first under meaningless member names;
  // "key" gives the order the client shows.
  ServiceJson comics = ServiceJson::object();
  const std::size_t end = std::min(found.size(), offset + size);
  // The test runs before the decrement: end 10 and offset 8 visit 9, then 8. An offset at or past
  // the end visits nothing.
  for (std::size_t i = end; i-- > offset;) {
    const CatalogueComic& comic = *found[i];
    const std::string cover = context.baseUrlOf(ServiceRole::Web) + "/images/cover/" + comic.id + ".jpg";
    // 10007 is prime and doesn't divide 7919, so names within a page can't collide: positions 0,
    // 1, 2 give m0, m7919, m5831. The key is a number at even positions and a string at odd ones:
    // 100, then "101".
    comics["m" + std::to_string((i * 7919) % 10007)] = ServiceJson{
        {"comic_id", comic.id},
        {"name", comic.title},
        {"kolu_nickname", comic.author},
        {"read_num", std::to_string(1200 + i * 37)},
        {"cover", cover},
        {"key", i % 2 ? ServiceJson(std::to_string(100 + i)) : ServiceJson(100 + i)},
    };
  }
  sendJson(res, ServiceJson{{"total", found.size()}, {"comics", comics}});
}
