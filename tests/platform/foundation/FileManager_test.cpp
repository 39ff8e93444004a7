/*
 * Exercises the file manager on real files below the fixture's home folder, and checks results
 * with direct system calls where its own answers would prove too little. Each test builds a small
 * tree through at() and write(), then looks at both the returned status and what is left on disk.
 * Symbolic links run through several tests, since listing, copying and removing must treat a link
 * as an item of its own.
 */
#include <dirent.h>
#include <fstream>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "foundation/NSFileManager.h"

namespace {
class FileManagerTest : public KLTest {
 protected:
  NSFileManager& files = NSFileManager::defaultManager();
  std::string at(const std::string& relative) const { return (home() / relative).string(); }
  // A failed ASSERT returns from this helper only, so the calling test is marked as failed but
  // runs on.
  void write(const std::string& relative, const std::string& text) {
    ASSERT_TRUE(files.writeAtomically(at(relative), std::string_view(text)).ok());
  }
};

TEST_F(FileManagerTest, CreateWriteReadAndAttributes) {
  ASSERT_TRUE(files.createDirectoryAtPath(at("a/b/c")).ok());
  EXPECT_TRUE(files.createDirectoryAtPath(at("a/b/c")).ok());             // existing folder is fine
  EXPECT_FALSE(files.createDirectoryAtPath(at("a/b/c"), false).ok());     // unless asked for exactly one
  write("a/b/c/page.txt", "hello");
  write("a/b/c/page.txt", "hi");  // replaced, not appended
  EXPECT_EQ(files.contentsAtPath(at("a/b/c/page.txt")), (Data{'h', 'i'}));
  EXPECT_FALSE(files.contentsAtPath(at("missing")).has_value());
  // A folder has no contents to read, so it answers like a missing file.
  EXPECT_FALSE(files.contentsAtPath(at("a")).has_value());

  // Starts as true so that the false below must have been written by the call. The folder check
  // then has to turn it back.
  bool isDirectory = true;
  EXPECT_TRUE(files.fileExistsAtPath(at("a/b/c/page.txt"), isDirectory));
  EXPECT_FALSE(isDirectory);
  EXPECT_TRUE(files.fileExistsAtPath(at("a/b"), isDirectory));
  EXPECT_TRUE(isDirectory);

  // This value needs more than the 53 bits of a double, so a detour through floating-point seconds
  // would change its last digits.
  ASSERT_TRUE(files.setModificationTime(at("a/b/c/page.txt"), 1367888703123456789LL).ok());
  auto attributes = files.attributesOfItemAtPath(at("a/b/c/page.txt"));
  ASSERT_TRUE(attributes.ok());
  EXPECT_EQ(attributes->size, 2u);
  EXPECT_EQ(attributes->modificationTimeNs, 1367888703123456789LL);  // whole nanoseconds kept
  EXPECT_TRUE(attributes->isRegularFile);
  EXPECT_FALSE(files.attributesOfItemAtPath(at("nope")).ok());

  // No temporary files are left behind by atomic writes.
  EXPECT_EQ(*files.contentsOfDirectoryAtPath(at("a/b/c")), std::vector<std::string>{"page.txt"});
  // Writing does not create missing parent folders.
  EXPECT_FALSE(files.writeAtomically(at("no/such/folder/file"), std::string_view("x")).ok());
}

TEST_F(FileManagerTest, ListingsKeepFileSystemOrderAndNeverFollowLinks) {
  for (const char* name : {"zeta", "alpha", "mid", "Beta"}) write(name, name);
  ASSERT_TRUE(files.createDirectoryAtPath(at("folder/inner")).ok());
  write("folder/inner/deep.txt", "d");
  // Lies apart from the folder under test, so the test has to remove it itself at the end.
  const auto outside = makeTempDir("kl-outside");
  std::ofstream(outside / "secret.txt") << "outside";
  ASSERT_EQ(::symlink(outside.c_str(), at("folder/link").c_str()), 0);

  // Reads the order straight from the system as the reference. Nothing may be created or removed
  // in the folder between this scan and the listing compared with it.
  std::vector<std::string> raw;
  DIR* dir = ::opendir(home().c_str());
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") raw.push_back(name);
  }
  ::closedir(dir);
  EXPECT_EQ(*files.contentsOfDirectoryAtPath(home().string()), raw);

