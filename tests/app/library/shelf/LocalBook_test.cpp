// Records of imported comics: ids, creation and replacement, pages, scan
// records, reading position, and what a deletion takes with it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "ShelfTestSupport.h"
#include "foundation/Dispatch.h"
#include "library/shelf/LocalBookManager.h"

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders and overwrites an existing file. The stream is a temporary, so
// the file is closed when the statement ends.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// Runs imports against real files in the sandbox, so that a test can check the records and the
// folders on disk side by side after a replacement or a deletion.
class LocalBookTest : public ShelfTest {
 protected:
  LocalBookManager& local() { return LocalBookManager::sharedManager(); }

  // Imports `relative` as the import does: unpack folder, records, scan record.
  LocalBookItem import(const std::string& relative, const std::string& guid, int pages, bool* isUpdate = nullptr) {
    // The archive and the unpack folder must exist on disk, or a later check that a deletion
    // removed them would pass without proof.
    touch(fs::path(NSStringAdditions::documentsPath()) / relative);
    touch(fs::path(NSStringAdditions::decompressionRootPath()) / guid / "0.jpg");
    auto context = shelf()->mainThreadMOC();
    auto record = local().queryAndGenerateLocalBookWithOriginPath(relative, "cover.jpeg", guid + "/", pages, context,
                                                                  isUpdate);
    std::vector<LocalBookPageEntry> entries;
    // Three pages give the names 0 to 2 with the files 0.jpg to 2.jpg. Only 0.jpg is on disk; the
    // records do not need the others.
    for (int i = 0; i < pages; ++i) entries.push_back({std::to_string(i), std::to_string(i) + ".jpg"});
    EXPECT_TRUE(local().queryAndGeneratePictureItemWithLocalBook(record, entries, context));
    // The book and its pages live in the main thread's context and need this save. The scan record
    // is made by a call that takes no context.
    EXPECT_TRUE(context->save().ok());
    EXPECT_TRUE(local().queryAndGenerateScanedItem(relative, 123456789012345678LL));
    return record;
  }
};

TEST(LocalBookIds, IdsAndNamesComeFromTheRelativePath) {
  struct Case {
    const char* path;
    const char* id;
    const char* name;
  };
  // In the id each "/" becomes "_" and the extension stays; the name is the last part of the path
  // without its last extension, so my.comic.zip gives my.comic.
  const Case cases[] = {{"Tale.rar", "local_Tale.rar", "Tale"},
                        {"a/b/Tale.zip", "local_a_b_Tale.zip", "Tale"},
                        {"comics/my.comic.zip", "local_comics_my.comic.zip", "my.comic"}};
  for (const auto& c : cases) {
    EXPECT_EQ(LocalBookManager::generateLocalBookIdByFilePath(c.path), c.id);
    EXPECT_EQ(LocalBookManager::bookNameForFilePath(c.path), c.name);
  }
}

TEST_F(LocalBookTest, ImportCreatesALocalShelfEntryWithItsPages) {
  auto record = import("comics/Tale.zip", "G1", 3);
  auto item = shelf()->queryItemByComicId("local_comics_Tale.zip");
  ASSERT_TRUE(item);
  EXPECT_TRUE(item.isLocalBook());
  EXPECT_EQ(item.bookshelfId(), "");
  EXPECT_EQ(item.bookItem().name(), "Tale");
  EXPECT_EQ(item.bookItem().coverUrl(), "cover.jpeg");
  EXPECT_EQ(item.bookItem().chapterCount(), 3);
  EXPECT_EQ(item.bookItem().chapterNewId(), "");
  EXPECT_EQ(item.localBookItem(), record);
  EXPECT_EQ(record.bookName(), "Tale");
  EXPECT_EQ(record.lastReadIndex(), 0);
  EXPECT_EQ(record.actualFileName(), NSStringAdditions::documentsPath() + "/comics/Tale.zip");
  EXPECT_EQ(record.actualCoverPath(), NSStringAdditions::decompressionRootPath() + "/G1/cover.jpeg");
  auto pages = record.localPictureItems();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2].fileName(), "2");
  EXPECT_EQ(pages[2].actualFilePath(), NSStringAdditions::decompressionRootPath() + "/G1/2.jpg");
  auto scan = local().queryScanedItemByPath("comics/Tale.zip", shelf()->mainThreadMOC());
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan.changeTime(), 123456789012345678LL);  // whole nanoseconds survive
}

