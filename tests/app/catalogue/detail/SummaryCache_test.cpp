// The per-comic cache of detail replies: written whole, read back, deleted,
// and never touched through an id that is not a plain file name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "TestEnvironment.h"
#include "catalogue/detail/SummaryCache.h"

namespace {

namespace fs = std::filesystem;

Data bytes(const std::string& text) { return Data(text.begin(), text.end()); }

class SummaryCacheTest : public KLTest {
 protected:
  fs::path folder() const { return fs::path(NSStringAdditions::cachePath()) / "SummaryCache"; }
};

TEST_F(SummaryCacheTest, AReplyIsWrittenReadReplacedAndDeleted) {
  ASSERT_FALSE(fs::exists(folder()));
  EXPECT_EQ(SummaryCache::readSummaryData("2001"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(folder()));  // made on first use

  ASSERT_TRUE(SummaryCache::writeSummayData("2001", bytes(R"({"comic": {"comic_id": "2001", "name": "long"}})")));
  EXPECT_EQ(SummaryCache::summaryCachePath("2001"), (folder() / "2001").string());
  EXPECT_EQ(SummaryCache::readSummaryData("2001"), bytes(R"({"comic": {"comic_id": "2001", "name": "long"}})"));

  // A shorter reply replaces the file whole: nothing of the longer one stays.
  ASSERT_TRUE(SummaryCache::writeSummayData("2001", bytes("{}")));
  EXPECT_EQ(SummaryCache::readSummaryData("2001"), bytes("{}"));
  // Written through a temporary file that does not stay behind.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);

  ASSERT_TRUE(SummaryCache::writeSummayData("2002", bytes("{\"x\":1}")));
  SummaryCache::deleteSummaryCache("2001");
  EXPECT_EQ(SummaryCache::readSummaryData("2001"), std::nullopt);
  EXPECT_EQ(SummaryCache::readSummaryData("2002"), bytes("{\"x\":1}"));
  SummaryCache::deleteSummaryCache("2001");  // gone already: nothing happens
  EXPECT_TRUE(fs::is_directory(folder()));
}

TEST_F(SummaryCacheTest, UnsafeIdsReadWriteAndDeleteNothing) {
  ASSERT_TRUE(SummaryCache::writeSummayData("2001", bytes("{}")));
  // A file beside the folder that a path escape would reach.
  const fs::path outside = fs::path(NSStringAdditions::cachePath()) / "victim";
  { std::ofstream(outside) << "keep"; }

  const std::optional<std::string> unsafe[] = {std::nullopt, "",          ".",          "..",        "../victim",
                                                "a/b",        "/etc/passwd", "a\\b",       "..\\victim", std::string("a\0b", 3),
                                                "line\nbreak", "tab\there",  "\x7f"};
  for (const auto& id : unsafe) {
    SCOPED_TRACE(id ? ::testing::PrintToString(*id) : "nil");
    EXPECT_EQ(SummaryCache::summaryCachePath(id), std::nullopt);
    EXPECT_FALSE(SummaryCache::writeSummayData(id, bytes("{\"evil\":1}")));
    EXPECT_EQ(SummaryCache::readSummaryData(id), std::nullopt);
    SummaryCache::deleteSummaryCache(id);
  }
  EXPECT_TRUE(fs::is_directory(folder()));
  EXPECT_EQ(SummaryCache::readSummaryData("2001"), bytes("{}"));
  std::ifstream kept(outside);
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

TEST_F(SummaryCacheTest, AFolderInTheWayIsNeitherReadNorRemoved) {
  fs::create_directories(folder() / "2003" / "inside");
  EXPECT_EQ(SummaryCache::readSummaryData("2003"), std::nullopt);
  SummaryCache::deleteSummaryCache("2003");
  EXPECT_TRUE(fs::is_directory(folder() / "2003" / "inside"));
  EXPECT_FALSE(SummaryCache::writeSummayData("2003", bytes("{}")));
}

}  // namespace
