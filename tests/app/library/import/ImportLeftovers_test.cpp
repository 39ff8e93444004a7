// What a stopped or failed import leaves in "decompressionCache": a process
// killed part-way leaves folders that the next scan removes (without
// following links) before it imports the comic once and whole; archives
// with a page above the size limits (the entry limit, or the page bound
// for a picture that runs on) or an entry nested too deep fail as a whole,
// logged, with no folder left.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "ImportTestSupport.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "QuoralSDK/QKConfig.h"
#include "TestEnvironment.h"
#include "foundation/Log.h"
#include "library/import/FileScaner.h"
#include "library/import/UnpackFolderCleaner.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/LocalBookItem.h"
#include "library/shelf/LocalBookPictureItem.h"

namespace fs = std::filesystem;
using namespace ImportTestSupport;

namespace {

constexpr int kPages = 12;

class ImportLeftoversTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    BookshelfManager::resetSharedManager();
    scaner().setScanNotices(std::make_shared<RecordingScanNotices>());
    Log::setSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
  }
  void TearDown() override {
    Log::setSink({});
    scaner().setScanNotices(nullptr);
    scaner().setPageWorkerCount(0);
    scaner().setPageWrittenObserver({});
    BookshelfManager::resetSharedManager();
    KLTest::TearDown();
  }
  static FileScaner& scaner() { return FileScaner::sharedScaner(); }
  static fs::path documents() { return NSStringAdditions::documentsPath(); }
  static fs::path unpackRoot() { return NSStringAdditions::decompressionRootPath(); }

  void scan() {
    scaner().scanFileInDocumentByUser(false);
    clock.drain();
  }
  void writeComic(const std::string& name) {
    std::vector<std::pair<std::string, Data>> entries;
    for (int i = 0; i < kPages; ++i) entries.push_back({"p" + std::to_string(10 + i) + ".jpg", makeJPEGPage(700, 900, i)});
    ASSERT_TRUE(writeZip((documents() / name).string(), entries));
  }
  static std::set<std::string> leftovers() {
    std::set<std::string> names;
    if (!fs::exists(unpackRoot())) return names;
    for (const auto& entry : fs::directory_iterator(unpackRoot())) names.insert(entry.path().filename().string());
    return names;
  }
  // Each stored local comic: its unpack folder's name and how many of its
  // page files exist.
  static std::vector<std::pair<std::string, int>> storedComics() {
    std::vector<std::pair<std::string, int>> comics;
    auto shelf = BookshelfManager::sharedManager();
    auto context = shelf->generateMOC();
    for (const auto& item : shelf->queryAllItems(context).value_or(std::vector<BookshelfItem>{})) {
      const auto book = item.localBookItem();
      if (!item.isLocalBook() || !book) continue;
      int present = 0;
      for (const auto& page : book.localPictureItems()) present += fs::exists(page.actualFilePath().value_or("")) ? 1 : 0;
      comics.emplace_back(fs::path(book.actualUncompressPath().value_or("")).parent_path().filename().string(), present);
    }
    return comics;
  }
  bool logged(const std::string& text) const {
    for (const auto& line : logLines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> logLines;
};

// A folder `levels` deep below `root`, made one level at a time (its path
// is far longer than a path may be).
void makeDeepTree(const fs::path& root, int levels) {
  fs::create_directories(root);
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < levels; ++i) {
    ASSERT_EQ(::mkdirat(fd, "level-of-a-deep-tree", 0755), 0);
    const int next = ::openat(fd, "level-of-a-deep-tree", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  const int file = ::openat(fd, "page.jpg", O_WRONLY | O_CREAT, 0644);
  ::close(file);
  ::close(fd);
}

TEST_F(ImportLeftoversTest, AnImportKilledPartWayIsCleanedUpAndImportedOnceAndWhole) {
  writeComic("tale.zip");
  scaner().setPageWorkerCount(2);
  for (const std::size_t killAfterPage : {0u, 5u}) {
    SCOPED_TRACE(killAfterPage);
    const pid_t pid = ::fork();
    if (pid == 0) {
      FileScaner::sharedScaner().setPageWrittenObserver([killAfterPage](std::size_t index) {
        if (index == killAfterPage) ::raise(SIGKILL);
      });
      FileScaner::sharedScaner().scanFileInDocumentByUser(false);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  // The second scan removed what the first killed import left; the second
  // killed import left its extraction folder and its half-filled unpack
  // folder.
  EXPECT_EQ(leftovers().size(), 2u);
  EXPECT_TRUE(storedComics().empty());
  BookshelfManager::resetSharedManager();

  // Other litter: a link to a folder outside (never followed) and a tree
  // deeper than any path can name.
  const fs::path outside = home() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.jpg") << "keep";
  fs::create_directory_symlink(outside, unpackRoot() / "link-to-outside");
  makeDeepTree(unpackRoot() / "deep-leftover", 400);

  scan();
  const auto comics = storedComics();
  ASSERT_EQ(comics.size(), 1u);
  EXPECT_EQ(comics[0].second, kPages);
  EXPECT_EQ(leftovers(), (std::set<std::string>{comics[0].first}));
  EXPECT_TRUE(fs::exists(outside / "keep.jpg"));
  EXPECT_EQ(scaner().addCount(), 1);

  // The stored comic's folder is owned: the next scan keeps it.
  scan();
  EXPECT_EQ(leftovers(), (std::set<std::string>{comics[0].first}));
  EXPECT_EQ(storedComics(), comics);
}

TEST_F(ImportLeftoversTest, ArchivesWithAnOversizedPageOrATooDeepEntryFailWholeAndLeaveNoFolder) {
  ASSERT_TRUE(QKConfig::setIntegerValue(2, "ConfigImportMaxEntryMegabytes"));
  ASSERT_TRUE(QKConfig::setIntegerValue(1, "ConfigImportMaxPageMegabytes"));
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "d/";
  ASSERT_TRUE(writeZip((documents() / "huge.zip").string(),
                       {{"01.jpg", makeJPEGPage(300, 400)}, {"02.jpg", Data(24u << 20, 0)}}));
  // A page that starts as a real picture and runs on past the page bound,
  // though within the entry limit.
  Data runsOn = makeJPEGPage(300, 400, 1);
  runsOn.resize((1u << 20) + 4096, 0);
  ASSERT_TRUE(writeZip((documents() / "runs-on.zip").string(), {{"01.jpg", makeJPEGPage(300, 400)}, {"02.jpg", runsOn}}));
  ASSERT_TRUE(writeZip((documents() / "deep.zip").string(),
                       {{"01.jpg", makeJPEGPage(300, 400)}, {deep + "02.jpg", makeJPEGPage(300, 400)}}));
  // A large entry that is no page is skipped; the comic imports.
  ASSERT_TRUE(writeZip((documents() / "extra.zip").string(),
                       {{"01.jpg", makeJPEGPage(300, 400)}, {"video.bin", Data(24u << 20, 0)}}));
  for (int attempt = 0; attempt < 2; ++attempt) {  // tried again at the next scan, failing again
    logLines.clear();
    scan();
    const auto comics = storedComics();
    ASSERT_EQ(comics.size(), 1u);
    EXPECT_EQ(comics[0].second, 1);
    EXPECT_EQ(leftovers(), (std::set<std::string>{comics[0].first}));
    EXPECT_TRUE(logged("huge.zip")) << "no reason logged for huge.zip";
    EXPECT_TRUE(logged("page larger than the entry size limit: 02.jpg"));
    EXPECT_TRUE(logged("runs-on.zip: page larger than the entry size limit: 02.jpg"));
    EXPECT_TRUE(logged("deep.zip")) << "no reason logged for deep.zip";
    EXPECT_TRUE(logged("nested too deep"));
  }
}

class UnpackFolderCleanerTest : public KLTest {};

TEST_F(UnpackFolderCleanerTest, RemovesTreesOfAnyDepthAndLinksButNeverWhatTheyPointTo) {
  const fs::path outside = home() / "outside";
  fs::create_directories(outside / "sub");
  std::ofstream(outside / "sub" / "keep.jpg") << "keep";
  const fs::path root = home() / "cache";
  makeDeepTree(root / "deep", 600);
  fs::create_directories(root / "plain" / "a");
  std::ofstream(root / "plain" / "a" / "1.jpg") << "x";
  fs::create_directory_symlink(outside, root / "plain" / "a" / "link");
  fs::create_directory_symlink(outside / "sub", root / "link");
  std::ofstream(root / "owned-file") << "x";
  fs::create_directories(root / "owned");

  for (const char* name : {"deep", "plain", "link", "missing"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(UnpackFolderCleaner::removeTree((root / name).string()).ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / name)));
  }
  EXPECT_TRUE(fs::exists(outside / "sub" / "keep.jpg"));

  makeDeepTree(root / "deep-again", 300);
  fs::create_directory_symlink(outside, root / "link-again");
  EXPECT_EQ(UnpackFolderCleaner::removeUnowned(root.string(), {"owned", "owned-file"}), 2u);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(root)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"owned", "owned-file"}));
  EXPECT_TRUE(fs::exists(outside / "sub" / "keep.jpg"));
}

}  // namespace