TEST_F(LocalBookTest, PagesNumberOnFromTheLargestInTheStore) {
  import("a.zip", "GA", 120);
  auto record = import("b.zip", "GB", 30);
  auto pages = record.localPictureItems();
  ASSERT_EQ(pages.size(), 30u);
  // The first import took 1 to 120, so the numbering goes on at 121 and ends at 120 + 30 = 150. It
  // runs over the whole store and does not restart for each book.
  EXPECT_EQ(pages.front().orderIndex(), 121);
  EXPECT_EQ(pages.back().orderIndex(), 150);
  EXPECT_EQ(local().queryAllLocalBookPictures()->front().orderIndex(), 150);
}

TEST_F(LocalBookTest, ReimportReplacesTheComicAndKeepsTheArchive) {
  import("Tale.zip", "OLD", 2);
  import("Other.zip", "OTHER", 1);
  // A position of 7 is stored first so that the 0 after the import shows a reset.
  local().updateLocalBookByComicId("local_Tale.zip", 7);
  bool isUpdate = false;
  auto record = import("Tale.zip", "NEW", 4, &isUpdate);
  EXPECT_TRUE(isUpdate);
  EXPECT_EQ(record.uncompressPath(), "NEW/");
  EXPECT_EQ(record.lastReadIndex(), 0);
  EXPECT_EQ(comicIds(), (std::vector<std::string>{"local_Tale.zip", "local_Other.zip"}));  // a new place on top
  // Replacing removes the old pages and unpack folder but must spare the archive, which is the
  // very file being imported. A deletion from the shelf takes it, as the next test shows.
  EXPECT_TRUE(fs::exists(fs::path(NSStringAdditions::documentsPath()) / "Tale.zip"));
  EXPECT_FALSE(fs::exists(fs::path(NSStringAdditions::decompressionRootPath()) / "OLD"));
  EXPECT_EQ(local().queryAllLocalBookPictures()->size(), 5u);  // the old pages went with the old comic
}

TEST_F(LocalBookTest, DeletingALocalComicTakesArchiveUnpackFolderAndScanRecord) {
  import("sub/Tale.zip", "G1", 2);
  import("Other.zip", "G2", 2);
  shelf()->deleteItemByComicId("local_sub_Tale.zip");
  EXPECT_FALSE(shelf()->queryItemByComicId("local_sub_Tale.zip"));
  EXPECT_FALSE(fs::exists(fs::path(NSStringAdditions::documentsPath()) / "sub/Tale.zip"));
  EXPECT_FALSE(fs::exists(fs::path(NSStringAdditions::decompressionRootPath()) / "G1"));
  EXPECT_FALSE(local().queryScanedItemByPath("sub/Tale.zip", shelf()->mainThreadMOC()));
  EXPECT_EQ(local().queryAllLocalBookPictures()->size(), 2u);
  // The other comic is untouched.
  EXPECT_TRUE(fs::exists(fs::path(NSStringAdditions::decompressionRootPath()) / "G2"));
  EXPECT_TRUE(local().queryScanedItemByPath("Other.zip", shelf()->mainThreadMOC()));
}

