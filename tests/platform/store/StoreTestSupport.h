/*
 * Gives a store test a working database stack: a model loaded from the source tree's resources, a
 * coordinator opened on a file under the test's home, and a context on that coordinator. The
 * fixture builds these in that order, and its helpers insert linked objects and read them back
 * through whichever context they are given. Failures in the helpers are recorded without stopping
 * the test, so callers get a null or empty result and carry on.
 */
#pragma once
// Shared set-up for the store tests: the bundle's models and a store file in
// the test's sandbox home.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "store/NSManagedObjectContext.h"
#include "store/NSManagedObjectModel.h"
#include "store/NSPersistentStoreCoordinator.h"

// The failure is non-fatal and the result is then null, so a caller sees both the recorded message
// and a null model.
inline std::shared_ptr<const NSManagedObjectModel> bundleModel(const std::string& name) {
  auto model = NSManagedObjectModel::modelNamed(std::string(KL_SOURCE_DIR) + "/resources", name);
  EXPECT_TRUE(model.ok()) << (model.ok() ? "" : model.error().message);
  return model.ok() ? *model : nullptr;
}

inline std::shared_ptr<const NSManagedObjectModel> modelFrom(const Json& json) {
  auto model = NSManagedObjectModel::modelFromJson(json);
  EXPECT_TRUE(model.ok()) << (model.ok() ? "" : model.error().message);
  return model.ok() ? *model : nullptr;
}

class StoreTest : public KLTest {
 protected:
  // The assertion returns from here on failure, leaving coordinator and context null; gtest then
  // skips the test body.
  void SetUp() override {
    KLTest::SetUp();
    storePath = (home() / "Library" / "Caches" / "BookshelfModels.sqlite").string();
    auto opened = NSPersistentStoreCoordinator::open(bundleModel("BookshelfModels"), storePath);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    coordinator = *opened;
    context = NSManagedObjectContext::create(coordinator);
  }

  // Shares the coordinator, and so the store file, with the fixture's own context.
  std::shared_ptr<NSManagedObjectContext> newContext() const { return NSManagedObjectContext::create(coordinator); }

  // A shelf entry: a BookshelfItem with its BookItem.
  std::shared_ptr<NSManagedObject> insertShelfItem(const std::shared_ptr<NSManagedObjectContext>& in,
                                                   const std::string& comicId, int orderIndex) {
    // Both objects go into the same context before they are linked, and nothing is saved here.
    // With comicId "7" the book's name becomes "Comic 7".
    auto shelf = NSEntityDescription::insertNewObjectForEntityForName("BookshelfItem", in);
    auto book = NSEntityDescription::insertNewObjectForEntityForName("BookItem", in);
    EXPECT_TRUE(shelf && book);
    EXPECT_TRUE(book->setString("comicId", comicId).ok());
    EXPECT_TRUE(book->setString("name", "Comic " + comicId).ok());
    EXPECT_TRUE(shelf->setInteger("orderIndex", orderIndex).ok());
    EXPECT_TRUE(shelf->setToOne("bookItem", book).ok());
    return shelf;
  }

  // With the defaults it asks for the entity without filter or order. An empty vector can also
  // mean a failed request, which is told apart by the recorded failure.
  std::vector<std::shared_ptr<NSManagedObject>> fetch(const std::shared_ptr<NSManagedObjectContext>& in,
                                                      const std::string& entity,
                                                      std::optional<NSPredicate> predicate = std::nullopt,
                                                      std::vector<NSSortDescriptor> sorts = {}) {
    NSFetchRequest request(entity);
    request.setPredicate(std::move(predicate));
    request.setSortDescriptors(std::move(sorts));
    auto result = in->executeFetchRequest(request);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
    return result.ok() ? *result : std::vector<std::shared_ptr<NSManagedObject>>{};
  }

  // Keeps the input's order and length, so a test can compare ordering directly. An item without a
  // book gives "-", and a book without a comicId gives "?".
  static std::vector<std::string> comicIds(const std::vector<std::shared_ptr<NSManagedObject>>& shelfItems) {
    std::vector<std::string> ids;
    for (const auto& item : shelfItems) {
      auto book = item->toOne("bookItem");
      ids.push_back(book ? book->stringForKey("comicId").value_or("?") : "-");
    }
    return ids;
  }

  std::string storePath;
  std::shared_ptr<NSPersistentStoreCoordinator> coordinator;
  std::shared_ptr<NSManagedObjectContext> context;
};
