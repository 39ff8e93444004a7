// A context's view of its own changes, identity, relationships, delete rules,
// save and rollback.

#include "StoreTestSupport.h"

using Objects = std::vector<std::shared_ptr<NSManagedObject>>;

// Rows A and B are saved first, then an insert, a change and a delete are left pending. Each fetch
// that follows has to combine stored rows with the context's own unsaved changes to come out
// right.
TEST_F(StoreTest, FetchSeesUnsavedInsertsAndChangesButNotUnsavedDeletes) {
  auto a = insertShelfItem(context, "A", 1);
  auto b = insertShelfItem(context, "B", 2);
  ASSERT_TRUE(context->save().ok());

  auto c = insertShelfItem(context, "C", 3);                    // unsaved insert
  // The change is made on the related BookItem, not on the fetched shelf item, so the key path
  // bookItem.comicId must read the pending value through the relationship.
  ASSERT_TRUE(a->toOne("bookItem")->setString("comicId", "A2").ok());  // unsaved change
  ASSERT_TRUE(context->deleteObject(b).ok());                   // unsaved delete

  // The sort is descending by orderIndex: C has 3 and the renamed A2 has 1. B, with 2, would stand
  // between them if the pending delete were ignored.
  auto all = fetch(context, "BookshelfItem", std::nullopt, {{"orderIndex", false}});
  EXPECT_EQ(comicIds(all), (std::vector<std::string>{"C", "A2"}));
  EXPECT_EQ(fetch(context, "BookshelfItem", NSPredicate::predicateWithFormat("bookItem.comicId == %@", {"A2"})).size(), 1u);
  // The saved row still holds "A" at this point, so a match here would mean that the predicate was
  // answered from the stored value alone.
  EXPECT_TRUE(fetch(context, "BookshelfItem", NSPredicate::predicateWithFormat("bookItem.comicId == %@", {"A"})).empty());
  EXPECT_TRUE(fetch(context, "BookshelfItem", NSPredicate::predicateWithFormat("bookItem.comicId == %@", {"B"})).empty());
  EXPECT_EQ(*context->countForFetchRequest(NSFetchRequest("BookshelfItem")), 2u);

  // Another context sees only what was saved.
  auto other = newContext();
  EXPECT_EQ(comicIds(fetch(other, "BookshelfItem", std::nullopt, {{"orderIndex", true}})),
            (std::vector<std::string>{"A", "B"}));

  ASSERT_TRUE(context->save().ok());
  // This second context read the old rows a moment ago and is not recreated. Its next fetch must
  // still show the new id, the added row and the missing B.
  EXPECT_EQ(comicIds(fetch(other, "BookshelfItem", std::nullopt, {{"orderIndex", true}})),
            (std::vector<std::string>{"A2", "C"}));
  EXPECT_FALSE(context->hasChanges());
  EXPECT_FALSE(c->isInserted());
}

// Comparing shared pointers compares addresses, so these checks ask for the very same object and
// not for an equal copy. Within one context a row has one object, whether it is reached by a
// fetch, by an inverse relationship or by its object id.
TEST_F(StoreTest, IdentityMapAnswersTheSameObjectForTheSameRow) {
  auto item = insertShelfItem(context, "7", 1);
  ASSERT_TRUE(context->save().ok());
  auto fetched = fetch(context, "BookshelfItem");
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0], item);
  EXPECT_EQ(item->toOne("bookItem")->toOne("bookshelfItem"), item);
  // The lookup answers a result that must be checked before it is dereferenced, since a row that
  // no longer exists is reported as an error.
  auto byId = context->existingObjectWithID(item->objectID());
  ASSERT_TRUE(byId.ok());
  EXPECT_EQ(*byId, item);
  EXPECT_EQ(item->managedObjectContext(), context);
}

