// Opening files made with an older model, and files that are not stores.

#include <fstream>

#include "StoreTestSupport.h"

namespace {

// A cut-down model with two entities. It lacks isHidden, chapterCount, chapterNewId, localBookItem
// and the BookRecentRead entity, and the checks on added columns and tables below rely on exactly
// these gaps.
const char* kOlderModel = R"({"name": "BookshelfModels", "entities": [
  {"name": "BookshelfItem",
   "attributes": [{"name": "orderIndex", "type": "int32"}],
   "relationships": [{"name": "bookItem", "destination": "BookItem", "inverse": "bookshelfItem", "deleteRule": "cascade"}]},
  {"name": "BookItem",
   "attributes": [{"name": "comicId", "type": "string"}, {"name": "name", "type": "string"}],
   "relationships": [{"name": "bookshelfItem", "destination": "BookshelfItem", "inverse": "bookItem"}]}]})";

}  // namespace

// Before each test, a file is written with the older model: three shelf items with orderIndex 1 to
// 3, each linked to a book "old1" to "old3". The tests then open the same path again.
class MigrationTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    path = (home() / "Library" / "Caches" / "BookshelfModels.sqlite").string();
    // The coordinator and the context are local to SetUp, so this function keeps no handle on the
    // file when a test opens it with another model.
    auto older = NSPersistentStoreCoordinator::open(modelFrom(Json::parse(kOlderModel)), path);
    ASSERT_TRUE(older.ok()) << older.error().message;
    auto context = NSManagedObjectContext::create(*older);
    for (int i = 1; i <= 3; ++i) {
      auto shelf = context->insertNewObject("BookshelfItem");
      auto book = context->insertNewObject("BookItem");
      ASSERT_TRUE(shelf->setInteger("orderIndex", i).ok());
      ASSERT_TRUE(book->setString("comicId", "old" + std::to_string(i)).ok());
      ASSERT_TRUE(shelf->setToOne("bookItem", book).ok());
    }
    ASSERT_TRUE(context->save().ok());
  }
  std::string path;
};

TEST_F(MigrationTest, ANewerModelKeepsTheRowsAndAddsColumnsWithDefaultsAndNewTables) {
  // Opening with the newer model is all that a caller does to migrate; there is no separate step.
  auto newer = NSPersistentStoreCoordinator::open(bundleModel("BookshelfModels"), path);
  ASSERT_TRUE(newer.ok()) << newer.error().message;
  auto context = NSManagedObjectContext::create(*newer);

  NSFetchRequest request("BookshelfItem");
  request.setSortDescriptors({{"orderIndex", true}});
  auto items = context->executeFetchRequest(request);
  ASSERT_TRUE(items.ok()) << items.error().message;
  ASSERT_EQ(items->size(), 3u);
  auto first = (*items)[0];
  // Checks the link as well as the value: the first shelf item must still lead to the book it was
  // saved with.
  EXPECT_EQ(first->toOne("bookItem")->stringForKey("comicId"), "old1");
  EXPECT_EQ(first->boolForKey("isHidden"), false);                          // new column, model default
  EXPECT_EQ(first->toOne("bookItem")->integerForKey("chapterCount"), 0);    // new column, model default
  EXPECT_EQ(first->toOne("bookItem")->stringForKey("chapterNewId"), std::nullopt);  // no default: nil
  EXPECT_EQ(first->toOne("localBookItem"), nullptr);                        // new relationship column

  // New columns and tables take part in queries and writes.
  auto hidden = NSPredicate::predicateWithFormat("isHidden == NO AND bookItem.chapterCount == 0");
  // Both conditions use columns that the older file did not have. All three old rows match only if
  // queries see the defaults too, not just the accessors.
  request.setPredicate(hidden);
  EXPECT_EQ(*context->countForFetchRequest(request), 3u);
  auto added = context->insertNewObject("BookshelfItem");
  ASSERT_TRUE(added);
  // New keys must continue above the migrated ones; numbering that began again at 1 would collide
  // with rows already in the table.
  EXPECT_GT(added->primaryKey(), (*items)[2]->primaryKey());
  // The older file had no table for this entity, so saving and fetching it shows that the table
  // was created.
  ASSERT_TRUE(context->insertNewObject("BookRecentRead")->setString("userId", "0").ok());
  ASSERT_TRUE(context->save().ok());
  EXPECT_EQ(context->executeFetchRequest(NSFetchRequest("BookRecentRead"))->size(), 1u);
}

TEST_F(MigrationTest, WithoutAutomaticMigrationAnOlderFileIsRefused) {
  StoreOptions options;
  options.automaticMigration = false;
  auto refused = NSPersistentStoreCoordinator::open(bundleModel("BookshelfModels"), path, options);
  // Runs after the refused open, so it also shows that the refusal left the file usable with its
  // own model.
  EXPECT_FALSE(refused.ok());
  // The same model as the file opens fine.
  EXPECT_TRUE(NSPersistentStoreCoordinator::open(modelFrom(Json::parse(kOlderModel)), path, options).ok());
}

// A plain test without a fixture, so it creates its own temporary directory and removes it at the
// end.
TEST(StoreFiles, AFileThatIsNotAStoreIsAnErrorAndCanBeDestroyed) {
  auto dir = makeTempDir();
  auto path = (dir / "Broken.sqlite").string();
  {
    // The inner block ends the stream's life, which flushes and closes the file before the store
    // tries to open it.
    std::ofstream out(path, std::ios::binary);
    out << std::string(4096, 'x');
  }
  auto model = bundleModel("SearchModels");
  auto opened = NSPersistentStoreCoordinator::open(model, path);
  EXPECT_FALSE(opened.ok());
  // The unusable file has to be removed first; the next open then creates a new store at the same
  // path.
  ASSERT_TRUE(NSPersistentStoreCoordinator::destroySQLiteStore(path).ok());
  auto reopened = NSPersistentStoreCoordinator::open(model, path);
  ASSERT_TRUE(reopened.ok()) << reopened.error().message;
  auto context = NSManagedObjectContext::create(*reopened);
  ASSERT_TRUE(context->insertNewObject("SearchHotKeyItem")->setString("key", "k").ok());
  EXPECT_TRUE(context->save().ok());
  // A coordinator without a store refuses contexts' work instead of crashing.
  auto empty = NSPersistentStoreCoordinator::create(model);
  // Creating a context on a coordinator without a store succeeds. The refusal comes with the work:
  // insert answers null and fetch an error.
  auto orphanContext = NSManagedObjectContext::create(empty);
  EXPECT_EQ(orphanContext->insertNewObject("SearchHotKeyItem"), nullptr);
  EXPECT_FALSE(orphanContext->executeFetchRequest(NSFetchRequest("SearchHotKeyItem")).ok());
  std::filesystem::remove_all(dir);
}
