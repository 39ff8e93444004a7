// The archive import from Documents to the shelf: pages, covers, records,
// skipping unchanged archives, replacing changed ones, the check, hostile
// and broken archives, and the scan's notices.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "ImportFixtures.h"
#include "ImportTestSupport.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "QuoralSDK/QKConfig.h"
#include "TestEnvironment.h"
#include "common/StatusBarNotificationManager.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSNotificationCenter.h"
#include "graphics/ImageCodec.h"
#include "library/import/FileScaner.h"
#include "library/shelf/BookItem.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/LocalBookManager.h"

namespace fs = std::filesystem;
using namespace ImportTestSupport;

namespace {

// Plain values copied out of one picture record, so a test can still compare paths after a later
// import has replaced the record.
struct PageFile {
  std::string fileName;  // the record's fileName
  std::string path;      // the record's originFilePathName
  fs::path file;         // actualFilePath
};

// A snapshot of one local comic. It stays as read, so tests compare a view taken before a scan
// with one taken after it.
struct ComicView {
  std::string comicId;
  std::string bookName;
  fs::path unpackFolder;
  // Stays -1 when the shelf item has no local book record, which no expected reading position
  // matches.
  int lastReadIndex = -1;
  std::vector<PageFile> pages;
};

// Pixel size of a stored JPEG; {0, 0} when the file is empty or no JPEG.
std::pair<int, int> jpegSize(const fs::path& path) {
  // A file that can't be read counts as empty, and so gives {0, 0} like one that is no JPEG.
  const Data bytes = NSFileManager::defaultManager().contentsAtPath(path.string()).value_or(Data{});
  // Judged by the bytes, not the name: a page stored as 4.png passes because its content is JPEG.
  if (ImageCodec::sniffFormat(bytes) != ImageCodec::ImageFormat::JPEG) return {0, 0};
  const auto header = ImageCodec::readHeader(bytes);
  return header ? std::pair{header->width, header->height} : std::pair{0, 0};
}

// Runs the shared scanner on archives placed in the test's Documents folder and reads the result
// back from the shelf, the scan records, the unpack folders and the notices. The scanner and the
// shelf manager outlive a single test, so SetUp and TearDown reset what tests change on them.
class FileScanerImportTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    BookshelfManager::resetSharedManager();
    scaner().setScanNotices(notices);
    // Collects the payload of each shelf notification, so tests can check both how many were
    // posted and what they said.
    shelfChanged = NSNotificationCenter::defaultCenter().addObserver(
        BookshelfChangedNotification, [this](const NSNotification& note) { changes.push_back(note.userInfo); });
  }
  void TearDown() override {
    scaner().setScanNotices(nullptr);
    // One test sets two page workers on the shared scanner; this keeps that setting from carrying
    // over to the next test.
    scaner().setPageWorkerCount(0);
    // The observer writes to `changes` through `this`, so it goes before the fixture does.
    shelfChanged.reset();
    BookshelfManager::resetSharedManager();
    KLTest::TearDown();
  }

  static FileScaner& scaner() { return FileScaner::sharedScaner(); }
  static fs::path documents() { return NSStringAdditions::documentsPath(); }
  static fs::path unpackRoot() { return NSStringAdditions::decompressionRootPath(); }

  // Copies a fixture archive to a path relative to Documents, making subfolders as needed. An
  // existing file is overwritten, which is how a test swaps a good archive for a broken one under
  // the same name.
  fs::path addArchive(const std::string& fixtureName, const std::string& relative) {
    const fs::path target = documents() / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(fixture(fixtureName), target, fs::copy_options::overwrite_existing);
    return target;
  }
  // Gives the file a new modification time, as a copy over it would.
  static void touchLater(const fs::path& file, std::int64_t byNs = 5'000'000'000) {
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(file.string());
    ASSERT_TRUE(attributes.ok());
    // Counts from the file's own time, not from now: 5,000,000,000 ns puts it 5 s past the time a
    // scan recorded, however soon after the copy this runs.
    ASSERT_TRUE(NSFileManager::defaultManager().setModificationTime(file.string(),
                                                                    attributes.value().modificationTimeNs + byNs));
  }

  // By default an automatic scan, which stays silent when nothing is new. The clock is drained
  // before returning, so expectations see what the scan left queued there.
  void scan(bool byUser = false) {
    scaner().scanFileInDocumentByUser(byUser);
    clock.drain();
  }
  // The other way into an import: it starts from the comics on the shelf and tests whether their
  // files still exist.
  void check() {
    scaner().checkFileisExistAndUpdateBookshelf();
    clock.drain();
  }

  // The local comics on the shelf, read through a fresh context.
  static std::vector<ComicView> comics() {
    std::vector<ComicView> result;
    auto shelf = BookshelfManager::sharedManager();
    auto context = shelf->generateMOC();
    // A failed query reads as an empty shelf, so the size checks in the tests catch it.
    for (const auto& item : shelf->queryAllItems(context).value_or(std::vector<BookshelfItem>{})) {
      if (!item.isLocalBook()) continue;
      ComicView view;
      view.comicId = item.bookItem().comicId().value_or("");
      const auto book = item.localBookItem();
      if (!book) {
        // An item without its book record is still listed, with its id alone, so a half-made comic
        // shows up in the count instead of vanishing.
        result.push_back(view);
        continue;
      }
      view.bookName = book.bookName().value_or("");
      view.unpackFolder = book.actualUncompressPath().value_or("");
      view.lastReadIndex = book.lastReadIndex();
      // Pages keep the order in which the book returns them; the tests rely on it as the reading
      // order.
      for (const auto& page : book.localPictureItems()) {
        view.pages.push_back({page.fileName().value_or(""), page.originFilePathName().value_or(""),
                              page.actualFilePath().value_or("")});
      }
      result.push_back(view);
    }
    return result;
  }
  // The result points into `all`, so callers keep that vector in a variable for as long as they
  // use the pointer. Gives nullptr for an unknown id.
  static const ComicView* comicWithId(const std::vector<ComicView>& all, const std::string& id) {
    for (const auto& comic : all) {
      if (comic.comicId == id) return &comic;
    }
    return nullptr;
  }
  // The modification time stored for an archive, looked up by its path relative to Documents.
  // Empty when there is no record, which is how tests tell that an archive was never imported or
  // was forgotten.
  static std::optional<std::int64_t> scanRecordTime(const std::string& relative) {
    auto context = BookshelfManager::sharedManager()->generateMOC();
    auto record = LocalBookManager::sharedManager().queryScanedItemByPath(relative, context);
    return record ? record.changeTime() : std::nullopt;
  }
  // In nanoseconds, to compare directly with a scan record. The file must exist, as the result is
  // taken without a check.
  static std::int64_t modificationTime(const fs::path& file) {
    return NSFileManager::defaultManager().attributesOfItemAtPath(file.string()).value().modificationTimeNs;
  }
  // The names directly below the unpack root. An extraction folder left behind would be listed
  // beside those of the comics, so the size of this set also shows that an import cleaned up. A
  // root not yet made counts as empty.
  static std::set<std::string> unpackFolders() {
    std::set<std::string> names;
    if (!fs::exists(unpackRoot())) return names;
    for (const auto& entry : fs::directory_iterator(unpackRoot())) names.insert(entry.path().filename().string());
    return names;
  }

  // Shared with the scanner, which holds it from SetUp until TearDown passes nullptr.
  std::shared_ptr<RecordingScanNotices> notices = std::make_shared<RecordingScanNotices>();
  std::vector<Json> changes;
  ObserverToken shelfChanged;
};

