// The shelf store: creation of entries from replies, order numbers, search,
// swap, deletions, hidden flags and the new-chapter flags.

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>

#include "ShelfTestSupport.h"
#include "library/shelf/LocalBookManager.h"

namespace {

// Drives the shelf manager without a service: entries are made from hand-built replies, or through
// the local book manager for imports, and are then read back by comic id, by search or in shelf
// order. New entries take the next order number and the shelf lists the highest number first, so
// the expected id lists run from the newest entry to the oldest. Changes made on managed objects
// need a save before another context or a recreated manager can see them, and several tests depend
// on exactly that step.
Json comicReply(const std::string& comicId, const std::string& name, Json author = nullptr) {
  // The ids derive from the comic id, so comic 1001 has shelf id r1001 and newest chapter n1001. A
  // null author leaves the key out altogether, which is a different reply from one that carries an
  // explicit null.
  Json comic{{"id", "r" + comicId},     {"comic_id", comicId}, {"name", name},         {"cover", "http://img/c.jpg"},
             {"chapter_num", 12},        {"create_time", 1000}, {"new_id", "n" + comicId}};
  if (!author.is_null()) comic["author"] = std::move(author);
  return comic;
}

Json author(const std::string& id, const std::string& nickname) {
  // The pen name is the nickname wrapped in tags, so an expected name of "Abby" rules out one
  // stored with its markup.
  return Json{{"kolu_user_id", id}, {"pen_name", "<b>" + nickname + "</b>"}, {"kolu_nickname", nickname},
              {"cover", "a.jpg"},   {"description", "d"},                      {"gender", "f"}, {"dravo_url", "u"}};
}

class ShelfStoreTest : public ShelfTest {
 protected:
  // Imports a book through the main context and saves it, since the generating call is given a
  // context and the save is made here. The entry's comic id becomes "local_" plus the relative
  // path, for example local_Tale.zip.
  void addLocal(const std::string& relativePath) {
    auto context = shelf()->mainThreadMOC();
    auto record = LocalBookManager::sharedManager().queryAndGenerateLocalBookWithOriginPath(
        relativePath, "cover.jpeg", "GUID-" + relativePath + "/", 3, context, nullptr);
    ASSERT_TRUE(record);
    ASSERT_TRUE(context->save().ok());
  }
};

TEST_F(ShelfStoreTest, ReplyObjectBecomesAnEntryWithPlainNameBigCoverAndAuthor) {
  NotificationLog log({BookshelfChangedNotification});
  // The name carries both tags and an entity: the tags must go while their text stays, and &amp;
  // must become a plain ampersand. The cover c.jpg turns into c_b.jpg, with the suffix placed
  // before the extension.
  auto item = shelf()->generateItemWithJsonObj(comicReply("1001", "星河<i>旅人</i> &amp; 猫", author("77", "Abby")));
  ASSERT_TRUE(item);
  EXPECT_EQ(log.count(BookshelfChangedNotification), 1);
  auto book = item.bookItem();
  EXPECT_EQ(book.comicId(), "1001");
  EXPECT_EQ(book.name(), "星河旅人 & 猫");
  EXPECT_EQ(book.coverUrl(), "http://img/c_b.jpg");
  EXPECT_EQ(book.chapterCount(), 12);
  EXPECT_EQ(book.chapterNewId(), "n1001");
  EXPECT_DOUBLE_EQ(book.createTime()->timeIntervalSince1970(), 1000.0);
  EXPECT_EQ(item.bookshelfId(), "r1001");
  EXPECT_FALSE(item.isLocalBook());
  EXPECT_EQ(item.orderIndex(), 1);
  ASSERT_TRUE(book.inAuthorItem());
  EXPECT_EQ(book.inAuthorItem().koluUserId(), "77");
  EXPECT_EQ(book.inAuthorItem().name(), "Abby");

  // Saved: a fresh context sees it.
  auto fresh = shelf()->generateMOC();
  // A second context does not share the first one's unsaved objects, so finding the comic here
  // shows that creation saved it without a call from the test.
  EXPECT_TRUE(shelf()->queryItemByComicId("1001", fresh));
}

TEST_F(ShelfStoreTest, NewEntriesFollowTheLargestOrderIndex) {
  auto first = shelf()->generateItemWithJsonObj(comicReply("1", "a"));
  EXPECT_EQ(first.orderIndex(), 1);
  // The jump to 40 separates two possible rules: the next number is the largest plus one, 41, and
  // not the number of entries plus one, which would be 2.
  first.setOrderIndex(40);
  ASSERT_TRUE(shelf()->mainThreadMOC()->save().ok());
  EXPECT_EQ(shelf()->generateItemWithJsonObj(comicReply("2", "b")).orderIndex(), 41);
  EXPECT_EQ(comicIds(), (std::vector<std::string>{"2", "1"}));
}

TEST_F(ShelfStoreTest, RepliesWithoutAnAuthorObjectShareTheNilAuthor) {
  struct Case {
    const char* comicId;
    Json author;
  };
  // An empty array, a null, a string and an array holding a number: none of them is an object, so
  // none can name an author.
  const Case cases[] = {{"1", Json::array()}, {"2", nullptr}, {"3", Json("text")}, {"4", Json::array({5})}};
  for (const auto& c : cases) {
    Json reply = comicReply(c.comicId, "x");
    reply["author"] = c.author;
    // The entry still gets an author object, one without a user id, so callers can follow the link
    // without a null check.
    auto item = shelf()->generateItemWithJsonObj(reply);
    ASSERT_TRUE(item.bookItem().inAuthorItem()) << c.comicId;
    EXPECT_FALSE(item.bookItem().inAuthorItem().koluUserId().has_value()) << c.comicId;
  }
  auto nilAuthor = shelf()->queryAuthorByKoluUserId(std::nullopt);
  ASSERT_TRUE(nilAuthor);
  // All four books hang on one author, so the missing id works as a key that is looked up again
  // and not as a reason to create another author each time.
  EXPECT_EQ(nilAuthor.books().size(), 4u);
}

TEST_F(ShelfStoreTest, KnownComicOnlyGainsTheAuthorLinkAndPostsNothing) {
  shelf()->generateItemWithJsonObj(comicReply("1", "old name"));
  // This entry puts author 55 in the store beforehand, so the repeated reply for comic 1 can be
  // linked to an author that exists already.
  shelf()->generateItemWithJsonObj(comicReply("9", "other", author("55", "Zed")));
  NotificationLog log({BookshelfChangedNotification});
  // Comic 1 began without an author. The second reply fills that link but leaves the name alone,
  // and the shelf stays at two entries.
  auto again = shelf()->generateItemWithJsonObj(comicReply("1", "new name", author("55", "Zed")));
  EXPECT_EQ(log.count(BookshelfChangedNotification), 0);
  EXPECT_EQ(again.bookItem().name(), "old name");
  EXPECT_EQ(again.bookItem().inAuthorItem().koluUserId(), "55");
  EXPECT_EQ(comicIds().size(), 2u);
}

TEST_F(ShelfStoreTest, SearchMatchesNamesNicknamesPinyinAndInitials) {
  // The entries get order numbers 1, 2 and 3, which is why a search with two hits lists 2 before
  // 1.
  shelf()->generateItemWithJsonObj(comicReply("1", "阿布漫游", author("1", "周墨")));
  shelf()->generateItemWithJsonObj(comicReply("2", "星河旅人", author("2", "Abby")));
  shelf()->generateItemWithJsonObj(comicReply("3", "茶馆物语", author("3", "林晓")));

  struct Case {
    const char* text;
    std::vector<std::string> expected;  // shelf order: 3, 2, 1
  };
  const Case cases[] = {
      {"ab", {"2", "1"}},          // initials AB of 阿布漫游; nickname Abby
      {"AB", {"2", "1"}},          // case ignored
      {"xinghe", {"2"}},           // whole pinyin of the name
      {"LX", {"3"}},               // initials of the nickname
      {"zhoumo", {"1"}},           // whole pinyin of the nickname
      {"旅人", {"2"}},             // plain text
      {"", {}},                    // an empty text matches nothing
      {"qqq", {}},
  };
  for (const auto& c : cases) {
    auto found = shelf()->queryItemsByComicNameOrAuthorName(c.text);
    ASSERT_TRUE(found) << c.text;
    std::vector<std::string> ids;
    for (const auto& item : *found) ids.push_back(*item.bookItem().comicId());
    EXPECT_EQ(ids, c.expected) << "search text: " << c.text;
  }
}

TEST_F(ShelfStoreTest, LargeShelfFindsPolyphonesByPinyinAndInitials) {
  // 5,000 entries; the polyphone 地 is filed under DI, so 地狱 reads DIYU.
  auto context = shelf()->mainThreadMOC();
  const char* words[] = {"星河", "茶馆", "机关", "少年", "物语", "旅人", "风暴", "古城", "铜鸟", "港口"};
  for (int i = 0; i < 5000; ++i) {
    // The two digits at the end of i pick the words, so names repeat every 100 entries; entry 4321
    // would otherwise be 茶馆机关. None of the ten words has a d in its pinyin, so each of the
    // searches for diyu, DY and the like can match this one entry only.
    const std::string name = i == 4321 ? "地狱少年" : std::string(words[i % 10]) + words[(i / 10) % 10];
    ASSERT_TRUE(shelf()->generateItemWithId("r", 1, std::to_string(i), "c", NSDate(1.0), false, name, "", context));
  }
  // One save covers all 5,000 entries, since they were created in a context passed in by the
  // caller.
  ASSERT_TRUE(context->save().ok());

  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"diyu", {"4321"}}, {"DY", {"4321"}}, {"dysn", {"4321"}}, {"diyushaonian", {"4321"}}, {"地狱", {"4321"}},
  };
  for (const auto& c : cases) {
    auto found = shelf()->queryItemsByComicNameOrAuthorName(c.text);
    ASSERT_TRUE(found) << c.text;
    std::vector<std::string> ids;
    for (const auto& item : *found) ids.push_back(*item.bookItem().comicId());
    EXPECT_EQ(ids, c.expected) << "search text: " << c.text;
  }
  EXPECT_EQ(shelf()->queryItemsByComicNameOrAuthorName("xhcg")->size(), 50u);  // 星河 + 茶馆 at i % 100 == 10
}

