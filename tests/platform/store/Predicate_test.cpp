// Predicate formats: parsing (table), errors, and the same answers from SQL
// and from in-memory evaluation.

#include <algorithm>
#include <set>

#include "StoreTestSupport.h"
#include "store/NSPredicate.h"

namespace {

// One row of the parsing table: a format, the arguments for its placeholders, and the text that
// predicateFormat() must give back once the arguments are filled in.
struct FormatCase {
  const char* format;
  std::vector<PredicateArgument> arguments;
  const char* canonical;
};

// The expected texts show how parsing normalises a format: spelling variants such as =, <> and =>
// become ==, != and >=, a leading SELF. is dropped, and brackets show the grouping. AND binds
// tighter than OR, so a == 1 AND b == 2 OR c == 3 groups the first two. The table is static and is
// built once, on the first call.
const std::vector<FormatCase>& formatCases() {
  static const std::vector<FormatCase> cases = {
      {"bookItem.comicId==%@", {Json("123")}, R"(bookItem.comicId == "123")"},
      {"downloadState != %d", {4}, "downloadState != 4"},
      {"x == nil", {}, "x == nil"},
      {"x = NULL", {}, "x == nil"},
      {"flag == YES", {}, "flag == YES"},
      {"isLocalBook==%@", {false}, "isLocalBook == NO"},
      {"a == 1 AND b == 2 OR c == 3", {}, "((a == 1 AND b == 2) OR c == 3)"},
      {"a == 1 && (b == 2 || !(c == 3))", {}, "(a == 1 AND (b == 2 OR NOT c == 3))"},
      {"a == 1 and not b == nil", {}, "(a == 1 AND NOT b == nil)"},
      {"SELF.downloadState!=%d", {4}, "downloadState != 4"},
      {"comicId==%@ AND chapterId==%@", {"c", "h"}, R"((comicId == "c" AND chapterId == "h"))"},
      {"ANY chapters.downloadState != %d", {4}, "ANY chapters.downloadState != 4"},
      {"(SUBQUERY(chapterDownloadItems, $x, $x.downloadState != %d).@count != 0)", {4},
       "SUBQUERY(chapterDownloadItems, $x, $x.downloadState != 4).@count != 0"},
      {"name == 'a\\'b'", {}, R"(name == "a'b")"},
      {"n >= -2.5", {}, "n >= -2.5"},
      {"n =< 3", {}, "n <= 3"},
      {"n <> 3", {}, "n != 3"},
      {"n => 3", {}, "n >= 3"},
      {"%K == %@", {"a.b", 1}, "a.b == 1"},
      {"d == %@", {NSDate(5)}, R"(d == CAST(5, "NSDate"))"},
      {"TRUEPREDICATE", {}, "TRUEPREDICATE"},
      {"n == %ld OR n == %lld OR n == %f", {1, 2, 2.5}, "(n == 1 OR n == 2 OR n == 2.5)"},
  };
  return cases;
}

TEST(NSPredicateFormat, ParsesTheFormsTheApplicationUses) {
  for (const auto& c : formatCases()) {
    auto predicate = NSPredicate::predicateWithFormat(c.format, c.arguments);
    // Stops at the first invalid format, because the error is only there to be read when parsing
    // has failed.
    ASSERT_TRUE(predicate.isValid()) << c.format << ": " << predicate.error()->message;
    EXPECT_EQ(predicate.predicateFormat(), c.canonical) << c.format;
  }
}

// A malformed format still yields a predicate object, one that answers false to isValid(). The
// cases include too few and too many arguments, an unclosed bracket or string, a comparison of two
// keys, a %K that is given a number, and a subquery that uses a variable it did not declare.
TEST(NSPredicateFormat, MalformedFormatsGiveErrorsNotCrashes) {
  const std::vector<std::pair<const char*, std::vector<PredicateArgument>>> cases = {
      {"", {}},
      {"a ==", {}},
      {"a == %@", {}},
      {"a == 1", {1}},
      {"a == %@", {Json::array({1})}},
      {"(a == 1", {}},
      {"a == b", {}},
      {"a == 'open", {}},
      {"a # 1", {}},
      {"ALL a.b == 1", {}},
      {"SUBQUERY(a, $x, $y.b == 1).@count > 0", {}},
      {"SUBQUERY(a, $x, $x.b == 1) > 0", {}},
      {"SUBQUERY(a, $x, $x.b == 1).@count > 'two'", {}},
      {"a == %s", {}},
      {"a.b. == 1", {}},
      {"%K == 1", {5}},
      {"a == 1 AND", {}},
  };
  for (const auto& [format, arguments] : cases) {
    auto predicate = NSPredicate::predicateWithFormat(format, arguments);
    EXPECT_FALSE(predicate.isValid()) << format;
  }
}

}  // namespace

// Saves a small set of comics and chapters in which each gap matters: a chapter without a state, a
// comic without chapters and a chapter without a comic are where SQL and in-memory answers could
// differ.
class PredicateFetchTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Comics and their chapters: c1 complete, c2 mixed, c3 with a chapter
    // that never got a state, c4 without chapters; ch9 belongs to no comic.
    struct Chapter {
      const char* id;
      std::optional<int> state;
    };
    const std::vector<std::pair<const char*, std::vector<Chapter>>> comics = {
        {"c1", {{"ch1", 4}, {"ch2", 4}}}, {"c2", {{"ch3", 3}, {"ch4", 4}}}, {"c3", {{"ch5", std::nullopt}}}, {"c4", {}}};
    for (const auto& [bookId, chapters] : comics) {
      auto comic = context->insertNewObject("BookDownloadItem");
      ASSERT_TRUE(comic->setString("bookId", bookId).ok());
      // c4 gets no name, so it is the one comic that a test for a nil bookName can tell from the
      // others.
      if (std::string(bookId) != "c4") {
        ASSERT_TRUE(comic->setString("bookName", std::string("Name ") + bookId).ok());
      }
      for (const auto& chapter : chapters) {
        auto item = context->insertNewObject("ChapterDownloadItem");
        ASSERT_TRUE(item->setString("chapterId", chapter.id).ok());
        // With no state given the attribute is not touched and stays nil, which the comparisons
        // below must treat differently from any number.
        if (chapter.state) {
          ASSERT_TRUE(item->setInteger("downloadState", *chapter.state).ok());
        }
        ASSERT_TRUE(comic->addToMany("chapterDownloadItems", item).ok());
      }
    }
    auto orphan = context->insertNewObject("ChapterDownloadItem");
    ASSERT_TRUE(orphan->setString("chapterId", "ch9").ok());
    ASSERT_TRUE(orphan->setInteger("downloadState", 1).ok());
    ASSERT_TRUE(context->save().ok());
  }

  // Reduces objects to their ids, using bookId for comics and chapterId for chapters. A set is
  // used because these fetches give no sort order; an object without an id appears as "?".
  static std::set<std::string> names(const std::vector<std::shared_ptr<NSManagedObject>>& objects) {
    std::set<std::string> out;
    for (const auto& object : objects)
      out.insert(object->stringForKey(object->entity().name() == "BookDownloadItem" ? "bookId" : "chapterId").value_or("?"));
    return out;
  }
};