// Follows one object through its states: inserted until the first save, updated once a saved
// object is changed, deleted as soon as it is marked, and invalid when that delete has been saved.
TEST_F(StoreTest, StatesAfterInsertChangeSaveAndDelete) {
  auto item = insertShelfItem(context, "1", 1);
  EXPECT_TRUE(item->isInserted());
  // A new object that already had values set counts as inserted and not also as updated.
  EXPECT_FALSE(item->isUpdated());
  ASSERT_TRUE(context->save().ok());
  EXPECT_FALSE(item->isInserted());
  ASSERT_TRUE(item->setBool("isHidden", true).ok());
  EXPECT_TRUE(item->isUpdated());
  ASSERT_TRUE(context->deleteObject(item).ok());
  EXPECT_TRUE(item->isDeleted());
  // A pending delete can still be rolled back, so the object stays valid until the save below
  // makes the delete final.
  EXPECT_TRUE(item->isValid());
  ASSERT_TRUE(context->save().ok());
  EXPECT_FALSE(item->isValid());
}

// Values are written through one context and read through a new one, so the answers cannot come
// from the objects that were set. An empty string and a zero must stay apart from a value that was
// never set.
TEST_F(StoreTest, NilIsDistinctFromEmptyAndValuesRoundTrip) {
  auto read = context->insertNewObject("BookRecentRead");
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->setString("userId", "").ok());
  ASSERT_TRUE(read->setInteger("readNum", 0).ok());
  // 100.75 has an exact binary floating-point form, so the equality check after reloading needs no
  // tolerance.
  ASSERT_TRUE(read->setDate("readDate", NSDate(100.75)).ok());
  auto scan = context->insertNewObject("ScanedItem");
  // The number is far above 2^53, where doubles in this range are 256 apart. A detour through a
  // double on the way in or out would change its last digits.
  ASSERT_TRUE(scan->setInteger("changeTime", 1767225600123456789LL).ok());
  ASSERT_TRUE(context->save().ok());

  auto fresh = newContext();
  auto records = fetch(fresh, "BookRecentRead");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->stringForKey("userId"), std::optional<std::string>(""));
  // Neither chapterId nor lastReadNum was set above, so they must come back as nil, not as "" or
  // 0.
  EXPECT_EQ(records[0]->stringForKey("chapterId"), std::nullopt);
  EXPECT_EQ(records[0]->integerForKey("readNum"), std::optional<std::int64_t>(0));
  EXPECT_EQ(records[0]->integerForKey("lastReadNum"), std::nullopt);
  EXPECT_EQ(records[0]->dateForKey("readDate"), NSDate(100.75));
  EXPECT_TRUE(records[0]->jsonValueForKey("comicId").is_null());
  // Whole nanoseconds survive as integers.
  EXPECT_EQ(fetch(fresh, "ScanedItem")[0]->integerForKey("changeTime"), 1767225600123456789LL);

  // Model defaults for new objects.
  auto shelf = context->insertNewObject("BookshelfItem");
  // The default is readable straight after the insert, before any save.
  EXPECT_EQ(shelf->boolForKey("isHidden"), false);
  EXPECT_EQ(shelf->stringForKey("bookshelfId"), std::nullopt);
}

// A bad key or a wrong kind of value is reported through the setter's result. The getters have no
// error to return and answer nullopt or a null pointer for an unknown key.
TEST_F(StoreTest, TypedSettersRefuseUnknownKeysAndWrongKinds) {
  auto book = context->insertNewObject("BookItem");
  EXPECT_FALSE(book->setString("noSuchKey", "x").ok());
  // Strings and numbers are not converted into each other: "12" is refused for a numeric
  // attribute, and 12 for the string attribute below.
  EXPECT_FALSE(book->setString("chapterCount", "12").ok());
  EXPECT_FALSE(book->setInteger("comicId", 12).ok());
  EXPECT_FALSE(book->setJsonValueForKey("name", Json::array({1})).ok());
  // comicId is an attribute, so the relationship setter refuses it even when the value is only a
  // null pointer.
  EXPECT_FALSE(book->setToOne("comicId", nullptr).ok());
  EXPECT_EQ(book->stringForKey("noSuchKey"), std::nullopt);
  EXPECT_EQ(book->toOne("noSuchKey"), nullptr);
  // Numbers convert between numeric types.
  ASSERT_TRUE(book->setJsonValueForKey("chapterCount", Json(12.0)).ok());
  EXPECT_EQ(book->integerForKey("chapterCount"), 12);
}