// Both container formats hold the same comic, so one set of expectations covers ZIP and RAR.
TEST_F(FileScanerImportTest, ZipAndRarComicsBecomeShelfEntriesWithPagesInReadingOrder) {
  const fs::path zip = addArchive("comic.zip", "comic.zip");
  const fs::path rar = addArchive("comic-stored.rar", "sub/Tale.rar");
  scan();

  const auto all = comics();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(scaner().addCount(), 2);
  EXPECT_EQ(scaner().updateCount(), 0);
  // The id is "local_" and the relative path with its slash turned into an underscore, so
  // sub/Tale.rar gives local_sub_Tale.rar; the book name is the file name without folder or
  // extension.
  for (const auto& [id, name, archive] :
       {std::tuple{"local_comic.zip", "comic", zip}, std::tuple{"local_sub_Tale.rar", "Tale", rar}}) {
    SCOPED_TRACE(id);
    const ComicView* comic = comicWithId(all, id);
    ASSERT_NE(comic, nullptr);
    EXPECT_EQ(comic->bookName, name);
    EXPECT_EQ(comic->lastReadIndex, 0);
    // comic/001, 002, 010 (notes.txt is no page), then comic/extra/003.jpg and 004.png.
    ASSERT_EQ(comic->pages.size(), 5u);
    // Pages are renumbered from 0 in reading order and keep the extension of their entry, so
    // extra/004.png becomes 4.png.
    const std::vector<std::string> names{"0.jpg", "1.jpg", "2.jpg", "3.jpg", "4.png"};
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(comic->pages[i].fileName, std::to_string(i));
      EXPECT_EQ(comic->pages[i].path, names[i]);
      // The pages lie flat in one folder, even those that came from the subfolder comic/extra.
      EXPECT_EQ(comic->pages[i].file, comic->unpackFolder / names[i]);
      const auto [width, height] = jpegSize(comic->pages[i].file);
      // A width above 0 also proves that the file is a JPEG with a readable header, since jpegSize
      // gives {0, 0} otherwise.
      EXPECT_GT(width, 0) << names[i];
      EXPECT_LE(width, 640) << names[i];
    }
    EXPECT_EQ(jpegSize(comic->pages[0].file), (std::pair{400, 600}));  // narrow enough: kept
    EXPECT_EQ(jpegSize(comic->pages[2].file), (std::pair{640, 960}));  // 1280 x 1920 halved
    EXPECT_EQ(jpegSize(comic->pages[4].file), (std::pair{600, 400}));  // the PNG page, now JPEG
    // 400 x 600: the factors 92/400 and 125/600; the larger gives 92 x 138.
    EXPECT_EQ(jpegSize(comic->unpackFolder / "cover.jpeg"), (std::pair{92, 138}));
    // The record holds the archive's own modification time, not the time of the scan; a later scan
    // compares the two to skip an unchanged archive.
    EXPECT_EQ(scanRecordTime(archive.lexically_relative(documents()).string()), modificationTime(archive));
    EXPECT_TRUE(fs::exists(archive));
  }
  // Only the two unpack folders remain: the extraction folders are gone.
  EXPECT_EQ(unpackFolders().size(), 2u);

  // An automatic scan that imported: the begin notice once, then the count.
  const std::string format = NSLocalizedString("ScanFileResult");
  const auto placeholder = format.find("%d");
  ASSERT_NE(placeholder, std::string::npos);
  // Fills in the count by hand, replacing the two characters of "%d", so the expectation follows
  // the localized text.
  const std::string result = format.substr(0, placeholder) + "2" + format.substr(placeholder + 2);
  EXPECT_EQ(notices->notices, (std::vector<RecordedNotice>{{"progress", NSLocalizedString("ScanFileBegin")},
                                                          {"success", result}}));
  // One notification for the whole scan, although two comics were added.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (Json{{BookshelfChangedKeepBookStateKey, true}}));
}

