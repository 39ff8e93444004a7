// Contexts on different threads writing into one store at the same time.

#include <atomic>
#include <set>
#include <thread>

#include "StoreTestSupport.h"

namespace {

// Inserts `count` reading records tagged with `writer`, saving every `batch`.
void writeRecords(const std::shared_ptr<NSPersistentStoreCoordinator>& coordinator, const std::string& writer,
                  int count, int batch, std::atomic<int>& failures) {
  // Each call makes its own context on the thread it runs on, so writers share only the
  // coordinator and the failure counter.
  auto context = NSManagedObjectContext::create(coordinator);
  for (int i = 0; i < count; ++i) {
    auto record = context->insertNewObject("BookRecentRead");
    // The null check comes first, so a failed insert is counted without touching the record.
    if (!record || !record->setString("userId", writer).ok() || !record->setInteger("readNum", i).ok()) ++failures;
    // The second condition saves the remainder: with 400 records and batches of 7, the 57 full
    // batches cover 399, and the last record is saved alone.
    if ((i + 1) % batch == 0 || i + 1 == count) {
      auto status = context->save();
      if (!status.ok()) {
        ++failures;
        ADD_FAILURE() << writer << ": " << status.error().message;
      }
    }
    // Reads between writes, as the import does.
    if (i % 25 == 0 && !context->executeFetchRequest(NSFetchRequest("BookRecentRead")).ok()) ++failures;
  }
}

void expectAllRecords(const std::shared_ptr<NSManagedObjectContext>& context, const std::vector<std::string>& writers,
                      int count) {
  auto records = context->executeFetchRequest(NSFetchRequest("BookRecentRead"));
  ASSERT_TRUE(records.ok());
  // Three writers of 400 records each must leave exactly 1200.
  ASSERT_EQ(records->size(), writers.size() * static_cast<std::size_t>(count));
  std::set<std::pair<std::string, std::int64_t>> seen;
  for (const auto& record : *records) seen.insert({*record->stringForKey("userId"), *record->integerForKey("readNum")});
  EXPECT_EQ(seen.size(), records->size());  // no duplicate, so none lost
}

}  // namespace

TEST_F(StoreTest, TwoThreadsSaveIntoOneStoreAtOnceWithoutLosingWrites) {
  constexpr int kCount = 400;
  std::atomic<int> failures{0};
  // Threads copy their arguments, so the counter is passed by std::ref to stay shared. The batch
  // sizes 5, 7 and 10 make the saves fall at different points.
  std::thread first(writeRecords, coordinator, "first", kCount, 5, std::ref(failures));
  std::thread second(writeRecords, coordinator, "second", kCount, 7, std::ref(failures));
  // The calling thread is the third writer, so it competes with the other two instead of just
  // waiting.
  writeRecords(coordinator, "main", kCount, 10, failures);
  // Both threads must be finished before the counter and the store are read, or the totals could
  // still change.
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  // A new context has no objects of its own in memory, so the check sees what the store holds.
  expectAllRecords(newContext(), {"first", "second", "main"}, kCount);
}

TEST_F(StoreTest, TwoCoordinatorsOnOneFileNumberObjectsWithoutClashing) {
  // This coordinator shares the model and the file with the fixture's one but is a separate
  // object, so unique numbering cannot rest on a counter held in one coordinator.
  auto other = NSPersistentStoreCoordinator::open(coordinator->managedObjectModel(), storePath);
  ASSERT_TRUE(other.ok());
  constexpr int kCount = 300;
  std::atomic<int> failures{0};
  std::thread writer(writeRecords, *other, "other", kCount, 3, std::ref(failures));
  writeRecords(coordinator, "main", kCount, 3, failures);
  writer.join();
  EXPECT_EQ(failures.load(), 0);
  expectAllRecords(newContext(), {"other", "main"}, kCount);
}

TEST_F(StoreTest, SavesWriteOnlyChangedColumnsSoConcurrentEditsOfOneRowBothLand) {
  insertShelfItem(context, "S", 1);
  // The row has to be in the store before the other contexts can fetch it.
  ASSERT_TRUE(context->save().ok());
  auto a = newContext();
  auto b = newContext();
  // Both contexts read the row before either saves. When b saves, its copy still has the old
  // isHidden, so writing the whole row would undo the change from a.
  auto inA = fetch(a, "BookshelfItem")[0];
  auto inB = fetch(b, "BookshelfItem")[0];
  ASSERT_TRUE(inA->setBool("isHidden", true).ok());
  ASSERT_TRUE(inB->setInteger("orderIndex", 41).ok());
  ASSERT_TRUE(a->save().ok());
  ASSERT_TRUE(b->save().ok());
  auto stored = fetch(newContext(), "BookshelfItem")[0];
  EXPECT_EQ(stored->boolForKey("isHidden"), true);
  EXPECT_EQ(stored->integerForKey("orderIndex"), 41);
}