// Each case sets a value, saves, rolls back on failure, and then reads the row through a new
// context. At the start of each pass both small and mid hold 7, so a refused value can be told
// from the stored one.
TEST_F(StoreTest, IntegersOutsideTheirAttributeTypeFailTheSaveAndLeaveTheRowAsItWas) {
  auto model = modelFrom(Json::parse(R"({"entities": [{"name": "N", "attributes": [
      {"name": "key", "type": "string"}, {"name": "small", "type": "int16"}, {"name": "mid", "type": "int32"}]}]})"));
  // The test opens a file of its own because entity N belongs to the small model built just above.
  auto opened = NSPersistentStoreCoordinator::open(model, (home() / "ranges.sqlite").string());
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  auto numbers = NSManagedObjectContext::create(*opened);
  auto row = numbers->insertNewObject("N");
  ASSERT_TRUE(row->setString("key", "r").ok());
  ASSERT_TRUE(row->setInteger("small", 7).ok());
  ASSERT_TRUE(row->setInteger("mid", 7).ok());
  ASSERT_TRUE(numbers->save().ok());

  struct Case {
    const char* attribute;
    std::int64_t value;
    // Decides the expected save result, the expected stored value and the expected match count
    // below.
    bool fits;
  };
  // The values lie on both sides of the signed 16-bit and 32-bit limits. If they were cut down
  // silently, 70000 would become 4464 in 16 bits and 4294967297 would become 1 in 32 bits, and the
  // checks on the stored value would show it.
  const Case cases[] = {
      {"small", 70000, false},        {"small", 32767, true},        {"small", -32768, true},
      {"small", -32769, false},       {"mid", 4294967297LL, false},  {"mid", 2147483647LL, true},
      {"mid", -2147483649LL, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + " = " + std::to_string(c.value));
    // The setter takes any 64-bit integer here; the range is enforced by the save on the next
    // line.
    ASSERT_TRUE(row->setInteger(c.attribute, c.value).ok());
    auto saved = numbers->save();
    EXPECT_EQ(saved.ok(), c.fits);
    if (!c.fits) {
      // The message must name entity and attribute, for example "N.small", so that the caller can
      // tell which value was refused.
      EXPECT_NE(saved.error().message.find(std::string("N.") + c.attribute), std::string::npos) << saved.error().message;
      // Without this the refused value would stay pending and spoil later cases: small = -32769
      // would still be there when mid = 2147483647, which fits, is saved.
      numbers->rollback();
    }
    // What another context reads is the last value that fitted, found only by itself.
    auto fresh = NSManagedObjectContext::create(*opened);
    NSFetchRequest request("N");
    auto rows = fresh->executeFetchRequest(request);
    ASSERT_TRUE(rows.ok() && rows->size() == 1u);
    // The fallback -1 is no case's value and never the expected one, so a nil read cannot pass
    // unnoticed.
    const std::int64_t stored = (*rows)[0]->integerForKey(c.attribute).value_or(-1);
    EXPECT_EQ(stored, c.fits ? c.value : 7);
    NSFetchRequest wrapped("N");
    // Searching for the unshortened value must find nothing when it was refused: a query for 70000
    // may not match a row that holds 7. The fallback 99 below makes a failed count fail the check
    // as well.
    wrapped.setPredicate(NSPredicate::predicateWithFormat(std::string(c.attribute) + " == %d", {c.value}));
    EXPECT_EQ(fresh->countForFetchRequest(wrapped).valueOr(99), c.fits ? 1u : 0u);
    if (c.fits) {
      // Puts 7 back after a value that fitted, which restores the starting point for the next
      // case.
      ASSERT_TRUE(row->setInteger(c.attribute, 7).ok());
      ASSERT_TRUE(numbers->save().ok());
    }
  }
}