TEST_F(FileScanerImportTest, UnchangedArchivesAreSkippedAndAChangedOneReplacesItsComic) {
  const fs::path zip = addArchive("comic.zip", "comic.zip");
  scan();
  const auto first = comics();
  ASSERT_EQ(first.size(), 1u);

  notices->notices.clear();
  changes.clear();
  scan();
  EXPECT_EQ(scaner().addCount() + scaner().updateCount(), 0);
  // Each import unpacks to a new folder, so the same folder proves that the archive was not
  // imported again.
  EXPECT_EQ(comics()[0].unpackFolder, first[0].unpackFolder);
  EXPECT_TRUE(notices->notices.empty());  // automatic and nothing imported: silent
  EXPECT_TRUE(changes.empty());

  scan(true);  // the user asked: says there was nothing new
  EXPECT_EQ(notices->notices, (std::vector<RecordedNotice>{{"success", NSLocalizedString("ScanFileOver")}}));

  // Moves the reading position away from 0, so that the 0 expected after the update shows a reset.
  LocalBookManager::sharedManager().updateLocalBookByComicId("local_comic.zip", 3);
  touchLater(zip);
  scan();
  // The comic's id is already on the shelf, so the changed archive counts as an update and not as
  // an addition.
  EXPECT_EQ(scaner().updateCount(), 1);
  EXPECT_EQ(scaner().addCount(), 0);
  const auto second = comics();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0].unpackFolder, first[0].unpackFolder);
  // The replaced comic's pages go with it; otherwise every update would leave a folder behind.
  EXPECT_FALSE(fs::exists(first[0].unpackFolder));
  EXPECT_EQ(second[0].lastReadIndex, 0);
  EXPECT_EQ(second[0].pages.size(), 5u);
  EXPECT_TRUE(fs::exists(zip));
  EXPECT_EQ(scanRecordTime("comic.zip"), modificationTime(zip));
  EXPECT_EQ(unpackFolders().size(), 1u);
}

