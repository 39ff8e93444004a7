/*
 * Exercises the file helpers on real files in the test's own home folder: reading and writing at
 * offsets, building paths under Documents, mapping URLs to local paths and reading the simulated
 * location. Results are checked through the standard filesystem calls where possible, so a helper
 * is not judged by its own answer alone. Steps within a test build on each other, as later ones
 * use the files and folders left by earlier ones.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "QuoralSDK/QKFileIO.h"
#include "QuoralSDK/QKFilePath.h"
#include "QuoralSDK/QKTool.h"
#include "TestEnvironment.h"
#include "foundation/NSBundle.h"

namespace fs = std::filesystem;

namespace {

class QKFileIOTest : public KLTest {};

TEST_F(QKFileIOTest, FileOperations) {
  auto file = (home() / "Documents" / "a.bin").string();
  { std::ofstream(file, std::ios::binary) << "0123456789"; }
  EXPECT_EQ(QKFileIO::getSize(file), 10);
  EXPECT_EQ(QKFileIO::getSize(file + ".missing"), 0);
  // An existing path counts as success whatever it is: the regular file stays a file.
  EXPECT_TRUE(QKFileIO::createDirectory(file));  // something is there already
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_TRUE(QKFileIO::createDirectory((home() / "Documents/x/y").string()));
  EXPECT_TRUE(fs::is_directory(home() / "Documents/x/y"));

  Data buffer;
  // The 2 and the 1 add up to the start position 3, and three bytes from there are "345".
  EXPECT_EQ(QKFileIO::read(file, buffer, 2, 3, 1), 3);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "345");
  // A negative position gives -1 while a missing file gives 0, so a caller can tell the two apart.
  EXPECT_EQ(QKFileIO::read(file, buffer, -5, 3, 1), -1);
  EXPECT_EQ(QKFileIO::read(file + ".missing", buffer, 0, 3, 0), 0);
  // Only two of the three bytes are written, from position 1. They replace "1" and "2", and the
  // rest of the file keeps its place, so the size stays 10.
  EXPECT_TRUE(QKFileIO::write(file, Data{'a', 'b', 'c'}, 0, 2, 1));
  EXPECT_EQ(QKFileIO::readAll(file, buffer), 10);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "0ab3456789");
  EXPECT_FALSE(QKFileIO::write(file, Data{'a'}, -2, 1, 0));

  // Removes the folder with the y inside it. A second call finds nothing and returns false.
  EXPECT_TRUE(QKFileIO::delFile((home() / "Documents/x").string()));
  EXPECT_FALSE(QKFileIO::fileExist((home() / "Documents/x").string()));
  EXPECT_FALSE(QKFileIO::delFile((home() / "Documents/x").string()));
  QKFileIO::addSkipBackupAttributeToPath(file);  // never fails loudly
}

TEST_F(QKFileIOTest, PathBuilderUnderDocuments) {
  QKFilePath path;
  EXPECT_EQ(path.fullFilePath(), (home() / "Documents").string());
  path.setIFilePath("books");
  EXPECT_FALSE(path.pushPathNode("").has_value());
  auto folder = path.pushPathNode("one");
  ASSERT_TRUE(folder);
  EXPECT_TRUE(fs::is_directory(*folder));
  // Creates the file itself and doesn't just build its path.
  auto file = path.addFileName("one/f.txt");
  ASSERT_TRUE(file);
  EXPECT_TRUE(fs::is_regular_file(*file));
  EXPECT_FALSE(path.deletePathNode("nothing"));
  // Goes through although the folder still holds f.txt.
  EXPECT_TRUE(path.deletePathNode("one"));
  EXPECT_FALSE(fs::exists(*folder));
}

TEST_F(QKFileIOTest, Tools) {
  // "10.2" is the case a plain text comparison would get wrong, since "1" sorts before "5". An
  // empty version counts as not after 5.0.
  for (auto [version, after] : {std::pair{"5.0", true}, {"6.1", true}, {"4.3", false}, {"10.2", true}, {"", false}}) {
    EXPECT_EQ(QKTool::isOSVersionAfter5_0(version), after) << version;
  }
  EXPECT_TRUE(QKTool::isOSVersionAfter5_0());

  // The host becomes the first folder under Documents, and the folders above the file are created
  // on the way.
  auto mapped = QKTool::url2Filepath("http://host/a/b.txt");
  ASSERT_TRUE(mapped);
  EXPECT_EQ(*mapped, (home() / "Documents/host/a/b.txt").string());
  EXPECT_TRUE(fs::is_directory(home() / "Documents/host/a"));
  // A URL that ends in a slash has no file name, so "hello" is used.
  EXPECT_EQ(QKTool::url2Filepath("http://host/dir/").value_or(""), (home() / "Documents/host/dir/hello").string());
  EXPECT_FALSE(QKTool::url2Filepath("no scheme").has_value());
  EXPECT_FALSE(QKTool::url2Filepath("").has_value());
  EXPECT_FALSE(QKTool::url2Filepath("http://../../etc/passwd").has_value());
  // Here "a/.." cancels out and the second ".." leaves the host folder, ending at Documents/x.
  // That is refused as well, though it is still inside Documents.
  EXPECT_FALSE(QKTool::url2Filepath("http://host/a/../../x").has_value());
}

TEST_F(QKFileIOTest, CurrentLocationComesFromTheLocationSetting) {
  struct Case {
    const char* setting;  // nullptr: not set
    std::optional<std::string> address;
  };
  // Valid pairs come back with an explicit sign and eight decimals. Half a pair, words, a latitude
  // above 90 and trailing characters all count as no location.
  const Case cases[] = {
      {"31.2304,121.4737", "<+31.23040000,+121.47370000> +/- 10.00m"},
      {"-33.8688,151.2093", "<-33.86880000,+151.20930000> +/- 10.00m"},
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"31.2304", std::nullopt},
      {"north,east", std::nullopt},
      {"91,10", std::nullopt},  // no such latitude
      {"10,20x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(none)");
    // Set on every pass, with an empty object for the unset case, so the location of the pass
    // before does not carry over.
    NSBundle::mainBundle().setSettingsOverrides(c.setting ? Json{{"KLSimulatedLocation", c.setting}} : Json::object());
    auto location = QKTool::getCurLocation();
    if (!c.address) {
      ASSERT_FALSE(location.ok());
      EXPECT_EQ(location.error().message, "no location");
      continue;
    }
    ASSERT_TRUE(location.ok());
    EXPECT_EQ(QKTool::getAddressByLocation(*location), *c.address);
  }
}

}  // namespace