TEST_F(ShelfStoreTest, SearchFollowsARenamedComic) {
  // The four names used here start with characters that have more than one reading, such as 长
  // (chang or zhang) and 了 (liao or le), so a wrong choice of reading fails the test as well.
  auto item = shelf()->generateItemWithJsonObj(comicReply("1", "长城", author("1", "还珠")));
  // Searching before the rename matters: anything the search keeps from these first queries is out
  // of date afterwards and must not be used again.
  EXPECT_EQ(shelf()->queryItemsByComicNameOrAuthorName("changcheng")->size(), 1u);
  EXPECT_EQ(shelf()->queryItemsByComicNameOrAuthorName("huanzhu")->size(), 1u);
  item.bookItem().setName("了然");
  item.bookItem().inAuthorItem().setKoluNickName("佛系");
  ASSERT_TRUE(shelf()->mainThreadMOC()->save().ok());
  // The old pinyin, the old initials and the old nickname must all stop matching, or the entry
  // would be found under a name it no longer shows.
  for (const char* gone : {"changcheng", "cc", "huanzhu"}) {
    EXPECT_TRUE(shelf()->queryItemsByComicNameOrAuthorName(gone)->empty()) << gone;
  }
  for (const char* now : {"liaoran", "lr", "foxi", "FX"}) {
    EXPECT_EQ(shelf()->queryItemsByComicNameOrAuthorName(now)->size(), 1u) << now;
  }
}

