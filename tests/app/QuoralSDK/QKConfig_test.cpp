/*
 * Checks the settings store, a property list under Library/Caches that is filled from the bundle's
 * config.plist on first use. Each test points the main bundle at a temporary folder with a small
 * seed, works through QKConfig's static calls, then compares what they return with what the file
 * holds. Bundle path and store are shared state, so the fixture sets the path before a test and
 * puts the default back afterwards. Damaged content, a missing seed and writers on several threads
 * are covered too.
 */
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "QuoralSDK/QKConfig.h"
#include "TestEnvironment.h"
#include "foundation/NSBundle.h"
#include "foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

class QKConfigTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    bundle_ = makeTempDir("kl-bundle");
    PlistDictionary seed;
    seed.set("ConfigDownloadOnlyInWIFI", true);
    seed.set("ConfigDefaultDownloadStackSizeKey", 1);
    seed.set("Greeting", "hello");
    ASSERT_TRUE(PropertyList::writeFile(PlistValue(seed), (bundle_ / "config.plist").string()).ok());
    // Comes after the seed is written, so the bundle is complete before QKConfig can look for it.
    NSBundle::setMainBundlePath(bundle_.string());
  }
  void TearDown() override {
    // The default path is restored before the folder is removed, so the main bundle never points
    // at a deleted place.
    NSBundle::setMainBundlePath(NSBundle::defaultBundlePath());
    fs::remove_all(bundle_);
    KLTest::TearDown();
  }
  static PlistDictionary storedDictionary() {
    // Reads the file directly instead of through QKConfig, to show what was really persisted. A
    // file that can't be read counts as an empty dictionary.
    auto value = PropertyList::readFile(QKConfig::configPath());
    return value.ok() && value->isDictionary() ? *value->asDictionary() : PlistDictionary{};
  }

  fs::path bundle_;
};

TEST_F(QKConfigTest, FirstReadSeedsTheStore) {
  // Has to stay ahead of the first read, which creates the file.
  EXPECT_FALSE(fs::exists(fs::path(home()) / "Library/Caches/config.plist"));
  EXPECT_TRUE(QKConfig::readBoolWithKey("ConfigDownloadOnlyInWIFI", false));
  EXPECT_EQ(QKConfig::readIntegerWithKey("ConfigDefaultDownloadStackSizeKey", 5), 1);
  EXPECT_EQ(QKConfig::configPath(), (fs::path(home()) / "Library/Caches/config.plist").string());
  EXPECT_TRUE(fs::exists(QKConfig::configPath()));
  EXPECT_EQ(QKConfig::readMainValueWithKey("Greeting").value_or(Json()), "hello");
}

TEST_F(QKConfigTest, IntegersAndBooleansPersistAsText) {
  ASSERT_TRUE(QKConfig::setIntegerValue(3, "baseCounter"));
  ASSERT_TRUE(QKConfig::setBoolValue(false, "CheckUpdateNoLongerKey"));
  auto stored = storedDictionary();
  ASSERT_TRUE(stored.find("baseCounter") && stored.find("baseCounter")->isString());
  EXPECT_EQ(*stored.find("baseCounter")->asString(), "3");
  EXPECT_EQ(*stored.find("CheckUpdateNoLongerKey")->asString(), "0");
  EXPECT_EQ(QKConfig::readIntegerWithKey("baseCounter", 0), 3);
  // Any number but zero reads as true: the stored text is "3".
  EXPECT_TRUE(QKConfig::readBoolWithKey("baseCounter", false));
  EXPECT_FALSE(QKConfig::readBoolWithKey("CheckUpdateNoLongerKey", true));  // a stored value wins
  EXPECT_TRUE(QKConfig::readBoolWithKey("Missing", true));

  ASSERT_TRUE(QKConfig::setValue("abc", "Text"));
  // The default stands in only for a missing key. "abc" is present but not a number, so the result
  // is 0 and not 9, and the boolean below is false although its default is true.
  EXPECT_EQ(QKConfig::readIntegerWithKey("Text", 9), 0);
  EXPECT_FALSE(QKConfig::readBoolWithKey("Text", true));
  EXPECT_EQ(QKConfig::readValueWithKey("Text").value_or(Json()), "abc");
}

TEST_F(QKConfigTest, MissingValueOrKeyIsRefused) {
  ASSERT_TRUE(QKConfig::setIntegerValue(1, "kept"));
  auto before = storedDictionary();
  EXPECT_FALSE(QKConfig::setValue(Json(), "kept"));
  EXPECT_FALSE(QKConfig::setValue("x", ""));
  EXPECT_EQ(storedDictionary(), before);
}

TEST_F(QKConfigTest, CorruptStoreIsReseededFromTheBundle) {
  ASSERT_TRUE(QKConfig::setIntegerValue(7, "baseCounter"));
  { std::ofstream(QKConfig::configPath(), std::ios::trunc) << "<plist><dict><key>half"; }
  // The seed has no baseCounter, so -1 is the caller's default and shows that the 7 was lost with
  // the damaged file.
  EXPECT_EQ(QKConfig::readIntegerWithKey("baseCounter", -1), -1);  // the old content is gone
  EXPECT_TRUE(QKConfig::readBoolWithKey("ConfigDownloadOnlyInWIFI", false));
  EXPECT_TRUE(QKConfig::setIntegerValue(8, "baseCounter"));
  EXPECT_EQ(QKConfig::readIntegerWithKey("baseCounter", -1), 8);
}

TEST_F(QKConfigTest, WithoutSeedReadsGiveDefaultsAndWritesFail) {
  fs::remove(bundle_ / "config.plist");
  EXPECT_EQ(QKConfig::readIntegerWithKey("baseCounter", 4), 4);
  // A write needs the store, and without a seed none is created, so it fails and leaves no file
  // behind.
  EXPECT_FALSE(QKConfig::setIntegerValue(1, "baseCounter"));
  EXPECT_FALSE(fs::exists(fs::path(home()) / "Library/Caches/config.plist"));
}

TEST_F(QKConfigTest, ConcurrentWritersKeepEveryKey) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      // Each thread writes its own ten keys, such as "key2_7". If two writers changed the shared
      // file from the same old content, one key would vanish and read as -1 below.
      for (int i = 0; i < 10; ++i) (void)QKConfig::setIntegerValue(i, "key" + std::to_string(t) + "_" + std::to_string(i));
    });
  }
  for (auto& writer : writers) writer.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(QKConfig::readIntegerWithKey("key" + std::to_string(t) + "_" + std::to_string(i), -1), i);
    }
  }
}

}  // namespace
