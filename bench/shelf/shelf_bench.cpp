// Fetching and searching a shelf of 5,000 entries: the full shelf list (as
// the grid loads it), one entry by comic id, and the search by name,
// nickname, pinyin and initials (through the kept index, and over the whole
// shelf as with unsaved changes).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/Clock.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Sandbox.h"
#include "library/shelf/BookshelfManager.h"
#include "store/StoreGeneration.h"

namespace {

constexpr int kShelfSize = 5000;

std::shared_ptr<BookshelfManager> filledShelf() {
  static std::shared_ptr<BookshelfManager> shelf = [] {
    std::string home = (std::filesystem::temp_directory_path() / "kl-bench-shelf-XXXXXX").string();
    if (!mkdtemp(home.data())) std::abort();
    (void)Sandbox::setHome(home);
    NSBundle::setMainBundlePath(KL_SOURCE_DIR "/resources");
    NSRunLoop::main().bindToCurrentThread();
    auto manager = BookshelfManager::sharedManager();
    auto context = manager->mainThreadMOC();
    const char* words[] = {"星河", "茶馆", "机关", "少年", "物语", "旅人", "风暴", "古城", "铜鸟", "港口"};
    for (int i = 0; i < kShelfSize; ++i) {
      const std::string name = std::string(words[i % 10]) + words[(i / 10) % 10] + words[(i / 100) % 10];
      auto item = manager->generateItemWithId(std::to_string(i), 10, std::to_string(100000 + i), "c.jpg",
                                              NSDate(1000.0 + i), false, name, "n", context);
      auto author = ManagedEntity::insert<BookAuthorItem>(context);
      author.setKoluUserId(std::to_string(i % 300));
      author.setKoluNickName("author" + std::to_string(i % 300));
      item.bookItem().setInAuthorItem(author);
    }
    if (!context->save().ok()) std::abort();
    return manager;
  }();
  return shelf;
}

void BM_QueryAllItems_MainContext(benchmark::State& state) {
  auto shelf = filledShelf();
  for (auto _ : state) {
    auto items = shelf->queryAllItems();
    benchmark::DoNotOptimize(items);
  }
  state.SetItemsProcessed(state.iterations() * kShelfSize);
}
BENCHMARK(BM_QueryAllItems_MainContext)->Unit(benchmark::kMillisecond);

void BM_QueryAllItems_FreshContext(benchmark::State& state) {
  auto shelf = filledShelf();
  for (auto _ : state) {
    auto context = shelf->generateMOC();
    auto items = shelf->queryAllItems(context);
    benchmark::DoNotOptimize(items);
  }
  state.SetItemsProcessed(state.iterations() * kShelfSize);
}
BENCHMARK(BM_QueryAllItems_FreshContext)->Unit(benchmark::kMillisecond);

void BM_QueryItemByComicId(benchmark::State& state) {
  auto shelf = filledShelf();
  int i = 0;
  for (auto _ : state) {
    auto item = shelf->queryItemByComicId(std::to_string(100000 + (i++ % kShelfSize)));
    benchmark::DoNotOptimize(item);
  }
}
BENCHMARK(BM_QueryItemByComicId)->Unit(benchmark::kMicrosecond);

void BM_Search(benchmark::State& state, const char* text) {
  auto shelf = filledShelf();
  std::size_t found = 0;
  for (auto _ : state) {
    auto items = shelf->queryItemsByComicNameOrAuthorName(text);
    found = items ? items->size() : 0;
  }
  state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_Search, initials, "xhcg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, hanzi, "茶馆")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, nickname, "author12")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, none, "zzzz")->Unit(benchmark::kMillisecond);

// The first search after the store has changed, which rebuilds the index
// (the change is only announced: the shelf read is the same).
void BM_SearchAfterStoreChange(benchmark::State& state, const char* text) {
  auto shelf = filledShelf();
  std::size_t found = 0;
  for (auto _ : state) {
    StoreGeneration::advance();
    auto items = shelf->queryItemsByComicNameOrAuthorName(text);
    found = items ? items->size() : 0;
  }
  state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_SearchAfterStoreChange, initials, "xhcg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchAfterStoreChange, hanzi, "茶馆")->Unit(benchmark::kMillisecond);

// The same searches while the main context holds an unsaved change: the
// search then reads that context's whole shelf (books and authors too) and
// matches every entry, as each search did before the shelf kept its index.
void BM_SearchWholeShelf(benchmark::State& state, const char* text) {
  auto shelf = filledShelf();
  auto item = shelf->queryItemByComicId("100000");
  item.setBookshelfId("unsaved");
  std::size_t found = 0;
  for (auto _ : state) {
    auto items = shelf->queryItemsByComicNameOrAuthorName(text);
    found = items ? items->size() : 0;
  }
  shelf->mainThreadMOC()->rollback();
  state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_SearchWholeShelf, initials, "xhcg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchWholeShelf, hanzi, "茶馆")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchWholeShelf, nickname, "author12")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchWholeShelf, none, "zzzz")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