TEST_F(ShelfStoreTest, SearchFollowsRenamesAdditionsAndDeletionsFromAnyContext) {
  // The entries stay alive in the main context throughout, as a shelf screen
  // keeps them, while other contexts change their rows.
  auto first = shelf()->generateItemWithJsonObj(comicReply("1", "星河旅人", author("1", "周墨")));
  [[maybe_unused]] auto second = shelf()->generateItemWithJsonObj(comicReply("2", "茶馆物语", author("2", "林晓")));
  auto search = [&](const char* text) {
    std::vector<std::string> ids;
    auto found = shelf()->queryItemsByComicNameOrAuthorName(text);
    EXPECT_TRUE(found) << text;
    // A failed query is reported above and then treated as an empty result, so the remaining steps
    // still run.
    for (const auto& item : found.value_or(std::vector<BookshelfItem>{})) {
      ids.push_back(item.bookItem().comicId().value_or(""));
    }
    return ids;
  };
  auto inOtherContext = [&](const std::function<void(const std::shared_ptr<NSManagedObjectContext>&)>& change) {
    // The change is made in a new context and saved there; only the save brings it to the store,
    // where the main context's search can notice it.
    auto context = shelf()->generateMOC();
    change(context);
    ASSERT_TRUE(context->save().ok());
  };
  ASSERT_EQ(search("xh"), std::vector<std::string>{"1"});

  struct Step {
    const char* change;
    std::function<void()> apply;
    // Each step pairs a text that must stop matching with one that must start, so both a stale hit
    // and a missed update are caught.
    std::vector<std::pair<const char*, std::vector<std::string>>> searches;  // text, comic ids in shelf order
  };
  // The steps build on one another and cannot be reordered. Comic 2 becomes 星河港口 in the second
  // step, so xinghe finds 3 and 2 once comic 3 is added, and only 3 after comic 2 is deleted. The
  // last two steps show that the main context's unsaved name counts in a search: 了然 is found
  // before any save, and the rollback brings 地狱星河 back.
  const Step steps[] = {
      {"rename saved in the main context",
       [&] {
         first.bookItem().setName("风暴古城");
         ASSERT_TRUE(shelf()->mainThreadMOC()->save().ok());
       },
       {{"xh", {}}, {"fbgc", {"1"}}, {"星河", {}}}},
      {"rename saved in another context",
       [&] { inOtherContext([&](const auto& c) { shelf()->queryItemByComicId("2", c).bookItem().setName("星河港口"); }); },
       {{"xh", {"2"}}, {"cgwy", {}}, {"xinghegangkou", {"2"}}}},
      {"nickname changed in another context",
       [&] {
         inOtherContext([&](const auto& c) {
           shelf()->queryItemByComicId("1", c).bookItem().inAuthorItem().setKoluNickName("Abby");
         });
       },
       {{"zm", {}}, {"abby", {"1"}}}},
      {"addition saved in another context",
       [&] {
         inOtherContext([&](const auto& c) {
           ASSERT_TRUE(shelf()->generateItemWithId("r3", 1, "3", "c", NSDate(1.0), false, "地狱星河", "", c));
         });
       },
       {{"xinghe", {"3", "2"}}, {"dyxh", {"3"}}}},
      {"deletion in another context", [&] { shelf()->deleteItemByComicId("2", shelf()->generateMOC()); },
       {{"xinghe", {"3"}}, {"xhgk", {}}}},
      {"deletion in the main context", [&] { shelf()->deleteItemByComicId("1"); }, {{"abby", {}}, {"fb", {}}}},
      {"unsaved rename in the main context", [&] { shelf()->queryItemByComicId("3").bookItem().setName("了然"); },
       {{"liaoran", {"3"}}, {"diyu", {}}}},
      {"rollback of the rename", [&] { shelf()->mainThreadMOC()->rollback(); }, {{"liaoran", {}}, {"diyu", {"3"}}}},
  };
  for (const auto& step : steps) {
    step.apply();
    for (const auto& [text, expected] : step.searches) {
      EXPECT_EQ(search(text), expected) << "after " << step.change << ", search text: " << text;
    }
  }

  // Another thread searches through a context of its own: the same entries.
  auto keysOf = [](const std::optional<std::vector<BookshelfItem>>& items) {
    std::vector<NSManagedObjectID> keys;
    for (const auto& item : items.value_or(std::vector<BookshelfItem>{})) keys.push_back(item.objectID());
    return keys;
  };
  // Only comic 3, 地狱星河, is left by now, so dy has exactly one hit.
  auto onMain = keysOf(shelf()->queryItemsByComicNameOrAuthorName("dy"));
  ASSERT_EQ(onMain.size(), 1u);
  std::optional<std::vector<BookshelfItem>> elsewhere;
  // The thread is joined at once, so the result is complete before it is read and the two searches
  // never overlap.
  std::thread([&] { elsewhere = shelf()->queryItemsByComicNameOrAuthorName("dy"); }).join();
  EXPECT_EQ(keysOf(elsewhere), onMain);
  // The main thread searches once more, to show that the search on the other thread left its own
  // results intact.
  EXPECT_EQ(keysOf(shelf()->queryItemsByComicNameOrAuthorName("dy")), onMain);
}