TEST_F(FileScanerImportTest, CheckReimportsMissingPagesAndRemovesComicsWithoutArchive) {
  const fs::path zip = addArchive("comic.zip", "a.zip");
  const fs::path rar = addArchive("comic-stored.rar", "b.rar");
  scan();
  const auto before = comics();
  ASSERT_EQ(before.size(), 2u);
  // Both pointers refer to `before`, which is left alone below, so the old folders can still be
  // checked after the comics are replaced or removed.
  const ComicView* a = comicWithId(before, "local_a.zip");
  const ComicView* b = comicWithId(before, "local_b.rar");
  ASSERT_TRUE(a && b);

  // The system purged one page of a; the user deleted b's archive.
  fs::remove(a->pages[3].file);
  fs::remove(rar);
  touchLater(zip);  // a changed meanwhile: its scan record follows the re-import
  changes.clear();
  check();

  const auto after = comics();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].comicId, "local_a.zip");
  // One missing page makes the check import the whole archive again to a new folder, not patch the
  // old one.
  EXPECT_NE(after[0].unpackFolder, a->unpackFolder);
  ASSERT_EQ(after[0].pages.size(), 5u);
  for (const auto& page : after[0].pages) EXPECT_TRUE(fs::exists(page.file)) << page.path;
  // If the record kept the older time, the next scan would take the archive for changed and import
  // it once more.
  EXPECT_EQ(scanRecordTime("a.zip"), modificationTime(zip));
  // Removing a comic also drops its scan record, so the same archive put back later would count as
  // new.
  EXPECT_FALSE(scanRecordTime("b.rar").has_value());
  EXPECT_FALSE(fs::exists(b->unpackFolder));
  EXPECT_FALSE(fs::exists(a->unpackFolder));
  EXPECT_EQ(unpackFolders().size(), 1u);
  // The re-import and the removal are announced together, once for the check.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (Json{{BookshelfChangedKeepBookStateKey, true}}));

  // The re-import was the check's: the next scan sees a recorded archive.
  scan();
  EXPECT_EQ(scaner().addCount() + scaner().updateCount(), 0);
}

