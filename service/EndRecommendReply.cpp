// The end-of-chapter page's reply to POST /qz/beginAndEnd: comics to read
// next, drawn from the sample catalogue, and the comic's vote and ticket
// counts as text (with the votes and tickets taken since start added).
//
// Test switches (/test/switch):
//   "end_count"    how many comics to recommend (cycling through the other
//                  comics of the catalogue; 0 to 30); unset: each once
//   "end_red", "end_black", "end_monthly", "end_urge"
//                  the count text to send in place of the sample one
//   "end_numbers"  "1": the four counts go as numbers, not text
//   "end_base"     "huge": the covers' base path runs on for 512 KB

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Routes.h"

ServiceJson endRecommendReply(ServiceContext& context, const std::string& comicId) {
  const auto& comics = context.catalogue.comics();
  std::vector<const CatalogueComic*> others;
  long long index = 0;
  for (std::size_t i = 0; i < comics.size(); ++i) {
    if (comics[i].id == comicId) {
      index = static_cast<long long>(i);
    } else {
      others.push_back(&comics[i]);
    }
  }
  if (others.empty()) {
    for (const auto& comic : comics) others.push_back(&comic);
  }
  const std::string countText = context.store.switchValue("end_count");
  std::size_t count = others.size();
  if (!countText.empty()) count = static_cast<std::size_t>(std::clamp(std::atoi(countText.c_str()), 0, 30));

  ServiceJson list = ServiceJson::array();
  for (std::size_t i = 0; i < count && !others.empty(); ++i) {
    const CatalogueComic& comic = *others[i % others.size()];
    list.push_back(ServiceJson{{"comic_id", comic.id}, {"name", comic.title}, {"m_cover", comic.id + "_m.jpg"}});
  }

  ServiceJson extra{{"ticket_red_num", std::to_string(10 + index)},
                    {"ticket_black_num", std::to_string(index % 4)},
                    {"monthly_ticket", std::to_string(index * 3)},
                    {"urge_ticket", std::to_string(index % 5)}};
  addDetailCounts(extra, comicId);
  const std::pair<const char*, const char*> forced[] = {{"end_red", "ticket_red_num"},
                                                        {"end_black", "ticket_black_num"},
                                                        {"end_monthly", "monthly_ticket"},
                                                        {"end_urge", "urge_ticket"}};
  for (const auto& [name, key] : forced) {
    const std::string value = context.store.switchValue(name);
    if (!value.empty()) extra[key] = value;
  }
  if (context.store.switchValue("end_numbers") == "1") {
    for (auto& [key, value] : extra.items()) value = std::atoll(value.get<std::string>().c_str());
  }
  std::string base = context.baseUrlOf(ServiceRole::Web) + "/images/cover";
  if (context.store.switchValue("end_base") == "huge") base += "/" + std::string(std::size_t{512} << 10, 'x');
  return ServiceJson{
      {"comic_list", {{"cover_base_path", std::move(base)}, {"comic_list", list}}},
      {"extra", extra}};
}