// Text with quotes, comment marks, backslashes, format specifiers and non-ASCII characters is
// passed as predicate arguments. Placeholders count only in the format itself, so "%@ %d" inside
// an argument is plain text.
TEST_F(StoreTest, QuotesAndSqlTextAreStoredAndFoundAsPlainText) {
  const std::vector<std::string> hostile = {
      "x'); DROP TABLE BookItem; --", "\" OR 1=1 --", "Robert'); DELETE FROM BookshelfItem;--", "%@ %d \\' \"",
      "含'引号\"的名字"};
  for (std::size_t i = 0; i < hostile.size(); ++i) insertShelfItem(context, hostile[i], static_cast<int>(i));
  ASSERT_TRUE(context->save().ok());

  auto fresh = newContext();
  for (const auto& text : hostile) {
    auto found = fetch(fresh, "BookshelfItem", NSPredicate::predicateWithFormat("bookItem.comicId == %@", {text}));
    // Exactly one match also shows that the text did not widen the query; an effective OR 1=1
    // would have matched all five rows.
    ASSERT_EQ(found.size(), 1u) << text;
    EXPECT_EQ(found[0]->toOne("bookItem")->stringForKey("comicId"), text);
  }
  EXPECT_EQ(fetch(fresh, "BookshelfItem").size(), hostile.size());
  // The same text inside a format is a literal, not SQL.
  EXPECT_TRUE(fetch(fresh, "BookItem", NSPredicate::predicateWithFormat("comicId == 'a\\' OR \\'1\\'=\\'1'")).empty());
}

// Setting one side of an inverse pair must update the other side at once, before any save.
TEST_F(StoreTest, OneToOneAndToManyKeepBothSidesInStep) {
  auto first = insertShelfItem(context, "1", 1);
  auto second = insertShelfItem(context, "2", 2);
  auto book = first->toOne("bookItem");
  // Moving the book to the second shelf item takes it from the first.
  auto oldBook = second->toOne("bookItem");
  // One call changes three other ends: first loses book, book now points to second, and oldBook,
  // which second held until now, points to nothing.
  ASSERT_TRUE(second->setToOne("bookItem", book).ok());
  EXPECT_EQ(first->toOne("bookItem"), nullptr);
  EXPECT_EQ(book->toOne("bookshelfItem"), second);
  EXPECT_EQ(oldBook->toOne("bookshelfItem"), nullptr);

  auto author = context->insertNewObject("BookAuthorItem");
  auto books = std::vector{book, oldBook};
  for (const auto& b : books) ASSERT_TRUE(author->addToMany("books", b).ok());
  // The vectors are compared element by element, so the set must list the books in the order in
  // which they were added. After the reload below only the size is checked.
  EXPECT_EQ(author->toMany("books"), books);
  EXPECT_EQ(oldBook->toOne("inAuthorItem"), author);
  ASSERT_TRUE(context->save().ok());

  auto fresh = newContext();
  auto freshAuthor = fetch(fresh, "BookAuthorItem");
  ASSERT_EQ(freshAuthor.size(), 1u);
  EXPECT_EQ(freshAuthor[0]->toMany("books").size(), 2u);
  ASSERT_TRUE(author->removeFromMany("books", book).ok());
  EXPECT_EQ(author->toMany("books"), std::vector{oldBook});
  EXPECT_EQ(book->toOne("inAuthorItem"), nullptr);

  // Objects of another context or entity are refused.
  EXPECT_FALSE(freshAuthor[0]->addToMany("books", oldBook).ok());
  // An author is no BookItem, which is what this relationship leads to, so the kind of the object
  // is checked as well as its context.
  EXPECT_FALSE(first->setToOne("bookItem", author).ok());
}