TEST_F(FileScanerImportTest, ArchivesWhosePlainIdsCollideStayTwoComics) {
  // Documents/a_b.zip and Documents/a/b.zip both read local_a_b.zip.
  const fs::path flat = addArchive("comic.zip", "a_b.zip");
  const fs::path nested = addArchive("comic.zip", "a/b.zip");
  // Pins the collision this test depends on: were the id built in another way, the rest would pass
  // without testing anything.
  ASSERT_EQ(LocalBookManager::generateLocalBookIdByFilePath("a/b.zip"), "local_a_b.zip");
  scan();
  EXPECT_EQ(scaner().addCount(), 2);
  // The second archive must not be taken for a new version of the first, which would replace that
  // comic.
  EXPECT_EQ(scaner().updateCount(), 0);
  auto imported = comics();
  ASSERT_EQ(imported.size(), 2u);
  // The archive imported first keeps the plain id; the other gets its own.
  const ComicView* first = comicWithId(imported, "local_a_b.zip");
  ASSERT_TRUE(first);
  // Picks whichever comic does not have the plain id, as the order of the shelf list is not
  // assumed.
  const ComicView& second = imported[0].comicId == "local_a_b.zip" ? imported[1] : imported[0];
  EXPECT_NE(second.comicId, "local_a_b.zip");
  // rfind with position 0 is a prefix test: the second id is the plain one with something added.
  EXPECT_EQ(second.comicId.rfind("local_a_b.zip", 0), 0u);
  const std::string secondId = second.comicId;
  for (const auto& comic : imported) {
    EXPECT_EQ(comic.pages.size(), 5u) << comic.comicId;
    for (const auto& page : comic.pages) EXPECT_TRUE(fs::exists(page.file)) << comic.comicId << " " << page.path;
  }

  scan();  // nothing changed: nothing imported, both stay
  EXPECT_EQ(scaner().addCount() + scaner().updateCount(), 0);
  EXPECT_EQ(comics().size(), 2u);

  // A page of each purged: the check imports both again under their ids.
  fs::remove(first->pages[1].file);
  // `first` and `second` point into `imported`, so the results of the check go to a separate
  // vector.
  fs::remove(second.pages[2].file);
  check();
  auto checked = comics();
  ASSERT_EQ(checked.size(), 2u);
  // Both ids must survive the check: a comic re-imported under a newly made id would lose its
  // place on the shelf.
  for (const char* id : {"local_a_b.zip", secondId.c_str()}) {
    const ComicView* comic = comicWithId(checked, id);
    ASSERT_TRUE(comic) << id;
    ASSERT_EQ(comic->pages.size(), 5u) << id;
    for (const auto& page : comic->pages) EXPECT_TRUE(fs::exists(page.file)) << id << " " << page.path;
  }

  // A changed nested archive replaces only its own comic.
  const auto flatFolder = comicWithId(checked, "local_a_b.zip")->unpackFolder;
  touchLater(nested);
  scan();
  EXPECT_EQ(scaner().updateCount(), 1);
  EXPECT_EQ(scaner().addCount(), 0);
  auto updated = comics();
  ASSERT_EQ(updated.size(), 2u);
  ASSERT_TRUE(comicWithId(updated, "local_a_b.zip"));
  // Holds only if a_b.zip owns the plain id, so this also pins that it is imported before a/b.zip.
  EXPECT_EQ(comicWithId(updated, "local_a_b.zip")->unpackFolder, flatFolder);
  EXPECT_TRUE(comicWithId(updated, secondId));
  EXPECT_TRUE(fs::exists(flat));
  EXPECT_TRUE(fs::exists(nested));
}

TEST_F(FileScanerImportTest, HostileEntriesNeverWriteOutsideTheExtractionFolder) {
  addArchive("hostile.zip", "hostile.zip");
  addArchive("hostile-stored.rar", "hostile.rar");
  // /tmp is shared with other processes, so a file that was there before the scan is not blamed on
  // it.
  const bool absoluteExisted = fs::exists("/tmp/evil-absolute.jpg");
  scan();

  // Walks the whole test home, not just the unpack folder, to catch an entry that climbed out with
  // a relative path. Kept pages are renamed to numbers, so even evil-through-link.jpg leaves no
  // "evil" in a path.
  for (const auto& entry : fs::recursive_directory_iterator(home())) {
    const std::string path = entry.path().string();
    EXPECT_EQ(path.find("evil"), std::string::npos) << path;
    EXPECT_FALSE(entry.is_symlink()) << path;
  }
  if (!absoluteExisted) {
    EXPECT_FALSE(fs::exists("/tmp/evil-absolute.jpg"));
  }
  // The plain pages ok/001.jpg and ok/002.jpg still make a comic; in the
  // ZIP, ok/link/evil-through-link.jpg lands in a real folder ok/link inside
  // the extraction folder, as the link entry itself was never made.
  const auto all = comics();
  // The ZIP's third page is the one below ok/link; the RAR yields just the two plain pages.
  for (const auto& [id, pages] : {std::pair{"local_hostile.zip", 3u}, std::pair{"local_hostile.rar", 2u}}) {
    const ComicView* comic = comicWithId(all, id);
    ASSERT_NE(comic, nullptr) << id;
    EXPECT_EQ(comic->pages.size(), pages) << id;
  }
}

