// Download records in the shelf store: find-or-create, state changes with
// their notifications, deletion with the folder, and the queries.

#include <filesystem>

#include "DownloadTestSupport.h"

namespace fs = std::filesystem;

namespace {

class DownloadRecordsTest : public DownloadTest {
 protected:
  // Goes through the find-or-create call, so asking twice for the same comic yields the stored
  // record and not a second one. The tests rely on this to obtain the owner again.
  BookDownloadItem book(const std::string& comicId = "1001") {
    return DownloadRecords::queryAndGenerateBookItemWithBookshelfItem(shelfItem(comicId));
  }
  ChapterDownloadItem chapter(const BookDownloadItem& owner, const std::string& id, int index, int state) {
    return DownloadRecords::queryAndGenerateChapterItemWithBookItem(owner, index, id, "第" + id + "话",
                                                                    "http://x/" + id + ".json", state);
  }
};

TEST_F(DownloadRecordsTest, ComicRecordCopiesTheShelfEntryOnceAndReopensItsSections) {
  auto first = book();
  ASSERT_TRUE(first);
  EXPECT_EQ(first.bookId(), "1001");
  EXPECT_EQ(first.bookName(), "星河旅人");
  EXPECT_EQ(first.authorKoluId(), "77");
  EXPECT_TRUE(first.createTime().has_value());
  // Both flags are switched off and saved first, so the later checks prove that the second lookup
  // turns them on again and does not merely see a default.
  first.setIsSectionExpandedInDownloaded(false);
  first.setIsSectionExpandedInDownloading(false);
  ASSERT_TRUE(DownloadRecords::context()->save().ok());

  auto again = book();
  // Equality with the first record and a total of one book together show that the second call
  // found the record and did not add a twin.
  EXPECT_EQ(again, first);
  EXPECT_TRUE(again.isSectionExpandedInDownloaded());
  EXPECT_TRUE(again.isSectionExpandedInDownloading());
  EXPECT_EQ(DownloadRecords::queryAllBookItems()->size(), 1u);
}

TEST_F(DownloadRecordsTest, RequeueingKeepsCompleteChaptersAndPostsOtherwise) {
  auto owner = book();
  // The log collects only what is posted while it exists, so it has to be built before the chapter
  // is created or the first announcement is lost.
  DownloadNotificationLog log;
  auto created = chapter(owner, "9", 2, ChapterDownloadStateWaiting);
  ASSERT_TRUE(created);
  EXPECT_EQ(created.chapterIndex(), 2);
  EXPECT_EQ(created.downloadUrl(), "http://x/9.json");
  // Creating the record announces its starting state once; 3 is the value of the waiting state.
  EXPECT_EQ(log.states("9"), std::vector<int>{3});
  const auto createdAt = created.createTime();

  // The chapter is moved out of waiting first, so that queueing it again is a real change of
  // state.
  ChapterDownloadItem::notifyStateChangedWithChapterId("9", ChapterDownloadStateFailed);
  // Index, name and URL all differ from the stored ones. The URL check below shows that an
  // existing record keeps its own data and that only the state is taken from this call.
  auto requeued = DownloadRecords::queryAndGenerateChapterItemWithBookItem(owner, 5, "9", "other", "http://other",
                                                                           ChapterDownloadStateWaiting);
  EXPECT_EQ(requeued.downloadState(), ChapterDownloadStateWaiting);
  EXPECT_EQ(requeued.createTime(), createdAt);  // keeps its place in the queue
  EXPECT_EQ(requeued.downloadUrl(), "http://x/9.json");
  // Read in order: 3 for waiting at creation, 5 for failed, 3 for waiting again. The requeue posts
  // just as the creation did.
  EXPECT_EQ(log.states("9"), (std::vector<int>{3, 5, 3}));

  ChapterDownloadItem::notifyStateChangedWithChapterId("9", ChapterDownloadStateComplete);
  auto complete = chapter(owner, "9", 2, ChapterDownloadStateWaiting);
  EXPECT_EQ(complete.downloadState(), ChapterDownloadStateComplete);
  EXPECT_EQ(log.states("9"), (std::vector<int>{3, 5, 3, 4}));  // nothing posted for the complete one
}

TEST_F(DownloadRecordsTest, StateChangeOfAMissingRecordIsStillAnnounced) {
  DownloadNotificationLog log;
  // No chapter was created here, so the notice cannot depend on a record. The call must also not
  // create one, which the last check confirms.
  ChapterDownloadItem::notifyStateChangedWithChapterId("nobody", ChapterDownloadStatePaused);
  EXPECT_EQ(log.states("nobody"), std::vector<int>{1});
  EXPECT_FALSE(DownloadRecords::queryChapterItemWithChapterId("nobody"));
}

TEST_F(DownloadRecordsTest, ProgressCarriesStateTwoAndTheSizes) {
  DownloadNotificationLog log;
  // Only sizes are passed in; state 2, the downloading state, is added by the call itself. No
  // record of chapter "5" exists, so the notice is built from the arguments alone.
  ChapterDownloadItem::notifyDownloadingWithChapterId("5", 100, 400);
  const auto progress = log.progress("5");
  ASSERT_EQ(progress.size(), 1u);
  const Json& info = progress[0];
  EXPECT_EQ(info[DownloadUserInfoKeyDownloadState], 2);
  EXPECT_EQ(info[DownloadUserInfoKeyReceivedSize], 100);
  EXPECT_EQ(info[DownloadUserInfoKeyTotalSize], 400);
}

TEST_F(DownloadRecordsTest, DeletingChaptersRemovesFoldersAndTheComicWithItsLastChapter) {
  auto owner = book();
  chapter(owner, "1", 1, ChapterDownloadStateWaiting);
  chapter(owner, "2", 2, ChapterDownloadStateComplete);
  // A file in either folder gives the deletion something to remove. An empty or absent folder
  // would let the later checks pass without proof.
  writeFile(ChapterDownloadItem::actualDownloadDirectoryPathWithChapterId("1") + "/p00000.bin", "x");
  writeFile(ChapterDownloadItem::actualDownloadDirectoryPathWithChapterId("2") + "/info.bin", "{}");

  DownloadRecords::deleteChapterItemWithChapterId("1");
  EXPECT_FALSE(fs::exists(folderOf("1")));
  EXPECT_FALSE(DownloadRecords::queryChapterItemWithChapterId("1"));
  // Chapter "2" still belongs to the comic, so the comic stays. The owner obtained before the
  // deletion already reports one chapter, without being fetched again.
  ASSERT_EQ(DownloadRecords::queryAllBookItems()->size(), 1u);
  EXPECT_EQ(owner.chapterDownloadItems().size(), 1u);

  // This was the last chapter, so the comic's record goes with it, although no call names the
  // comic.
  DownloadRecords::deleteChapterItemWithChapterId("2");
  EXPECT_FALSE(fs::exists(folderOf("2")));
  EXPECT_TRUE(DownloadRecords::queryAllBookItems()->empty());
  // Saved: a fresh context agrees.
  auto fresh = shelf()->generateMOC();
  auto request = ManagedEntity::fetchRequest<ChapterDownloadItem>();
  EXPECT_TRUE(ManagedEntity::fetch<ChapterDownloadItem>(fresh, request)->empty());
}

TEST_F(DownloadRecordsTest, QueriesSortAndSplitByCompletion) {
  auto first = book("1001");
  // The clock is moved by one second between the steps so that creation times differ and the
  // expected order is fixed. Chapters are deliberately created out of id order: 21, 12, 11, 22.
  clock.advance(1);
  auto second = book("1002");
  chapter(second, "21", 1, ChapterDownloadStateComplete);
  clock.advance(1);
  chapter(first, "12", 2, ChapterDownloadStateWaiting);
  clock.advance(1);
  chapter(first, "11", 1, ChapterDownloadStateComplete);
  clock.advance(1);
  chapter(second, "22", 2, ChapterDownloadStatePaused);

  auto ids = [](const DownloadRecords::Chapters& chapters) {
    std::vector<std::string> out;
    for (const auto& c : chapters.value()) out.push_back(c.chapterId().value_or(""));
    return out;
  };
  auto bookIds = [](const DownloadRecords::Books& books) {
    std::vector<std::string> out;
    for (const auto& b : books.value()) out.push_back(b.bookId().value_or(""));
    return out;
  };
  EXPECT_EQ(ids(DownloadRecords::queryAllChapterItems()), (std::vector<std::string>{"21", "12", "11", "22"}));
  EXPECT_EQ(ids(DownloadRecords::queryUnfinishedItems()), (std::vector<std::string>{"12", "22"}));
  EXPECT_EQ(ids(DownloadRecords::queryChapterItemsWithState(4)), (std::vector<std::string>{"21", "11"}));
  // Chapter 11 was created after 21 yet comes first, so this query does not sort by creation time
  // as the one for state 4 does: same two chapters, opposite order.
  EXPECT_EQ(ids(DownloadRecords::queryDownloadedChapterItems()), (std::vector<std::string>{"11", "21"}));
  EXPECT_EQ(ids(DownloadRecords::queryDownloadingChapterItemsWithBookItem(first)), std::vector<std::string>{"12"});
  // Either comic has one complete and one unfinished chapter, so both comics appear in both lists.
  EXPECT_EQ(bookIds(DownloadRecords::queryDownloadingBookItems()), (std::vector<std::string>{"1001", "1002"}));
  EXPECT_EQ(bookIds(DownloadRecords::queryDownloadedBookItems()), (std::vector<std::string>{"1001", "1002"}));
  ASSERT_TRUE(first.downloadedChapterItems());
  EXPECT_EQ(first.downloadedChapterItems()->size(), 1u);
  EXPECT_EQ(first.downloadingChapterItems()->front().chapterId(), "12");
}

}  // namespace
