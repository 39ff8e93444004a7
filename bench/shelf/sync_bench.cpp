// The first synchronisation of an account's shelf: the merge of a 3,000-comic
// list (as the service sends it) into an empty shelf store, saved. Each
// iteration starts from a new store file. Goal: under 1 s.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Sandbox.h"
#include "library/shelf/BookshelfManager.h"

namespace {

// Times the merge of an account's comic list into an empty shelf. The list is built once per call;
// each iteration then replaces the shared manager and its store files while the timer is paused,
// leaving the merge as the timed work. The sandbox home is set up once, before the manager is
// first used.
Json accountShelf(int comics) {
  Json list = Json::array();
  for (int i = 0; i < comics; ++i) {
    // 7919 shares no divisor with 300, 1000 or 3000, so the new_time values are distinct and out
    // of list order: with 3000 comics, entries 1 and 2 get offsets 1919 and 838. Authors repeat
    // after 400 entries, so comics 0 and 400 share one.
    list.push_back({{"comic_id", std::to_string(100000 + i)},
                    {"id", std::to_string(i)},
                    {"new_time", 1360000000 + (i * 7919) % comics},
                    {"new_id", "ch" + std::to_string(i)},
                    {"chapter_num", 20},
                    {"create_time", 1350000000},
                    {"cover", "http://img.example/cover/" + std::to_string(i) + ".jpg"},
                    {"name", "<b>星河茶馆</b> &amp; 第" + std::to_string(i) + "部"},
                    {"author",
                     {{"kolu_user_id", std::to_string(i % 400)},
                      {"kolu_nickname", "作者" + std::to_string(i % 400)},
                      {"pen_name", "pen"}}}});
  }
  return list;
}

void freshStore() {
  BookshelfManager::resetSharedManager();
  const std::filesystem::path store =
      std::filesystem::path(NSStringAdditions::cachePath()) / BookshelfStoreFileName;
  // The manager is reset before its files go. SQLite can hold committed data in the -wal file, so
  // that must go with the store; remove() returns false for a missing file.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store.string() + suffix);
  (void)BookshelfManager::sharedManager()->mainThreadMOC();
}

void BM_FirstSync(benchmark::State& state) {
  // The benchmark library calls this function more than once, so the static keeps the setup to a
  // single run.
  static const bool ready = [] {
    std::string home = (std::filesystem::temp_directory_path() / "kl-bench-sync-XXXXXX").string();
    if (!mkdtemp(home.data())) std::abort();
    (void)Sandbox::setHome(home);
    NSBundle::setMainBundlePath(KL_SOURCE_DIR "/resources");
    NSRunLoop::main().bindToCurrentThread();
    return true;
  }();
  (void)ready;
  const int comics = static_cast<int>(state.range(0));
  const Json list = accountShelf(comics);
  for (auto _ : state) {
    state.PauseTiming();
    freshStore();
    state.ResumeTiming();
    BookshelfManager::sharedManager()->updateAllBooksWithRemoteList(&list);
  }
  // Outside the timed loop: the merge stored every comic.
  const auto stored = BookshelfManager::sharedManager()->queryAllItems();
  // This sees the store of the last iteration only.
  if (!stored || stored->size() != static_cast<std::size_t>(comics)) std::abort();
  state.SetItemsProcessed(state.iterations() * comics);
}
BENCHMARK(BM_FirstSync)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