TEST_F(ShelfStoreTest, TwoThreadsCreatingTheManagerShareOneManagerAndOneMainContext) {
  // A race may not show in a single attempt, so it is repeated, each round from a manager that has
  // been dropped.
  for (int round = 0; round < 20; ++round) {
    BookshelfManager::resetSharedManager();
    // Both threads wait here until the other has arrived, so that they ask for the manager at
    // nearly the same moment.
    std::latch start(2);
    // Each thread writes only the slot of its own index and the slots are read after both joins,
    // so the arrays need no lock.
    std::shared_ptr<BookshelfManager> managers[2];
    std::shared_ptr<NSManagedObjectContext> contexts[2];
    auto create = [&](int i) {
      start.arrive_and_wait();
      managers[i] = BookshelfManager::sharedManager();
      contexts[i] = managers[i]->mainThreadMOC();
    };
    std::thread first(create, 0);
    std::thread second(create, 1);
    first.join();
    second.join();
    ASSERT_TRUE(managers[0] && contexts[0]) << "round " << round;
    EXPECT_EQ(managers[0], managers[1]) << "round " << round;
    EXPECT_EQ(contexts[0], contexts[1]) << "round " << round;
    // The main context is the same one when asked for from the test's own thread, so it does not
    // depend on which thread created it.
    EXPECT_EQ(contexts[0], shelf()->mainThreadMOC()) << "round " << round;
  }
}

