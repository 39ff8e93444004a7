/*
 * Prepares the store's banner data for column pages and serves the store's own routes. Banner
 * items are copied out of the store JSON and their address marks filled in for the running
 * service. Block reports go into one process-wide recorder, which a test route reads back and can
 * empty. Banner pictures are drawn on first request and then served from memory. The recorder and
 * the picture cache each have their own mutex, since requests may run in parallel.
 */
#include "StoreRoutes.h"

#include <map>
#include <mutex>

#include "DownloadRoutes.h"
#include "FormDecoding.h"
#include "ImageFactory.h"

namespace {

constexpr int kBannerWidth = 636;
constexpr int kBannerHeight = 304;

struct StoreRecorder {
  std::mutex mutex;
  ServiceJson entries = ServiceJson::array();
};

StoreRecorder& storeRecorder() {
  static StoreRecorder log;
  return log;
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty, or the loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string expand(const ServiceContext& context, std::string text) {
  replaceAll(text, "{web}", context.baseUrlOf(ServiceRole::Web));
  replaceAll(text, "{webhost}", context.hostOf(ServiceRole::Web));
  replaceAll(text, "{api}", context.baseUrlOf(ServiceRole::Api));
  replaceAll(text, "{other}", context.baseUrlOf(ServiceRole::Analytics));
  // Only the first such mark is replaced. For "{json:12:3}" at position 0, `end` is 10 and `spec`
  // is the 4 characters "12:3", which split at the colon into comic "12" and chapter "3".
  const std::size_t json = text.find("{json:");
  if (json != std::string::npos) {
    const std::size_t end = text.find('}', json);
    const std::string spec = text.substr(json + 6, end - json - 6);
    const std::size_t colon = spec.find(':');
    text.replace(json, end - json + 1,
                 chapterDescriptionUrl(context, spec.substr(0, colon), spec.substr(colon + 1)));
  }
  return text;
}

}  // namespace

ServiceJson storeBanners(const ServiceContext& context, const ServiceJson& store, const std::string& cateId) {
  ServiceJson banners = store.value("banners", ServiceJson::array());
  // A set listed for the category wins even when it is empty.
  if (const auto sets = store.find("banner_sets"); sets != store.end() && sets->is_object() && sets->contains(cateId))
    banners = (*sets)[cateId];
  for (auto& item : banners) {
    for (const char* key : {"pic_s", "url", "JsonUrl"}) {
      if (item.contains(key) && item[key].is_string()) item[key] = expand(context, item[key].get<std::string>());
    }
  }
  return banners;
}

std::string storeComicsCategory(const ServiceJson& store, const std::string& cateId) {
  const auto aliases = store.find("category_aliases");
  if (aliases == store.end() || !aliases->is_object()) return cateId;
  // Aliases are followed one step only: with 1 -> 2 and 2 -> 3, category 1 gives 2.
  return aliases->value(cateId, cateId);
}

void addStoreStatisticsRoutes(RecordingServer& server, ServiceContext&) {
  server.Post("/index.php/phclient/setPhclientBlock", [](const httplib::Request& req, httplib::Response& res) {
    // An array of [name, value] pairs, not an object, keeps repeated headers and their order.
    ServiceJson headers = ServiceJson::array();
    for (const auto& [name, value] : RecordingServer::orderedHeaders()) headers.push_back({name, value});
    {
      std::lock_guard lock(storeRecorder().mutex);
      storeRecorder().entries.push_back(ServiceJson{{"method", req.method},
                                               {"path", req.path},
                                               {"headers", headers},
                                               {"fields", FormDecoding::pairs(req.body)}});
    }
    res.set_content(ServiceJson{{"sta", 1}}.dump(), "application/json");
  });
  server.Get("/test/store_requests", [](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(storeRecorder().mutex);
    res.set_content(storeRecorder().entries.dump(), "application/json");
    // Cleared under the same lock as the dump, so a report arriving in between cannot be dropped
    // unseen.
    if (req.get_param_value("clear") == "1") storeRecorder().entries = ServiceJson::array();
  });
}

void addStoreWebRoutes(RecordingServer& server, ServiceContext&) {
  server.Get(R"(/images/banner/([A-Za-z0-9_-]+)\.jpg)", [](const httplib::Request& req, httplib::Response& res) {
    static std::mutex mutex;
    static std::map<std::string, std::string> drawn;
    const std::string name = req.matches[1];
    // Held while drawing too, so simultaneous requests for one name draw it once. A failed drawing
    // is not stored, and the next request tries again.
    std::lock_guard lock(mutex);
    auto it = drawn.find(name);
    if (it == drawn.end()) {
      const auto seed = static_cast<unsigned>(std::hash<std::string>{}("banner-" + name));
      auto bytes = ImageFactory::drawJpeg(kBannerWidth, kBannerHeight, seed, 6, 85);
      if (!bytes) {
        res.status = 500;
        return;
      }
      it = drawn.emplace(name, std::move(*bytes)).first;
    }
    res.set_content(it->second, "image/jpeg");
  });
}