TEST_F(LocalBookTest, DamagedRecordPathsNeverWidenADeletion) {
  struct Case {
    const char* origin;
    const char* uncompress;
  };
  // The origins climb out directly, start at the root, or climb out after a step down. The unpack
  // values name the parent, the whole unpack root (empty) and the file system root, so joining
  // them blindly would point a deletion at far more than one comic.
  const Case cases[] = {{"../outside.zip", "../"}, {"/etc/x.zip", ""}, {"a/../../b.zip", "/"}};
  const fs::path documents = NSStringAdditions::documentsPath();
  const fs::path unpackRoot = NSStringAdditions::decompressionRootPath();
  touch(documents / "keep.zip");
  touch(unpackRoot / "KEEP" / "0.jpg");
  for (const auto& c : cases) {
    auto context = shelf()->mainThreadMOC();
    auto record = local().queryAndGenerateLocalBookWithOriginPath("x.zip", "cover.jpeg", "X/", 1, context, nullptr);
    record.setOriginFileName(std::string(c.origin));
    record.setUncompressPath(std::string(c.uncompress));
    ASSERT_TRUE(context->save().ok());
    // A refused path comes back empty, so the deletion has no file to remove; the record itself
    // still goes, as checked below.
    EXPECT_FALSE(record.actualFileName()) << c.origin;
    EXPECT_FALSE(record.actualUncompressPath()) << c.uncompress;
    shelf()->deleteItemByComicId("local_x.zip");
    EXPECT_FALSE(shelf()->queryItemByComicId("local_x.zip")) << c.origin;
  }
  EXPECT_TRUE(fs::exists(documents / "keep.zip"));
  EXPECT_TRUE(fs::exists(unpackRoot / "KEEP" / "0.jpg"));
}

TEST_F(LocalBookTest, ReadingPositionIsStoredForLocalComicsOnly) {
  import("Tale.zip", "G1", 5);
  local().updateLocalBookByComicId("local_Tale.zip", 4);
  local().updateLocalBookByComicId("nope", 9);
  // A fresh context reads from the store, so the 4 was saved and not merely held in the main
  // thread's context.
  EXPECT_EQ(shelf()->queryItemByComicId("local_Tale.zip", shelf()->generateMOC()).localBookItem().lastReadIndex(), 4);
}

TEST_F(LocalBookTest, ScanRecordsAreFoundUpdatedAndDeleted) {
  EXPECT_TRUE(local().queryAndGenerateScanedItem("a.zip", 1));
  // Without this step both records could share one createTime and their order would be open.
  clock.advance(1);
  EXPECT_TRUE(local().queryAndGenerateScanedItem("b.zip", 2));
  // A known path updates its record in place: the count stays at 2 and a.zip keeps its createTime,
  // so it still comes first below.
  EXPECT_EQ(local().queryAndGenerateScanedItem("a.zip", 3).changeTime(), 3);
  auto all = local().queryAllScanedBooks();
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ(all->front().localPath(), "a.zip");  // createTime ascending
  local().deleteScanedBooksWithPaths({"a.zip", "missing.zip"});
  local().deleteScanedBookByPath("b.zip");
  EXPECT_TRUE(local().queryAllScanedBooks()->empty());
}

TEST_F(LocalBookTest, BackgroundImportWithItsOwnContextIsSeenByTheMainThread) {
  shelf();  // the manager exists before the background work, as at start-up
  std::atomic<bool> imported{false};
  Dispatch::asyncGlobal([&] {
    // The context is made inside the background work because a context belongs to the thread that
    // uses it; the main thread's must not be used here.
    auto context = LocalBookManager::sharedManager().manageObjectContext();
    auto record = LocalBookManager::sharedManager().queryAndGenerateLocalBookWithOriginPath(
        "bg.zip", "cover.jpeg", "BG/", 2, context, nullptr);
    imported = record && context->save().ok() &&
               LocalBookManager::sharedManager().queryAndGenerateScanedItem("bg.zip", 5);
  });
  // The work writes to the local `imported` by reference, so the test has to wait before reading
  // it or leaving.
  Dispatch::waitGlobalIdle();
  EXPECT_TRUE(imported);
  EXPECT_TRUE(shelf()->queryItemByComicId("local_bg.zip"));
  EXPECT_TRUE(local().queryScanedItemByPath("bg.zip", shelf()->mainThreadMOC()));
}

}  // namespace
