// Fetches through to-one key paths on a large table issue a bounded number
// of SQLite statements, whether the store answers them (a join) or the
// context evaluates them over its unsaved changes (one load per hop).

#include <string>

#include "StoreTestSupport.h"
#include "store/NSPredicate.h"

namespace {

constexpr int kRows = 3000;

class KeyPathQueriesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    for (int i = 0; i < kRows; ++i) insertShelfItem(context, std::to_string(i), i);
    ASSERT_TRUE(context->save().ok());
    coordinator->setStatementObserver([this](const std::string&) { ++statements; });
  }
  void TearDown() override {
    coordinator->setStatementObserver({});
    StoreTest::TearDown();
  }

  // Runs `fetch` and answers how many statements it ran.
  template <typename F>
  int statementsOf(F&& fetch) {
    statements = 0;
    fetch();
    return statements;
  }

  int statements = 0;
};

TEST_F(KeyPathQueriesTest, KeyPathPredicatesAndSortsRunABoundedNumberOfStatements) {
  struct Case {
    const char* name;
    bool unsavedChanges;  // the context has unsaved changes in the entities read
    std::optional<NSPredicate> predicate;
    std::vector<NSSortDescriptor> sorts;
    std::size_t expectedRows;
  };
  const std::vector<Case> cases = {
      {"saved: by comic id", false, NSPredicate::predicateWithFormat("bookItem.comicId == %@", {"1234"}), {}, 1},
      {"unsaved: by comic id", true, NSPredicate::predicateWithFormat("bookItem.comicId == %@", {"1234"}), {}, 1},
      {"unsaved: ordered by name", true, std::nullopt, {NSSortDescriptor("bookItem.name", true)}, kRows + 1},
      {"unsaved: range and order", true,
       NSPredicate::predicateWithFormat("orderIndex >= %d AND bookItem.name != nil", {2990}),
       {NSSortDescriptor("bookItem.name", false)}, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fresh = newContext();
    if (c.unsavedChanges) insertShelfItem(fresh, "new", kRows);
    std::vector<std::shared_ptr<NSManagedObject>> rows;
    const int count = statementsOf([&] { rows = fetch(fresh, "BookshelfItem", c.predicate, c.sorts); });
    EXPECT_EQ(rows.size(), c.expectedRows);
    // One statement for the rows and one per hop to load what the key paths
    // reach; never one per row.
    EXPECT_LE(count, 3);
  }
}

TEST_F(KeyPathQueriesTest, InMemoryEvaluationSeesUnsavedChangesOfTheRelatedObjects) {
  auto fresh = newContext();
  auto before = fetch(fresh, "BookshelfItem", NSPredicate::predicateWithFormat("bookItem.comicId == %@", {"7"}));
  ASSERT_EQ(before.size(), 1u);
  // The book keeps an unsaved new id, and a new entry takes the old one.
  ASSERT_TRUE(before[0]->toOne("bookItem")->setString("comicId", "7-renamed").ok());
  insertShelfItem(fresh, "7", kRows);
  before.clear();

  const auto byOld = fetch(fresh, "BookshelfItem", NSPredicate::predicateWithFormat("bookItem.comicId == %@", {"7"}));
  ASSERT_EQ(byOld.size(), 1u);
  EXPECT_EQ(byOld[0]->integerForKey("orderIndex"), kRows);
  const auto byNew =
      fetch(fresh, "BookshelfItem", NSPredicate::predicateWithFormat("bookItem.comicId == %@", {"7-renamed"}));
  ASSERT_EQ(byNew.size(), 1u);
  EXPECT_EQ(byNew[0]->integerForKey("orderIndex"), 7);
  // A row deleted in the context is gone from the answer, its book too.
  ASSERT_TRUE(fresh->deleteObject(byNew[0]).ok());
  EXPECT_TRUE(
      fetch(fresh, "BookshelfItem", NSPredicate::predicateWithFormat("bookItem.comicId == %@", {"7-renamed"}))
          .empty());
}

}  // namespace