TEST_F(ShelfStoreTest, SwapExchangesOrderAndSaves) {
  auto a = shelf()->generateItemWithJsonObj(comicReply("a", "a"));
  auto b = shelf()->generateItemWithJsonObj(comicReply("b", "b"));
  shelf()->swapItem(a, b);
  EXPECT_EQ(a.orderIndex(), 2);
  EXPECT_EQ(b.orderIndex(), 1);
  // No unsaved change is left although the test never saves: the swap does it.
  EXPECT_FALSE(shelf()->mainThreadMOC()->hasChanges());
  BookshelfItem empty;
  shelf()->swapItem(a, empty);  // nothing happens
  EXPECT_EQ(a.orderIndex(), 2);
}

TEST_F(ShelfStoreTest, DeleteAllRemovesOnlineEntriesAndKeepsImports) {
  shelf()->generateItemWithJsonObj(comicReply("1", "a"));
  addLocal("Tale.zip");
  // An import now sits between two online entries, so the deletion has to pick by kind and not by
  // position.
  shelf()->generateItemWithJsonObj(comicReply("2", "b"));
  NotificationLog log({BookshelfChangedNotification});
  shelf()->deleteAllItemsAndNotifyChanged(false);
  EXPECT_EQ(log.count(BookshelfChangedNotification), 0);
  EXPECT_EQ(comicIds(), (std::vector<std::string>{"local_Tale.zip"}));
  // The notification is posted on request even when, as here, no online entry is left to delete.
  shelf()->deleteAllItemsAndNotifyChanged(true);
  EXPECT_EQ(log.count(BookshelfChangedNotification), 1);
}

TEST_F(ShelfStoreTest, HiddenFlagsDoNotSurviveARestart) {
  auto item = shelf()->generateItemWithJsonObj(comicReply("1", "a"));
  item.setIsHidden(true);
  // The flag is saved first on purpose: an unsaved one would be lost with its context and the
  // check after the reset would prove nothing.
  ASSERT_TRUE(shelf()->mainThreadMOC()->save().ok());
  BookshelfManager::resetSharedManager();
  EXPECT_FALSE(shelf()->queryItemByComicId("1").isHidden());
}

