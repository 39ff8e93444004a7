/*
 * Checks NSUserDefaults against the preferences file in the test's sandbox home. Setters change
 * values in memory, synchronize writes them out, and resetStandardUserDefaults drops the memory so
 * that the file is read again. Tests of persistence therefore set, synchronize, reset and then
 * read, in that order.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/Sandbox.h"

namespace {
class UserDefaultsTest : public KLTest {};

TEST_F(UserDefaultsTest, ValuesSurviveAReloadWithTheirTypes) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  PlistDictionary visited;
  visited.set("StoreViewController", true);
  defaults.setInteger(1, "AppNewSkinCountKey");
  defaults.setDouble(0.75, "CartoonBrightValue");
  defaults.setBool(true, "SoftFirstActiveKey");
  defaults.setString("3.2.0", "AppInnerVersion");
  // The fraction .25 is exact in binary, so the comparison after the reload shows that dates keep
  // parts of a second.
  defaults.setDate(NSDate(1367888703.25), "lastCheck");
  defaults.setData(Data{1, 2, 3}, "blob");
  defaults.setObject(PlistArray{"zh-Hans", "en"}, "AppleLanguages");
  defaults.setObject(visited, "AwardStarControlKey");
  // The reset below discards whatever was not written, so the test stops here if the write fails.
  ASSERT_TRUE(defaults.synchronize().ok());
  EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(Sandbox::preferencesPath() + "/com.kolulumeta.client.plist"));

  NSUserDefaults::resetStandardUserDefaults();  // reread from disk
  // The defaults are fetched anew, so the checks do not depend on the reference taken before the
  // reset.
  auto& reloaded = NSUserDefaults::standardUserDefaults();
  // The stored kind is checked besides the value, because an integer 1 that came back as true or
  // 1.0 would be a change of type.
  EXPECT_TRUE(reloaded.objectForKey("AppNewSkinCountKey")->isInteger());
  EXPECT_EQ(reloaded.integerForKey("AppNewSkinCountKey"), 1);
  EXPECT_TRUE(reloaded.objectForKey("CartoonBrightValue")->isReal());
  EXPECT_DOUBLE_EQ(reloaded.doubleForKey("CartoonBrightValue"), 0.75);
  EXPECT_TRUE(reloaded.objectForKey("SoftFirstActiveKey")->isBool());
  EXPECT_TRUE(reloaded.boolForKey("SoftFirstActiveKey"));
  EXPECT_EQ(reloaded.stringForKey("AppInnerVersion"), "3.2.0");
  EXPECT_DOUBLE_EQ(reloaded.dateForKey("lastCheck")->timeIntervalSince1970(), 1367888703.25);
  EXPECT_EQ(reloaded.dataForKey("blob"), (Data{1, 2, 3}));
  EXPECT_EQ(reloaded.arrayForKey("AppleLanguages")->front(), PlistValue("zh-Hans"));
  EXPECT_EQ(reloaded.dictionaryForKey("AwardStarControlKey")->size(), 1u);
  EXPECT_EQ(reloaded.jsonForKey("AppleLanguages"), Json::parse(R"(["zh-Hans","en"])"));
}

TEST_F(UserDefaultsTest, PresenceRemovalAndMissingKeys) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  EXPECT_FALSE(defaults.hasKey("comicReadMode"));
  // A missing key reads as 0 here, just like a stored zero; hasKey is what tells the two apart.
  EXPECT_EQ(defaults.integerForKey("comicReadMode"), 0);
  EXPECT_FALSE(defaults.boolForKey("comicReadMode"));
  EXPECT_FALSE(defaults.stringForKey("comicReadMode").has_value());
  EXPECT_TRUE(defaults.jsonForKey("comicReadMode").is_null());

  defaults.setInteger(0, "comicReadMode");  // a stored zero is present
  EXPECT_TRUE(defaults.hasKey("comicReadMode"));
  defaults.setString("yes", "showHelpView");
  EXPECT_FALSE(defaults.arrayForKey("showHelpView").has_value());  // wrong kind gives nothing

  // Both keys are removed before the one synchronize, so the reload shows that removal holds in
  // the written file as well as in memory.
  defaults.removeObjectForKey("comicReadMode");
  defaults.setObject(PlistValue(), "showHelpView");  // null removes
  ASSERT_TRUE(defaults.synchronize().ok());
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().hasKey("comicReadMode"));
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().hasKey("showHelpView"));
}

TEST_F(UserDefaultsTest, UnwrittenChangesAreNotOnDiskAndACorruptFileStartsEmpty) {
  NSUserDefaults::standardUserDefaults().setBool(true, "pending");
  NSUserDefaults::resetStandardUserDefaults();  // drops without writing
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().hasKey("pending"));

  // The bytes go straight to the file, behind the back of the defaults, so the reset that follows
  // is needed for them to be read.
  ASSERT_TRUE(NSFileManager::defaultManager().writeAtomically(NSUserDefaults::standardPath(), std::string_view("garbage")).ok());
  NSUserDefaults::resetStandardUserDefaults();
  auto& defaults = NSUserDefaults::standardUserDefaults();
  EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
  defaults.setInteger(5, "help_type");
  // Unreadable content must not block later saves.
  EXPECT_TRUE(defaults.synchronize().ok());
}

TEST_F(UserDefaultsTest, FollowsTheSandboxHome) {
  NSUserDefaults::standardUserDefaults().setString("first", "where");
  ASSERT_TRUE(NSUserDefaults::standardUserDefaults().synchronize().ok());

  const auto otherHome = makeTempDir("kl-home2");
  ASSERT_TRUE(Sandbox::setHome(otherHome.string()).ok());
  // No reset is called here: moving the home is enough to make the shared defaults use the other
  // home's file, which has no such key.
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().hasKey("where"));
  // The first home is restored before the second directory is deleted, so the defaults are not
  // left pointing at a removed folder.
  ASSERT_TRUE(Sandbox::setHome(home().string()).ok());
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey("where"), "first");
  std::filesystem::remove_all(otherHome);
}
}  // namespace