TEST_F(FileScanerImportTest, BrokenArchivesLeaveNothingAndKeepTheEarlierComic) {
  const fs::path tale = addArchive("comic-stored.rar", "Tale.rar");
  scan();
  const auto before = comics();
  ASSERT_EQ(before.size(), 1u);
  // The time of the good copy, to be compared after the failed attempts.
  const auto recorded = scanRecordTime("Tale.rar");

  // Tale.rar is replaced by a truncated copy; an encrypted archive arrives.
  addArchive("truncated-stored.rar", "Tale.rar");
  // Makes sure that the truncated copy reads as changed; with the recorded time it would be
  // skipped and never tried.
  touchLater(tale);
  addArchive("rar4_encrypted.rar", "secret.rar");
  for (int attempt = 0; attempt < 2; ++attempt) {  // tried again, and failing again, on every scan
    scan();
    EXPECT_EQ(scaner().addCount() + scaner().updateCount(), 0);
    const auto after = comics();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].unpackFolder, before[0].unpackFolder);
    ASSERT_EQ(after[0].pages.size(), before[0].pages.size());
    for (const auto& page : after[0].pages) EXPECT_TRUE(fs::exists(page.file)) << page.path;
    // The record keeps the good copy's time, so the broken file still looks changed and the next
    // scan tries it again.
    EXPECT_EQ(scanRecordTime("Tale.rar"), recorded);
    EXPECT_FALSE(scanRecordTime("secret.rar").has_value());
    // The comic's folder lies one level below its entry in the unpack root, hence the parent's
    // name. Comparing the whole set shows that neither failed archive left a folder.
    EXPECT_EQ(unpackFolders(), (std::set<std::string>{before[0].unpackFolder.parent_path().filename().string()}));
  }
  EXPECT_TRUE(fs::exists(tale));
}

