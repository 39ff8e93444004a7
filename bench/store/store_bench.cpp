// The shelf store's hot paths: 10,000 shelf entries (BookshelfItem with its
// BookItem) inserted and written in one save, and one entry fetched by comic
// id among them ("bookItem.comicId == %@").

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "store/NSManagedObjectContext.h"
#include "store/NSManagedObjectModel.h"
#include "store/NSPersistentStoreCoordinator.h"

namespace {

// Times two uses of the shelf store: a bulk insert with its save, and a lookup through a
// relationship. Both benchmarks open a coordinator on a fresh SQLite file and fill a context with
// the same generated entries. The insert run makes a new store per iteration with the timer
// paused, while the fetch run fills one store before its loop and then only reads.
constexpr int kEntries = 10000;

std::shared_ptr<const NSManagedObjectModel> shelfModel() {
  // Loaded on the first call and shared by the coordinators opened later.
  static auto model = *NSManagedObjectModel::modelNamed(KL_SOURCE_DIR "/resources", "BookshelfModels");
  return model;
}

std::string freshStorePath(const char* name) {
  // The process id keeps runs going on at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("kl-bench-store-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = (dir / name).string();
  (void)NSPersistentStoreCoordinator::destroySQLiteStore(path);
  return path;
}

// Adds linked pairs to the context without saving, so the caller must save. Comic ids run from
// 100000 without repeats, up to 109999 for 10,000 entries, which the lookup relies on.
void insertShelf(const std::shared_ptr<NSManagedObjectContext>& context, int count) {
  for (int i = 0; i < count; ++i) {
    auto shelf = NSEntityDescription::insertNewObjectForEntityForName("BookshelfItem", context);
    auto book = NSEntityDescription::insertNewObjectForEntityForName("BookItem", context);
    (void)book->setString("comicId", std::to_string(100000 + i));
    (void)book->setString("name", "Comic " + std::to_string(i));
    (void)book->setString("coverUrl", "http://covers.example/" + std::to_string(i) + ".jpg");
    (void)book->setInteger("chapterCount", i % 300);
    (void)book->setDate("createTime", NSDate(1.7e9 + i));
    (void)shelf->setString("bookshelfId", std::to_string(i));
    (void)shelf->setInteger("orderIndex", i + 1);
    (void)shelf->setToOne("bookItem", book);
  }
}

void BM_Insert10000ShelfEntriesInOneSave(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto path = freshStorePath("insert.sqlite");
    auto coordinator = *NSPersistentStoreCoordinator::open(shelfModel(), path);
    auto context = NSManagedObjectContext::create(coordinator);
    state.ResumeTiming();

    insertShelf(context, kEntries);
    auto status = context->save();
    if (!status.ok()) state.SkipWithError(status.error().message.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Insert10000ShelfEntriesInOneSave)->Unit(benchmark::kMillisecond);

void BM_FetchShelfEntryByComicId(benchmark::State& state) {
  auto path = freshStorePath("fetch.sqlite");
  auto coordinator = *NSPersistentStoreCoordinator::open(shelfModel(), path);
  {
    // The writer lives only in this block, so the lookups start from a new context that holds none
    // of the inserted objects.
    auto writer = NSManagedObjectContext::create(coordinator);
    insertShelf(writer, kEntries);
    if (!writer->save().ok()) state.SkipWithError("save failed");
  }
  auto context = NSManagedObjectContext::create(coordinator);
  int i = 0;
  for (auto _ : state) {
    NSFetchRequest request("BookshelfItem");
    // The request and predicate are built inside the loop, so their cost is part of the measured
    // time. Stepping by 7919, which shares no factor with 10,000, scatters the lookups: the first
    // three ask for 100000, 107919 and 105838.
    request.setPredicate(
        NSPredicate::predicateWithFormat("bookItem.comicId == %@", {std::to_string(100000 + (i++ * 7919) % kEntries)}));
    auto found = context->executeFetchRequest(request);
    // Comic ids are unique in the store, so any count other than one is an error.
    if (!found.ok() || found->size() != 1) state.SkipWithError("lookup failed");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FetchShelfEntryByComicId)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