// Each predicate is answered four ways: by the store, by a context with unsaved changes, by
// filtering objects already fetched, and by a count. All four must agree.
TEST_F(PredicateFetchTest, SqlAndInMemoryEvaluationGiveTheSameAnswers) {
  // This object comes from the fixture's context but is also used as an argument in the second
  // one, whose objects are different instances. The match must therefore go by the row and not by
  // the pointer.
  auto c2 = fetch(context, "BookDownloadItem", NSPredicate::predicateWithFormat("bookId == 'c2'"))[0];
  struct Case {
    const char* entity;
    NSPredicate predicate;
    std::set<std::string> expected;
  };
  // Nil decides many of these rows. ch5 has no state: nil != 4 is true, while nil < 4 is false, so
  // NOT (downloadState < 4) includes ch5. Plain SQL would give NULL in each of these cases and
  // drop the row, so the generated query has to allow for it. In the same way ch9, which has no
  // comic, satisfies inBookDownloadItem.bookId != "c2".
  const std::vector<Case> cases = {
      {"BookDownloadItem", NSPredicate::predicateWithFormat("(SUBQUERY(chapterDownloadItems, $x, $x.downloadState != %d).@count != 0)", {4}), {"c2", "c3"}},
      {"BookDownloadItem", NSPredicate::predicateWithFormat("(SUBQUERY(chapterDownloadItems, $x, $x.downloadState == %d).@count != 0)", {4}), {"c1", "c2"}},
      {"BookDownloadItem", NSPredicate::predicateWithFormat("ANY chapterDownloadItems.downloadState != %d", {4}), {"c2", "c3"}},
      {"BookDownloadItem", NSPredicate::predicateWithFormat("SUBQUERY(chapterDownloadItems, $x, $x.downloadState == 4).@count == 2"), {"c1"}},
      {"BookDownloadItem", NSPredicate::predicateWithFormat("SUBQUERY(chapterDownloadItems, $x, $x.downloadState == 4).@count == 0"), {"c3", "c4"}},
      {"BookDownloadItem", NSPredicate::predicateWithFormat("NOT (SUBQUERY(chapterDownloadItems, $x, $x.downloadState < 4).@count >= 1)"), {"c1", "c3", "c4"}},
      {"BookDownloadItem", NSPredicate::predicateWithFormat("bookId == %@ OR bookId == %@", {"c1", "c4"}), {"c1", "c4"}},
      {"BookDownloadItem", NSPredicate::predicateWithFormat("NOT (bookName == nil)"), {"c1", "c2", "c3"}},
      {"BookDownloadItem", NSPredicate::predicateWithFormat("isSectionExpandedInDownloaded == NO"), {"c1", "c2", "c3", "c4"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("downloadState != %d", {4}), {"ch3", "ch5", "ch9"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("NOT (downloadState == 4)"), {"ch3", "ch5", "ch9"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("downloadState < 4"), {"ch3", "ch9"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("NOT (downloadState < 4)"), {"ch1", "ch2", "ch4", "ch5"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("NOT (downloadState < 4 OR chapterId == 'ch1')"), {"ch2", "ch4", "ch5"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("downloadState >= 3 AND downloadState <= 3"), {"ch3"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("inBookDownloadItem.bookId == %@", {"c2"}), {"ch3", "ch4"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("inBookDownloadItem.bookId != %@", {"c2"}), {"ch1", "ch2", "ch5", "ch9"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("inBookDownloadItem == %@", {c2}), {"ch3", "ch4"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("inBookDownloadItem == nil"), {"ch9"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("SELF.downloadState == %d AND inBookDownloadItem.bookId != %@", {4, "c1"}), {"ch4"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("chapterId == 'ch1' || chapterId == \"ch2\""), {"ch1", "ch2"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("%K == %@", {"chapterId", "ch5"}), {"ch5"}},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("FALSEPREDICATE"), {}},
      {"ChapterDownloadItem", NSPredicate::comparison("inBookDownloadItem.bookId", PredicateOperator::Equal, "c3"), {"ch5"}},
      {"BookDownloadItem", NSPredicate::subqueryCount("chapterDownloadItems", NSPredicate::comparison("downloadState", PredicateOperator::Equal, 3), PredicateOperator::Greater, 0), {"c2"}},
      {"BookDownloadItem", NSPredicate::anyComparison("chapterDownloadItems.chapterId", PredicateOperator::Equal, "ch5"), {"c3"}},
      {"BookDownloadItem", NSPredicate::andPredicateWithSubpredicates({NSPredicate::predicateWithValue(true), NSPredicate::notPredicateWithSubpredicate(NSPredicate::comparison("bookId", PredicateOperator::Less, "c3"))}), {"c3", "c4"}},
  };

  // A second context with unsaved, unrelated changes in both entities, so
  // its fetches evaluate in memory.
  auto dirty = newContext();
  // The fetched vector is gone after each statement, so this relies on the context itself keeping
  // the changed object and its pending change.
  for (const char* entity : {"BookDownloadItem", "ChapterDownloadItem"})
    ASSERT_TRUE(fetch(dirty, entity)[0]->setDate("createTime", NSDate(1)).ok());

  for (const auto& c : cases) {
    const std::string label = c.predicate.predicateFormat();
    // The fixture has saved everything, so this context has no pending changes and the store can
    // answer directly.
    EXPECT_EQ(names(fetch(context, c.entity, c.predicate)), c.expected) << "SQL: " << label;
    EXPECT_EQ(names(fetch(dirty, c.entity, c.predicate)), c.expected) << "memory: " << label;
    // Fetches all rows of the entity without a predicate and applies the predicate to the objects
    // afterwards.
    auto filtered = c.predicate.filter(fetch(context, c.entity));
    ASSERT_TRUE(filtered.ok()) << label;
    EXPECT_EQ(names(*filtered), c.expected) << "filter: " << label;
    NSFetchRequest request(c.entity);
    request.setPredicate(c.predicate);
    EXPECT_EQ(*context->countForFetchRequest(request), c.expected.size()) << "count: " << label;
  }
}

// Most of these formats parse without error and are wrong only for the entity they are used on, so
// the fetch has to check them against the model. Examples are a text compared with a number, an
// order comparison on a relationship, a to-many crossed without ANY, and a chapter passed where a
// comic is expected.
TEST_F(PredicateFetchTest, UnknownKeysAndMismatchedValuesAreFetchErrors) {
  const std::vector<std::pair<const char*, NSPredicate>> cases = {
      {"BookshelfItem", NSPredicate::predicateWithFormat("noSuchKey == 1")},
      {"BookshelfItem", NSPredicate::predicateWithFormat("bookItem.noSuch == 1")},
      {"BookshelfItem", NSPredicate::predicateWithFormat("orderIndex == 'text'")},
      {"BookshelfItem", NSPredicate::predicateWithFormat("bookItem == 'x'")},
      {"BookshelfItem", NSPredicate::predicateWithFormat("bookItem > nil")},
      {"BookshelfItem", NSPredicate::predicateWithFormat("bookItem.comicId.length == 1")},
      {"BookshelfItem", NSPredicate::predicateWithFormat("ANY bookItem.comicId == 1")},
      {"BookshelfItem", NSPredicate::predicateWithFormat("localBookItem.pictures.orderIndex == 1")},
      {"BookshelfItem", NSPredicate::predicateWithFormat("SUBQUERY(bookItem, $x, $x.name == nil).@count > 0")},
      {"ChapterDownloadItem", NSPredicate::predicateWithFormat("inBookDownloadItem == %@",
                                                               {fetch(context, "ChapterDownloadItem")[0]})},
      {"BookshelfItem", NSPredicate::predicateWithFormat("a ==")},
      {"NoSuchEntity", NSPredicate()},
  };
  for (const auto& [entity, predicate] : cases) {
    NSFetchRequest request(entity);
    request.setPredicate(predicate);
    EXPECT_FALSE(context->executeFetchRequest(request).ok()) << predicate.predicateFormat();
    // The count must fail in the same way, since an answer of 0 would look like a valid query
    // without matches.
    EXPECT_FALSE(context->countForFetchRequest(request).ok()) << predicate.predicateFormat();
  }
  NSFetchRequest badSort("ChapterDownloadItem");
  // Sort keys are checked against the model as well, including the part after a relationship.
  badSort.setSortDescriptors({{"inBookDownloadItem.noSuch", true}});
  EXPECT_FALSE(context->executeFetchRequest(badSort).ok());
}

TEST_F(PredicateFetchTest, SortsThroughToOneKeyPathsWithLimitAndOffset) {
  // Comic creation times: c1 30, c2 10, c3 20; chapter indexes descending within a comic.
  for (auto [bookId, time] : std::vector<std::pair<const char*, double>>{{"c1", 30}, {"c2", 10}, {"c3", 20}})
    ASSERT_TRUE(fetch(context, "BookDownloadItem", NSPredicate::predicateWithFormat("bookId == %@", {bookId}))[0]
                    ->setDate("createTime", NSDate(time)).ok());
  int index = 10;
  // The index counts down in the order of an unsorted fetch, which the expected result takes to be
  // insertion order: ch1 gets 10, ch2 9, ch3 8, ch4 7, ch5 6 and ch9 5.
  for (const auto& chapter : fetch(context, "ChapterDownloadItem")) ASSERT_TRUE(chapter->setInteger("chapterIndex", index--).ok());

  auto ordered = [&](const std::shared_ptr<NSManagedObjectContext>& in, std::size_t limit, std::size_t offset) {
    NSFetchRequest request("ChapterDownloadItem");
    // The comic's time is the first key and the chapter index breaks ties within a comic. c2 has
    // the earliest time, 10, and there ch4 with index 7 comes before ch3 with 8.
    request.setSortDescriptors({{"inBookDownloadItem.createTime", true}, {"chapterIndex", true}});
    request.setFetchLimit(limit);
    request.setFetchOffset(offset);
    std::vector<std::string> ids;
    auto chapters = in->executeFetchRequest(request);
    // The lambda returns a value, and a fatal ASSERT can only be used in a function that returns
    // void. Hence the soft check, followed by an early return.
    EXPECT_TRUE(chapters.ok());
    if (!chapters.ok()) return ids;
    for (const auto& chapter : *chapters) ids.push_back(chapter->stringForKey("chapterId").value_or("?"));
    return ids;
  };
  // Unsaved: evaluated in memory. The orphan (nil comic) sorts first.
  const std::vector<std::string> all = {"ch9", "ch4", "ch3", "ch5", "ch2", "ch1"};
  // A limit of 0 means no limit, so all six chapters are expected.
  EXPECT_EQ(ordered(context, 0, 0), all);
  // The offset is applied before the limit: ch9 is skipped, then two rows are taken.
  EXPECT_EQ(ordered(context, 2, 1), (std::vector<std::string>{"ch4", "ch3"}));
  ASSERT_TRUE(context->save().ok());
  auto fresh = newContext();
  // After the save, a context without changes of its own must give the same order, including the
  // place of the chapter without a comic.
  EXPECT_EQ(ordered(fresh, 0, 0), all);
  EXPECT_EQ(ordered(fresh, 2, 1), (std::vector<std::string>{"ch4", "ch3"}));
  EXPECT_EQ(ordered(fresh, 0, 5), std::vector<std::string>{"ch1"});
  // An offset beyond the six rows gives an empty result and not an error.
  EXPECT_TRUE(ordered(fresh, 3, 10).empty());

  NSFetchRequest limited("ChapterDownloadItem");
  limited.setFetchLimit(4);
  limited.setFetchOffset(3);
  // The count respects limit and offset: six rows less three skipped leave three, which is below
  // the limit of four.
  EXPECT_EQ(*fresh->countForFetchRequest(limited), 3u);
}