// Builds a shelf item with a book, an import record with three pages and an author who lists the
// book, then deletes only the shelf item. The first checks run before the save, so the rules must
// already take effect inside the context.
TEST_F(StoreTest, DeleteRulesCascadeAndNullify) {
  auto shelf = insertShelfItem(context, "L", 1);
  auto local = context->insertNewObject("LocalBookItem");
  ASSERT_TRUE(shelf->setToOne("localBookItem", local).ok());
  for (int i = 0; i < 3; ++i) {
    auto picture = context->insertNewObject("LocalBookPictureItem");
    ASSERT_TRUE(picture->setInteger("orderIndex", i).ok());
    ASSERT_TRUE(local->addToMany("pictures", picture).ok());
  }
  auto author = context->insertNewObject("BookAuthorItem");
  ASSERT_TRUE(author->addToMany("books", shelf->toOne("bookItem")).ok());
  ASSERT_TRUE(context->save().ok());

  // Shelf item -> book, import record -> pages cascade; the author stays and loses the book.
  ASSERT_TRUE(context->deleteObject(shelf).ok());
  EXPECT_TRUE(fetch(context, "BookItem").empty());
  // The pages are two steps away from the deleted object, by way of the LocalBookItem, so the
  // cascade has to go on from each object it deletes.
  EXPECT_TRUE(fetch(context, "LocalBookPictureItem").empty());
  EXPECT_TRUE(author->toMany("books").empty());
  ASSERT_TRUE(context->save().ok());
  // Looks again from a new context, to show that the save removed the cascaded rows from the store
  // and not just from the first context.
  auto fresh = newContext();
  for (const char* entity : {"BookshelfItem", "BookItem", "LocalBookItem", "LocalBookPictureItem"})
    EXPECT_TRUE(fetch(fresh, entity).empty()) << entity;
  EXPECT_EQ(fetch(fresh, "BookAuthorItem").size(), 1u);

  // Deleting a chapter removes it from its comic's set; the comic stays.
  auto comic = context->insertNewObject("BookDownloadItem");
  auto one = context->insertNewObject("ChapterDownloadItem");
  auto two = context->insertNewObject("ChapterDownloadItem");
  ASSERT_TRUE(comic->addToMany("chapterDownloadItems", one).ok());
  ASSERT_TRUE(comic->addToMany("chapterDownloadItems", two).ok());
  ASSERT_TRUE(context->save().ok());
  ASSERT_TRUE(context->deleteObject(one).ok());
  // The deleted chapter leaves the comic's set before anything is saved, and the delete does not
  // travel up from chapter to comic.
  EXPECT_EQ(comic->toMany("chapterDownloadItems"), std::vector{two});
  EXPECT_TRUE(comic->isValid());
}

// The deny rule is enforced by deleteObject itself, not left until the save. An empty relationship
// no longer blocks the delete.
TEST_F(StoreTest, DenyRefusesWhileTheRelationshipHoldsObjects) {
  auto model = modelFrom(Json::parse(R"({"entities": [
    {"name": "Folder", "relationships": [{"name": "files", "destination": "File", "toMany": true, "inverse": "folder", "deleteRule": "deny"}]},
    {"name": "File", "attributes": [{"name": "name", "type": "string"}],
     "relationships": [{"name": "folder", "destination": "Folder", "inverse": "files"}]}]})"));
  auto coordinator = NSPersistentStoreCoordinator::open(model, (home() / "deny.sqlite").string());
  ASSERT_TRUE(coordinator.ok());
  // This local variable hides the fixture's member of the same name, so the calls below work on
  // deny.sqlite.
  auto context = NSManagedObjectContext::create(*coordinator);
  auto folder = context->insertNewObject("Folder");
  auto file = context->insertNewObject("File");
  ASSERT_TRUE(folder->addToMany("files", file).ok());
  EXPECT_FALSE(context->deleteObject(folder).ok());
  EXPECT_FALSE(folder->isDeleted());
  // A pending delete of the file is enough to empty the folder's set; no save is needed before the
  // folder can go.
  ASSERT_TRUE(context->deleteObject(file).ok());
  EXPECT_TRUE(context->deleteObject(folder).ok());
}

