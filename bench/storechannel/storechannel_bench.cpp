// A column page's reply handled as the screen handles it, beside plain JSON
// parsing of the same bytes:
//
//   ColumnReply/PageAndLayout  the page parses the reply (12 portrait tiles,
//                              a banner of 5) into its content and reloads
//                              its table: the banner and tile rows on screen
//                              are built, each picture answered from the
//                              image cache's memory
//   ColumnReply/JsonOnly       nlohmann::json (ordered, as the client uses)
//                              parsing the same reply alone
//
// Goal: the page's work fits in one 16 ms frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue/store/BookStoreChangeColumnController.h"
#include "catalogue/store/BookStoreViewController.h"
#include "common/ThemeManager.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Sandbox.h"
#include "graphics/UIImage.h"
#include "net/RemoteImageLoader.h"

namespace {

constexpr int kTiles = 12;
constexpr int kBanners = 5;

std::string pictureUrl(const std::string& kind, int i) {
  return "http://127.0.0.1:9/images/" + kind + "/" + std::to_string(i) + ".jpg";
}

// The reply, and every picture it names in the image cache.
const std::string& reply() {
  static const std::string text = [] {
    std::string home = (std::filesystem::temp_directory_path() / "kl-bench-store-XXXXXX").string();
    if (!mkdtemp(home.data())) std::abort();
    (void)Sandbox::setHome(home);
    NSBundle::setMainBundlePath(KL_SOURCE_DIR "/resources");
    // Nothing may leave the machine: the service's hosts are a closed port.
    NSBundle::mainBundle().setSettingsOverrides(
        Json{{"KLApiHost", "127.0.0.1:9"}, {"KLStatisticsHost", "127.0.0.1:9"}, {"KLWebHost", "127.0.0.1:9"}});
    NSRunLoop::main().bindToCurrentThread();

    const Data jpeg = UIImageJPEGRepresentation(ThemeManager::sharedInstance().imageNamed("end_bookBg"), 0.8);
    auto& loader = RemoteImageLoader::shared();
    auto store = [&](const std::string& url) {
      const std::string path = loader.cachePathForURL(url);
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                   static_cast<std::streamsize>(jpeg.size()));
      if (!loader.imageFromDiskNow(url)) std::abort();  // now in memory too
    };
    Json banners = Json::array();
    for (int i = 0; i < kBanners; ++i) {
      store(pictureUrl("banner", i));
      banners.push_back({{"clicktype", 2}, {"pic_s", pictureUrl("banner", i)}, {"title", "横幅"},
                         {"comic_id", std::to_string(2001 + i)}, {"comic_name", "<b>横幅</b> " + std::to_string(i)},
                         {"chapter_id", ""}, {"url", ""}, {"author_id", "92001"}, {"JsonUrl", ""}, {"cateId", ""}});
    }
    Json tiles = Json::array();
    for (int i = 0; i < kTiles; ++i) {
      store(pictureUrl("cover", i));
      tiles.push_back({{"clicktype", "2"}, {"pic_s", pictureUrl("cover", i)}, {"url", ""}, {"chapter_id", "1"},
                       {"title", "第1话"}, {"comic_id", std::to_string(2001 + i)}, {"name", "漫画 &amp; 故事"},
                       {"comic_name", "漫画"}, {"author_id", "92001"}, {"JsonUrl", ""}, {"cateId", "12"},
                       {"pass_chapter_num", 12}});
    }
    return Json{{"img_type", "2"}, {"count", 25}, {"change_data", banners}, {"page_data", tiles}}.dump();
  }();
  return text;
}

void BM_ColumnReply_PageAndLayout(benchmark::State& state) {
  const std::string& body = reply();
  auto page = BookStoreChangeColumnController::initWithParentVC(nullptr, "12");
  page->view()->setFrame(BookStoreViewController::columnFrame());
  // The page's own first request is not wanted here.
  page->cancelRequest();
  for (auto _ : state) {
    if (!page->takeFirstPage(body)) std::abort();
    page->tableView()->reloadData();
    benchmark::DoNotOptimize(page->tableView()->visibleCells().size());
  }
  if (page->tableView()->visibleCells().size() != 3) std::abort();  // the banner and two tile rows
}

void BM_ColumnReply_JsonOnly(benchmark::State& state) {
  const std::string& body = reply();
  for (auto _ : state) {
    Json parsed = Json::parse(body);
    benchmark::DoNotOptimize(parsed);
  }
}

BENCHMARK(BM_ColumnReply_PageAndLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColumnReply_JsonOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
