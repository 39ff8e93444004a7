/*
 * Tests the scanner's static helpers without importing anything: finding archives, listing pages,
 * and computing page and cover sizes. The listing tests build trees of one-byte files below the
 * test home, so names alone decide what is found.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "TestEnvironment.h"
#include "library/import/FileScaner.h"

namespace fs = std::filesystem;

namespace {
class FileScanerPathsTest : public KLTest {
 protected:
  void touch(const fs::path& relative) {
    fs::create_directories((home() / relative).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // listing.
    std::ofstream(home() / relative) << "x";
  }
};

TEST_F(FileScanerPathsTest, ArchivesAreFoundBelowTheFolderButNotHiddenOnesOrLinks) {
  touch("Documents/a.zip");
  touch("Documents/sub/b.RAR");
  touch("Documents/.hidden.zip");
  touch("Documents/.secret/c.zip");
  touch("Documents/notes.txt");
  touch("Documents/zip");
  // Following this link would add loop/b.RAR to the result.
  fs::create_directory_symlink(home() / "Documents/sub", home() / "Documents/loop");
  // Extensions match with or without a leading dot and in either case.
  const auto found = FileScaner::scanFileInPath((home() / "Documents").string(), {".zip", "rar"});
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), (std::set<std::string>{"a.zip", "sub/b.RAR"}));
  EXPECT_TRUE(FileScaner::scanFileInPath((home() / "Documents").string(), {}).empty());
}

TEST_F(FileScanerPathsTest, PagesComeInByteOrderFolderBeforeSubfolders) {
  for (const char* name : {"10.jpeg", "02.PNG", "01.jpg", "B.jpg", "a.jpg", "sub/01.jpg", "notes.txt", ".x.jpg"}) {
    touch(fs::path("pages") / name);
  }
  // Byte order puts digits before capitals and capitals before small letters.
  EXPECT_EQ(FileScaner::getImagePathByPath((home() / "pages").string()),
            (std::vector<std::string>{"01.jpg", "02.PNG", "10.jpeg", "B.jpg", "a.jpg", "sub/01.jpg"}));
}

TEST_F(FileScanerPathsTest, PageAndCoverSizes) {
  EXPECT_EQ(FileScaner::scaleToDestinationSizeFromSize({1280, 1800}), (CGSize{640, 900}));
  EXPECT_EQ(FileScaner::scaleToDestinationSizeFromSize({600, 900}), (CGSize{600, 900}));
  // The factors are 92/640 and 125/900; the larger, 0.14375, gives 92 x 129.375, unrounded.
  const CGSize cover = FileScaner::scaleToThumbnailSizeFromSize({640, 900});
  EXPECT_DOUBLE_EQ(cover.width, 92);
  EXPECT_DOUBLE_EQ(cover.height, 129.375);
  EXPECT_EQ(FileScaner::scaleToThumbnailSizeFromSize({0, 0}), CGSizeZero);
}
}  // namespace