// An entry that is empty or no image is no page: the comic holds only the
// pages that decode, numbered without gaps, whatever the number of empty
// entries; an archive left with no page is not imported, and so listed
// again on every scan.
TEST_F(FileScanerImportTest, EmptyAndUndecodableEntriesAreNoPages) {
  std::vector<std::pair<std::string, Data>> padded;
  // The names run from 10000 to 11999, all sorting before 99999, so the real page comes after 2000
  // empty entries and must still be numbered 0.
  for (int i = 0; i < 2000; ++i) padded.push_back({"pad/" + std::to_string(10000 + i) + ".jpg", Data{}});
  padded.push_back({"pad/99999.jpg", makeJPEGPage(1600, 2400)});
  ASSERT_TRUE(writeZip((documents() / "padded.zip").string(), padded));
  // Only 02.jpg and 04.png decode, becoming 0.jpg and 1.png. The second is a JPEG under a PNG
  // name: the content decides whether it is a page, the name gives the extension.
  ASSERT_TRUE(writeZip((documents() / "odd.zip").string(),
                       {{"01.jpg", Data{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
                        {"02.jpg", makeJPEGPage(1600, 2400)},
                        {"03.jpg", Data{}},
                        {"04.png", makeJPEGPage(400, 600)},
                        {"readme.txt", Data{'h', 'i'}}}));
  ASSERT_TRUE(writeZip((documents() / "hollow.zip").string(),
                       {{"01.jpg", Data{}}, {"02.png", Data{'x'}}, {"readme.txt", Data{'h', 'i'}}}));
  ASSERT_TRUE(writeZip((documents() / "text-only.zip").string(), {{"readme.txt", Data{'h', 'i'}}}));
  scan();

  const auto all = comics();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(scaner().addCount(), 2);
  const ComicView* paddedComic = comicWithId(all, "local_padded.zip");
  ASSERT_NE(paddedComic, nullptr);
  ASSERT_EQ(paddedComic->pages.size(), 1u);
  EXPECT_EQ(paddedComic->pages[0].path, "0.jpg");
  // 1600 is wider than 640, so the page is scaled by 0.4: 2400 becomes 960.
  EXPECT_EQ(jpegSize(paddedComic->pages[0].file), (std::pair{640, 960}));
  const ComicView* odd = comicWithId(all, "local_odd.zip");
  ASSERT_NE(odd, nullptr);
  ASSERT_EQ(odd->pages.size(), 2u);
  EXPECT_EQ(odd->pages[0].fileName, "0");
  EXPECT_EQ(odd->pages[0].path, "0.jpg");
  EXPECT_EQ(jpegSize(odd->pages[0].file), (std::pair{640, 960}));
  EXPECT_EQ(odd->pages[1].fileName, "1");
  EXPECT_EQ(odd->pages[1].path, "1.png");
  EXPECT_EQ(jpegSize(odd->pages[1].file), (std::pair{400, 600}));
  for (const ComicView* comic : {paddedComic, odd}) {
    // 1600 x 2400: the factors 92/1600 and 125/2400; the larger gives 92 x 138.
    EXPECT_EQ(jpegSize(comic->unpackFolder / "cover.jpeg"), (std::pair{92, 138})) << comic->comicId;
  }
  // Archives without a decodable page are never recorded and leave no folder.
  EXPECT_FALSE(scanRecordTime("hollow.zip").has_value());
  EXPECT_FALSE(scanRecordTime("text-only.zip").has_value());
  EXPECT_EQ(unpackFolders().size(), 2u);
}

TEST_F(FileScanerImportTest, PagesAboveThePixelLimitCountAsUndecodable) {
  // With a limit of one megapixel, 1600 x 2400 is 3,840,000 pixels and refused, while 800 x 1000
  // is 800,000 and accepted.
  ASSERT_TRUE(QKConfig::setIntegerValue(1, "ConfigImportMaxPageMegapixels"));
  ASSERT_TRUE(writeZip((documents() / "big.zip").string(),
                       {{"1.jpg", makeJPEGPage(1600, 2400)}, {"2.jpg", makeJPEGPage(800, 1000)}}));
  scan();
  const auto all = comics();
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(all[0].pages.size(), 1u);
  // The size identifies the survivor as 2.jpg: 800 x 1000 scaled by 0.8.
  EXPECT_EQ(jpegSize(all[0].pages[0].file), (std::pair{640, 800}));
}

TEST_F(FileScanerImportTest, NoticesFollowTheirSwitch) {
  StatusBarNotificationManager::writeValue(false, StatusBarNotificationScanFileKey);
  addArchive("comic.zip", "comic.zip");
  scan();
  // With the switch off, a scan that imports sends a single empty dismissal in place of the begin
  // and result notices.
  EXPECT_EQ(notices->notices, (std::vector<RecordedNotice>{{"dismiss", ""}}));
  EXPECT_EQ(changes.size(), 1u);  // the shelf is told all the same
  notices->notices.clear();
  scan(true);
  // The switch also holds for a scan the user asked for.
  EXPECT_EQ(notices->notices, (std::vector<RecordedNotice>{{"dismiss", ""}}));
}

TEST_F(FileScanerImportTest, ScanAndCheckRunningTogetherImportEachArchiveOnce) {
  for (const char* name : {"c0.zip", "c1.zip", "c2.zip", "c3.zip"}) addArchive("comic.zip", name);
  // Several page workers, so that pages are processed in parallel while the scans and the check
  // compete for the same archives.
  scaner().setPageWorkerCount(2);
  Dispatch::asyncGlobal([] { FileScaner::sharedScaner().scanFileInDocumentByUser(false); });
  Dispatch::asyncGlobal([] { FileScaner::sharedScaner().scanFileInDocumentByUser(true); });
  Dispatch::asyncGlobal([] { FileScaner::sharedScaner().checkFileisExistAndUpdateBookshelf(); });
  // Wait first, then drain: a task still running could queue more work after the clock was
  // drained.
  Dispatch::waitGlobalIdle();
  clock.drain();
  // A page purged meanwhile is restored once by two checks at the same time.
  fs::remove(comics()[0].pages[0].file);
  Dispatch::asyncGlobal([] { FileScaner::sharedScaner().checkFileisExistAndUpdateBookshelf(); });
  Dispatch::asyncGlobal([] { FileScaner::sharedScaner().checkFileisExistAndUpdateBookshelf(); });
  Dispatch::waitGlobalIdle();
  clock.drain();

  const auto all = comics();
  std::set<std::string> ids;
  for (const auto& comic : all) ids.insert(comic.comicId);
  // Four list items and four distinct ids together rule out a comic that was added twice.
  EXPECT_EQ(all.size(), 4u);
  EXPECT_EQ(ids.size(), 4u);
  // An archive imported twice could still end as one shelf entry, but its extra folder would show
  // here.
  EXPECT_EQ(unpackFolders().size(), 4u);
}

}  // namespace