// Leaves an insert, a change and a cascading delete pending at once, then expects a single
// rollback to undo all three.
TEST_F(StoreTest, RollbackRestoresSavedStateAndDropsInserts) {
  auto kept = insertShelfItem(context, "K", 5);
  ASSERT_TRUE(context->save().ok());
  auto book = kept->toOne("bookItem");

  auto added = insertShelfItem(context, "N", 6);
  ASSERT_TRUE(kept->setInteger("orderIndex", 9).ok());
  ASSERT_TRUE(context->deleteObject(kept).ok());  // cascades to the book
  context->rollback();

  EXPECT_FALSE(context->hasChanges());
  // The added object was never saved, so there is no state to return to. The caller's pointer
  // remains usable, but it reads as nil and refuses changes.
  EXPECT_FALSE(added->isValid());
  EXPECT_EQ(added->stringForKey("bookshelfId"), std::nullopt);
  EXPECT_FALSE(added->setInteger("orderIndex", 1).ok());
  EXPECT_FALSE(kept->isDeleted());
  EXPECT_EQ(kept->integerForKey("orderIndex"), 5);
  // The rollback must join both ends of the relationship again, and with the same book object that
  // the caller already holds.
  EXPECT_EQ(kept->toOne("bookItem"), book);
  EXPECT_EQ(book->toOne("bookshelfItem"), kept);
  EXPECT_EQ(comicIds(fetch(context, "BookshelfItem")), std::vector<std::string>{"K"});
}

// The delete happens in a second context, and this one is not told about it. No fetch comes
// between that save and isValid(), so the answer cannot depend on a refresh by the caller.
TEST_F(StoreTest, ObjectDeletedInAnotherContextAnswersNoLongerValid) {
  auto item = insertShelfItem(context, "X", 1);
  ASSERT_TRUE(context->save().ok());
  auto book = item->toOne("bookItem");

  auto background = newContext();
  auto theirs = fetch(background, "BookshelfItem");
  ASSERT_EQ(theirs.size(), 1u);
  ASSERT_TRUE(background->deleteObject(theirs[0]).ok());
  ASSERT_TRUE(background->save().ok());

  EXPECT_FALSE(item->isValid());
  // The book was never deleted by name; it went with its shelf item through the cascade in the
  // other context.
  EXPECT_FALSE(book->isValid());
  // Accessors answer nothing, setters refuse, nothing crashes.
  EXPECT_EQ(item->integerForKey("orderIndex"), std::nullopt);
  EXPECT_EQ(item->toOne("bookItem"), nullptr);
  EXPECT_FALSE(item->setInteger("orderIndex", 3).ok());
  EXPECT_FALSE(context->existingObjectWithID(item->objectID()).ok());
  EXPECT_TRUE(fetch(context, "BookshelfItem").empty());
}

// Unlike the test above, nothing asks whether the object is still valid before it is changed, so
// the change is accepted and only the save meets the missing row.
TEST_F(StoreTest, ChangesToARowDeletedElsewhereAreDroppedAndDoNotBlockLaterSaves) {
  auto item = insertShelfItem(context, "X", 1);
  ASSERT_TRUE(context->save().ok());
  auto background = newContext();
  ASSERT_TRUE(background->deleteObject(fetch(background, "BookshelfItem")[0]).ok());
  ASSERT_TRUE(background->save().ok());

  ASSERT_TRUE(item->setInteger("orderIndex", 2).ok());  // not known to be gone yet
  insertShelfItem(context, "Y", 3);
  // The save must succeed although X has no row left: the change to X is dropped, while Y in the
  // same save is written.
  ASSERT_TRUE(context->save().ok());
  EXPECT_FALSE(item->isValid());
  // Read through a new context, which shows that the save did not bring X back as a row.
  EXPECT_EQ(comicIds(fetch(newContext(), "BookshelfItem")), std::vector<std::string>{"Y"});
}

TEST_F(StoreTest, AnotherContextsSavedChangesShowAtTheNextFetch) {
  auto item = insertShelfItem(context, "R", 1);
  ASSERT_TRUE(context->save().ok());
  auto background = newContext();
  auto theirs = fetch(background, "BookshelfItem")[0];
  ASSERT_TRUE(theirs->setInteger("orderIndex", 40).ok());
  ASSERT_TRUE(background->save().ok());

  EXPECT_EQ(item->integerForKey("orderIndex"), 1);  // not merged
  // The result is discarded because the fetch is made for its side effect: it refreshes the object
  // already held, which has no unsaved changes of its own.
  fetch(context, "BookshelfItem");
  EXPECT_EQ(item->integerForKey("orderIndex"), 40);
}