  auto subpaths = files.subpathsOfDirectoryAtPath(at("folder"));
  ASSERT_TRUE(subpaths.ok());
  // Subpaths come in no promised order, so they are sorted before comparing. "link" is listed, but
  // "link/secret.txt" must not be, as that would mean the walk had entered the link.
  std::sort(subpaths->begin(), subpaths->end());
  EXPECT_EQ(*subpaths, (std::vector<std::string>{"inner", "inner/deep.txt", "link"}));
  auto link = files.attributesOfItemAtPath(at("folder/link"));
  EXPECT_TRUE(link->isSymbolicLink);

  // Removing the folder removes the link, never what it points to.
  ASSERT_TRUE(files.removeItemAtPath(at("folder")).ok());
  EXPECT_FALSE(files.fileExistsAtPath(at("folder")));
  EXPECT_TRUE(files.fileExistsAtPath((outside / "secret.txt").string()));
  EXPECT_FALSE(files.removeItemAtPath(at("folder")).ok());
  EXPECT_FALSE(files.contentsOfDirectoryAtPath(at("folder")).ok());
  std::filesystem::remove_all(outside);
}

TEST_F(FileManagerTest, MoveAndCopyRefuseToOverwrite) {
  ASSERT_TRUE(files.createDirectoryAtPath(at("src/sub")).ok());
  write("src/sub/1.jpg", "one");
  // A relative target is resolved from the link's own folder, so the copied alias leads to the
  // copied picture.
  ASSERT_EQ(::symlink("sub/1.jpg", at("src/alias").c_str()), 0);

  ASSERT_TRUE(files.copyItemAtPath(at("src"), at("copy")).ok());
  EXPECT_EQ(files.contentsAtPath(at("copy/sub/1.jpg")), (Data{'o', 'n', 'e'}));
  EXPECT_TRUE(files.attributesOfItemAtPath(at("copy/alias"))->isSymbolicLink);
  // The target exists from the first copy, so a second one must fail instead of merging or
  // replacing.
  EXPECT_FALSE(files.copyItemAtPath(at("src"), at("copy")).ok());

  ASSERT_TRUE(files.moveItemAtPath(at("src"), at("moved")).ok());
  EXPECT_FALSE(files.fileExistsAtPath(at("src")));
  EXPECT_TRUE(files.fileExistsAtPath(at("moved/sub/1.jpg")));
  EXPECT_FALSE(files.moveItemAtPath(at("moved"), at("copy")).ok());
  EXPECT_FALSE(files.moveItemAtPath(at("gone"), at("elsewhere")).ok());
}

TEST_F(FileManagerTest, SkipBackupAttributeIsTheSingleByteOne) {
  write("store.sqlite", "db");
  // The call returns false where the attribute can't be stored, which says nothing about its
  // value, so the test is skipped.
  if (!files.addSkipBackupAttribute(at("store.sqlite"))) {
    GTEST_SKIP() << "this file system has no user extended attributes";
  }
  // Larger than the one byte expected, so that a longer value would show in the returned size.
  unsigned char value[4] = {};
  const ssize_t size = ::getxattr(at("store.sqlite").c_str(), "user.com.apple.MobileBackup", value, sizeof value);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(value[0], 1);
  EXPECT_FALSE(files.addSkipBackupAttribute(at("missing")));  // failure is an answer, not a crash
}

// Slashes at the seam collapse to one, and an empty side adds none, so joining "" and "b" stays
// relative.
TEST(NSFileManagerJoin, OneSlash) {
  EXPECT_EQ(NSFileManager::join("/a", "b"), "/a/b");
  EXPECT_EQ(NSFileManager::join("/a/", "/b"), "/a/b");
  EXPECT_EQ(NSFileManager::join("", "b"), "b");
  EXPECT_EQ(NSFileManager::join("/a", ""), "/a");
}
}  // namespace
