// A merge of the account's shelf is one transaction: a process killed at any
// point of it leaves the shelf it had before or the merged one, never a mix.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <tuple>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "ShelfTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 1000;

// One shelf entry as stored: comic id, newest chapter, flag, position.
using EntryView = std::tuple<std::string, std::string, bool, int, bool>;

class ShelfSyncAtomicityTest : public ShelfTest {
 protected:
  // The shelf before the merge: online comics c0..c999 at chapter n0, and
  // one imported comic.
  void writeOldShelf() {
    BookshelfManager::resetSharedManager();
    const fs::path store = fs::path(NSStringAdditions::cachePath()) / BookshelfStoreFileName;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(store.string() + suffix);
    auto context = shelf()->mainThreadMOC();
    for (int i = 0; i < kEntries; ++i) {
      ASSERT_TRUE(shelf()->generateItemWithId("s" + std::to_string(i), 10, "c" + std::to_string(i), "cover.jpg",
                                              NSDate(1000.0), false, "Comic " + std::to_string(i), "n0", context));
    }
    ASSERT_TRUE(shelf()->generateItemWithId("", 3, "local_a.zip", "cover.jpeg", NSDate(1000.0), true, "a", "",
                                            context));
    ASSERT_TRUE(context->save().ok());
    BookshelfManager::resetSharedManager();  // the child opens the store on its own
  }

  // The account's list: c500..c1499, a newer chapter for c500..c749.
  static Json newList() {
    Json list = Json::array();
    for (int i = kEntries / 2; i < kEntries + kEntries / 2; ++i) {
      list.push_back({{"comic_id", "c" + std::to_string(i)},
                      {"id", "s" + std::to_string(i)},
                      {"new_time", 5000 - i},
                      {"new_id", i < 750 ? "n1" : "n0"},
                      {"name", "Comic " + std::to_string(i)},
                      {"author", {{"kolu_user_id", "u" + std::to_string(i % 7)}, {"kolu_nickname", "pen"}}}});
    }
    return list;
  }

  // Merges the list in a child process that is killed when it is about to
  // run its `killAt`-th writing statement (0: never). True when killed.
  bool mergeInChild(const Json& list, int killAt) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      auto manager = BookshelfManager::sharedManager();
      int writes = 0;
      manager->persistentStoreCoordinator()->setStatementObserver([&](const std::string& sql) {
        const bool writing = sql.rfind("INSERT", 0) == 0 || sql.rfind("UPDATE", 0) == 0 ||
                             sql.rfind("DELETE", 0) == 0 || sql.rfind("COMMIT", 0) == 0;
        if (writing && ++writes == killAt) ::raise(SIGKILL);
      });
      manager->updateAllBooksWithRemoteList(&list);
      ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return false;
  }

  std::vector<EntryView> storedShelf() {
    std::vector<EntryView> entries;
    auto context = shelf()->generateMOC();
    for (const auto& item : shelf()->queryAllItems(context).value_or(std::vector<BookshelfItem>{})) {
      auto book = item.bookItem();
      entries.emplace_back(book.comicId().value_or(""), book.chapterNewId().value_or(""), item.isNeedTipUpdate(),
                           item.orderIndex(), item.isLocalBook());
    }
    BookshelfManager::resetSharedManager();
    return entries;
  }
};

TEST_F(ShelfSyncAtomicityTest, AMergeKilledAtAnyPointLeavesTheOldOrTheNewShelf) {
  const Json list = newList();
  writeOldShelf();
  const auto oldShelf = storedShelf();
  ASSERT_EQ(oldShelf.size(), static_cast<std::size_t>(kEntries + 1));

  // Not killed: the merged shelf (500 kept, 500 added, 500 dropped).
  ASSERT_FALSE(mergeInChild(list, 0));
  const auto newShelf = storedShelf();
  ASSERT_EQ(newShelf.size(), static_cast<std::size_t>(kEntries + 1));
  EXPECT_EQ(std::get<0>(newShelf.front()), "local_a.zip");                    // imports first
  EXPECT_EQ(std::get<0>(newShelf[1]), "c500");                                // most recent update next
  EXPECT_EQ(newShelf[1], (EntryView{"c500", "n1", true, std::get<3>(newShelf[1]), false}));
  EXPECT_EQ(std::get<0>(newShelf.back()), "c1499");

  int killed = 0;
  for (int killAt : {1, 2, 3, 50, 400, 1200, 2500, 4000}) {
    SCOPED_TRACE(killAt);
    writeOldShelf();
    if (mergeInChild(list, killAt)) ++killed;
    const auto after = storedShelf();
    EXPECT_TRUE(after == oldShelf || after == newShelf) << after.size() << " entries";
  }
  EXPECT_GE(killed, 5);  // the merge was really interrupted, at several points
}

}  // namespace
