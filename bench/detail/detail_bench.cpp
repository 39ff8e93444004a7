// The detail page of a 2,000-chapter comic shown from its cache file, beside
// the JSON parsing of the same reply alone, in the same run:
//
//   ShowCachedDetail/Page      a new page in a navigation controller becomes
//                              the window's root: its view loads, reads the
//                              cache file, parses the reply, reloads the
//                              table; then the table is scrolled from top to
//                              bottom a screen at a time, laying out its rows
//   ShowCachedDetail/PageShownOnly  the same up to the first screen laid
//                              out (the frame in which the page appears)
//   ShowCachedDetail/JsonOnly  nlohmann::ordered_json parsing the same bytes
//
// Goal: the page appears within one 16 ms frame; each further screen of
// the scroll costs a small part of one. The fetch the page starts goes to
// a closed port and fails outside the timed part.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/detail/SummaryCache.h"
#include "catalogue/detail/SummaryViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Sandbox.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace {

constexpr int kChapterCount = 2000;
constexpr char kComicId[] = "2001";

std::string replyOf2000Chapters() {
  Json chapters = Json::array();
  for (int i = 0; i < kChapterCount; ++i) {
    const std::string id = "2001" + std::to_string(10000 + i);
    chapters.push_back(Json{{"chapter_id", id},
                            {"chapter_name_q", "第" + std::to_string(i + 1) + "话 远方的来信"},
                            {"path", "/comic/2001/" + id},
                            {"JsonUrl", "http://127.0.0.1:1/comic/desc/2001/" + id + ".json"},
                            {"cover", "http://127.0.0.1:1/images/cover/2001.jpg"}});
  }
  const Json reply{{"comment_num", 128},
                   {"add_book_sta", 1},
                   {"comic",
                    {{"comic_id", kComicId},
                     {"name", "剑与远方"},
                     {"kolu_nickname", "林晓"},
                     {"kolu_user_id", "92001"},
                     {"description", std::string(60, 'x') + "这是一部长篇连载作品，故事从一座边境小城开始。"},
                     {"cover", "http://127.0.0.1:1/images/cover/2001.jpg"},
                     {"is_end", "连载中"}}},
                   {"extra",
                    {{"ticket_red_num", 10}, {"ticket_black_num", 2}, {"monthly_ticket", "30"}, {"urge_ticket", "4"},
                     {"click_num", 9000}}},
                   {"chapter_data", {{"chapter_name", chapters}}},
                   {"history", {{"chapter_id", "200111000"}, {"chapter_name", "第1001话"}, {"currentpage", 3}}}};
  return reply.dump();
}

const std::string& reply() {
  static const std::string text = [] {
    std::string home = (std::filesystem::temp_directory_path() / "kl-bench-detail-XXXXXX").string();
    if (!mkdtemp(home.data())) std::abort();
    (void)Sandbox::setHome(home);
    NSBundle::setMainBundlePath(KL_SOURCE_DIR "/resources");
    // Nothing listens on port 1: the page's own fetch fails.
    NSBundle::mainBundle().setSettingsOverrides(Json{{"KLApiHost", "127.0.0.1:1"}});
    NSRunLoop::main().bindToCurrentThread();
    const std::string body = replyOf2000Chapters();
    if (!SummaryCache::writeSummayData(kComicId, Data(body.begin(), body.end()))) std::abort();
    return body;
  }();
  return text;
}

void BM_ShowCachedDetail_Page(benchmark::State& state) {
  (void)reply();
  auto window = UIWindow::create(UIScreen::mainScreen().bounds());
  window->makeKeyAndVisible();
  long rows = 0;
  for (auto _ : state) {
    auto page = SummaryViewController::initWithBookName("剑与远方", kComicId);
    auto nav = UIBGNavigationController::initWithRootViewController(page);
    window->setRootViewController(nav);
    auto table = page->tableView();
    table->layoutIfNeeded();
    const double step = table->bounds().size.height;
    const double bottom = table->contentSize().height - step;
    for (double y = 0; y < bottom + step; y += step) {
      table->setContentOffset(CGPointMake(0, std::min(y, bottom)), false);
      table->layoutIfNeeded();
      rows += static_cast<long>(table->visibleCells().size());
    }
    if (page->manager()->chaptersArray().size() != kChapterCount) {
      state.SkipWithError("the cached reply was not shown");
      break;
    }
    state.PauseTiming();
    window->setRootViewController(nullptr);
    nav.reset();
    page.reset();
    NSRunLoop::main().runUntil([] { return false; }, 0.01);
    state.ResumeTiming();
  }
  state.counters["rows_laid_out"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShowCachedDetail_Page)->Unit(benchmark::kMillisecond);

void BM_ShowCachedDetail_PageShownOnly(benchmark::State& state) {
  (void)reply();
  auto window = UIWindow::create(UIScreen::mainScreen().bounds());
  window->makeKeyAndVisible();
  for (auto _ : state) {
    auto page = SummaryViewController::initWithBookName("剑与远方", kComicId);
    auto nav = UIBGNavigationController::initWithRootViewController(page);
    window->setRootViewController(nav);
    page->tableView()->layoutIfNeeded();
    state.PauseTiming();
    window->setRootViewController(nullptr);
    nav.reset();
    page.reset();
    NSRunLoop::main().runUntil([] { return false; }, 0.01);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowCachedDetail_PageShownOnly)->Unit(benchmark::kMillisecond);

void BM_ShowCachedDetail_JsonOnly(benchmark::State& state) {
  const std::string& body = reply();
  for (auto _ : state) {
    Json parsed = Json::parse(body);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_ShowCachedDetail_JsonOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