TEST_F(ShelfStoreTest, NewChapterFlagsDriveTheBadge) {
  shelf()->generateItemWithJsonObj(comicReply("1", "a"));
  shelf()->generateItemWithJsonObj(comicReply("2", "b"));
  shelf()->generateItemWithJsonObj(comicReply("3", "c"));

  shelf()->updateNewChapterId("n9", "1");
  // An unknown comic id must neither create an entry nor raise the badge, which is 1 below and not
  // 2.
  shelf()->updateNewChapterId("n9", "missing");  // nothing
  EXPECT_EQ(shelf()->queryItemByComicId("1").bookItem().chapterNewId(), "n9");
  shelf()->notifyUpdateCountOnAppIcon();
  EXPECT_EQ(badge->counts.back(), 1);

  // Comic 1 keeps its new chapter but is now marked as prompted. With comic 2 flagged afterwards
  // the badge stays at 1, counting comic 2 alone.
  shelf()->checkAndMarkChapterUpdatePrompted();  // announced: no longer counted
  shelf()->updateNewChapterId("n9", "2");
  shelf()->notifyUpdateCountOnAppIcon();
  EXPECT_EQ(badge->counts.back(), 1);
  EXPECT_TRUE(shelf()->queryItemByComicId("1").isPromptedUpdate());

  NotificationLog log({BookshelfChangedNotification});
  // Clearing the flag refreshes the badge by itself; no separate call to update the count is made
  // here.
  shelf()->deleteNewChapterUpdateIconByComicId("2");
  EXPECT_EQ(badge->counts.back(), 0);
  EXPECT_EQ(log.count(BookshelfChangedNotification), 1);
  shelf()->deleteNewChapterUpdateIconByComicId("3");  // was not flagged: no notification
  EXPECT_EQ(log.count(BookshelfChangedNotification), 1);
}

TEST_F(ShelfStoreTest, SortByUpdateStateMovesFlaggedEntriesToTheTop) {
  // False means that nothing was moved: first because the shelf is empty, then because no entry is
  // flagged.
  EXPECT_FALSE(shelf()->sortBooksByUpdateState());
  shelf()->generateItemWithJsonObj(comicReply("1", "a"));
  shelf()->generateItemWithJsonObj(comicReply("2", "b"));
  shelf()->generateItemWithJsonObj(comicReply("3", "c"));
  EXPECT_FALSE(shelf()->sortBooksByUpdateState());
  shelf()->updateNewChapterId("x", "1");
  EXPECT_TRUE(shelf()->sortBooksByUpdateState());
  EXPECT_EQ(comicIds(), (std::vector<std::string>{"1", "3", "2"}));
  // The flagged entry takes the largest number plus one, 3 + 1 = 4, while the others keep 3 and 2.
  // That gives the order 1, 3, 2 without renumbering the rest.
  EXPECT_EQ(orderOf("1"), 4);
}

TEST_F(ShelfStoreTest, MergeSwapsTwoLocalComicsAndEmptyListKeepsOnlyLocals) {
  addLocal("A.zip");
  addLocal("B.zip");
  Json list = Json::array({comicReply("1", "a")});
  // The helper's reply has no update time, so it is added here for the merge.
  list[0]["new_time"] = 5;
  shelf()->updateAllBooksWithRemoteList(&list);
  const auto before = comicIds();
  ASSERT_EQ(before.size(), 3u);
  shelf()->updateAllBooksWithRemoteList(&list);
  const auto after = comicIds();
  // The same list merged again flips the two imports. The check is relative to the order the first
  // merge left, so it does not depend on which import was on top.
  EXPECT_EQ(after[0], before[1]);
  EXPECT_EQ(after[1], before[0]);
  EXPECT_EQ(after[2], "1");

  const Json empty = Json::array();
  shelf()->updateAllBooksWithRemoteList(&empty);
  EXPECT_EQ(comicIds().size(), 2u);
  // The online entry has gone already, so what this pins is that a null list leaves the imports
  // alone.
  shelf()->updateAllBooksWithRemoteList(nullptr);
  EXPECT_EQ(comicIds().size(), 2u);
}

}  // namespace
