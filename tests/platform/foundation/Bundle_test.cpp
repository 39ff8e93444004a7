/*
 * Checks how the main bundle finds resources, reads its info values and settings, and looks up
 * localized text. Most tests run against a small bundle that the fixture writes into the test's
 * home folder and then makes the main one, so each expected value can be found in SetUp().
 * Overrides lie on top of the info values and are replaced as a whole, while a missing text falls
 * back to its key. The last test uses no such fixture and checks the bundle that ships with the
 * program.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"

namespace {
class BundleTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    bundleDir = home() / "bundle";
    std::filesystem::create_directories(bundleDir / "day_theme.bundle");
    // Each temporary stream closes its file at the end of the statement, so all the files are
    // complete before the bundle path is set. Path lookup needs the files only to exist, so their
    // content is no real image.
    std::ofstream(bundleDir / "day_theme.bundle" / "navbar_bg.png") << "png";
    std::ofstream(bundleDir / "logo.png") << "png";
    std::filesystem::create_directories(bundleDir / "layouts");
    std::ofstream(bundleDir / "layouts" / "AboutViewController.json") << "{}";
    // Holds both a string and an integer value, so the tests can tell typed reading from reading
    // as text.
    std::ofstream(bundleDir / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleVersion</key><string>1.2.0</string>
<key>KLApiHost</key><string>api.example</string>
<key>KLPort</key><integer>8080</integer>
</dict></plist>)";
    // The raw string keeps the backslashes, so the escapes reach the parser undecoded. The first
    // comment contains quotes and an equals sign that must not be taken for an entry.
    std::ofstream(bundleDir / "Localizable.strings") << R"(/* a comment with "quotes" = "no"; */
"Tips" = "提示";   // trailing comment
"Escaped" = "say \"hi\"\n\\end";
"Unicode" = "\U6f2b\UD83D\UDE00";
BareKey = "bare";
"Twice" = "first";
"Twice" = "second";
)";
    NSBundle::setMainBundlePath(bundleDir.string());
  }

  std::filesystem::path bundleDir;
};

TEST_F(BundleTest, ResourcePathsAndSubBundles) {
  NSBundle& bundle = NSBundle::mainBundle();
  EXPECT_EQ(bundle.pathForResource("logo", "png"), (bundleDir / "logo.png").string());
  // The extension may be given apart, as part of the name, or both ways; in the last case it must
  // not be added twice.
  EXPECT_EQ(bundle.pathForResource("logo.png", ""), (bundleDir / "logo.png").string());
  EXPECT_EQ(bundle.pathForResource("logo.png", "png"), (bundleDir / "logo.png").string());
  EXPECT_EQ(bundle.pathForResource("day_theme.bundle/navbar_bg", "png"),
            (bundleDir / "day_theme.bundle" / "navbar_bg.png").string());
  EXPECT_EQ(bundle.pathForResource("AboutViewController", "json", "layouts"),
            (bundleDir / "layouts" / "AboutViewController.json").string());
  EXPECT_FALSE(bundle.pathForResource("missing", "png").has_value());
  // This path would lead back to logo.png, which exists, so the refusal comes from the ".." and
  // not from a missing file.
  EXPECT_FALSE(bundle.pathForResource("../bundle/logo", "png").has_value());  // never outside the bundle
  EXPECT_FALSE(bundle.pathForResource("/etc/passwd", "").has_value());

  auto theme = bundle.bundleWithName("day_theme");
  ASSERT_TRUE(theme.has_value());
  EXPECT_EQ(theme->resourcePath(), (bundleDir / "day_theme.bundle").string());
  EXPECT_EQ(theme->pathForResource("navbar_bg", "png"), (bundleDir / "day_theme.bundle" / "navbar_bg.png").string());
  // The name works with or without the ".bundle" ending.
  EXPECT_TRUE(bundle.bundleWithName("day_theme.bundle").has_value());
  EXPECT_FALSE(bundle.bundleWithName("night_theme").has_value());
}

TEST_F(BundleTest, InfoValuesAndSettingsOverrides) {
  NSBundle& bundle = NSBundle::mainBundle();
  EXPECT_EQ(bundle.bundleVersion(), "1.2.0");
  EXPECT_EQ(bundle.buildSetting("KLApiHost"), "api.example");
  // buildSetting() turns the integer into text, while objectForInfoDictionaryKey() keeps it a
  // number. For a missing key the first gives an empty string and the second null.
  EXPECT_EQ(bundle.buildSetting("KLPort"), "8080");
  EXPECT_EQ(bundle.objectForInfoDictionaryKey("KLPort"), Json(8080));
  EXPECT_EQ(bundle.buildSetting("Missing"), "");
  EXPECT_TRUE(bundle.objectForInfoDictionaryKey("Missing").is_null());

  bundle.setSettingsOverrides(Json{{"KLApiHost", "127.0.0.1:18080"}, {"KLNew", 5}});
  EXPECT_EQ(bundle.buildSetting("KLApiHost"), "127.0.0.1:18080");
  EXPECT_EQ(bundle.buildSetting("KLNew"), "5");
  EXPECT_EQ(bundle.bundleVersion(), "1.2.0");  // keys not overridden stay
  // An empty object removes the earlier overrides, so the value from Info.plist shows again.
  bundle.setSettingsOverrides(Json::object());
  EXPECT_EQ(bundle.buildSetting("KLApiHost"), "api.example");
}

TEST_F(BundleTest, LocalizedStringsWithEscapesAndTheKeyWhenMissing) {
  EXPECT_EQ(NSLocalizedString("Tips"), "提示");
  EXPECT_EQ(NSLocalizedString("Escaped"), "say \"hi\"\n\\end");
  // \U6f2b is one character, while \UD83D\UDE00 is a surrogate pair that must be joined into
  // U+1F600, whose UTF-8 form is the four bytes F0 9F 98 80.
  EXPECT_EQ(NSLocalizedString("Unicode"), "漫\xF0\x9F\x98\x80");
  EXPECT_EQ(NSLocalizedString("BareKey"), "bare");
  // When a key is repeated, the later entry wins.
  EXPECT_EQ(NSLocalizedString("Twice"), "second");
  EXPECT_EQ(NSLocalizedString("NoSuchKey"), "NoSuchKey");
  EXPECT_EQ(NSBundle::mainBundle().localizedString("Tips", "OtherTable"), "Tips");

  // UTF-16 with a byte-order mark, as such files often come.
  const Data utf16 = {0xFF, 0xFE, '"', 0, 'k', 0, '"', 0, '=', 0, '"', 0, 0x2B, 0x6F, '"', 0, ';', 0};
  // FF FE marks little-endian order, so the bytes 2B 6F are read as U+6F2B, which is 漫.
  auto table = NSBundle::parseStrings(utf16);
  ASSERT_TRUE(table.ok());
  EXPECT_EQ(table->at("k"), "漫");
  // In turn: no closing semicolon, no value, an unclosed key, an unclosed comment, and no key.
  for (const char* bad : {"\"a\" = \"b\"", "\"a\" = ", "\"a = \"b\";", "/* open", "= \"b\";"}) {
    EXPECT_FALSE(NSBundle::parseStrings(Data(bad, bad + std::strlen(bad))).ok()) << bad;
  }
}

TEST_F(BundleTest, SettingsFilesAsJsonOrPropertyList) {
  const std::string json = (home() / "settings.json").string();
  std::ofstream(json) << R"({"KLApiHost": "127.0.0.1:1"})";
  auto fromJson = NSBundle::readSettingsFile(json);
  ASSERT_TRUE(fromJson.ok());
  EXPECT_EQ((*fromJson)["KLApiHost"], "127.0.0.1:1");

  auto fromPlist = NSBundle::readSettingsFile((bundleDir / "Info.plist").string());
  ASSERT_TRUE(fromPlist.ok());
  // Values keep their types in this format too: the port is the number 8080, not text.
  EXPECT_EQ((*fromPlist)["KLPort"], 8080);

  const std::string broken = (home() / "broken.json").string();
  std::ofstream(broken) << R"({"KLApiHost": )";
  EXPECT_FALSE(NSBundle::readSettingsFile(broken).ok());
  const std::string array = (home() / "array.json").string();
  std::ofstream(array) << R"(["not", "an", "object"])";
  // The file is valid JSON, but settings must be an object with named values, so an array is
  // refused.
  EXPECT_FALSE(NSBundle::readSettingsFile(array).ok());
  EXPECT_FALSE(NSBundle::readSettingsFile((home() / "missing.json").string()).ok());
}

class ShippedBundleTest : public KLTest {};

TEST_F(ShippedBundleTest, TheRepositoryBundleAnswers) {
  NSBundle& bundle = NSBundle::mainBundle();
  EXPECT_EQ(bundle.buildSetting("CFBundleName"), "KoluLumeta");
  EXPECT_FALSE(bundle.bundleVersion().empty());
  EXPECT_EQ(bundle.buildSetting("DeviceInterface"), "en0");
  // Only the presence of these settings is checked, so their values can change without touching
  // the test.
  for (const char* key : {"KLApiHost", "KLStatisticsHost", "KLWebHost", "KLDravoApiBaseURL", "KLDravoAppKey",
                          "KLDravoAppSecret", "KLDravoRedirectURI", "KLAnalyticsHost", "KLAnalyticsKey",
                          "KLMessagingAppId", "KLStoreReviewURLFormat", "KLAboutWebsiteURL", "KLAboutDravoURL"}) {
    EXPECT_FALSE(bundle.buildSetting(key).empty()) << key;
  }
  const Json schemes = bundle.objectForInfoDictionaryKey("CFBundleURLTypes");
  std::vector<std::string> all;
  for (const Json& type : schemes) {
    for (const Json& scheme : type["CFBundleURLSchemes"]) all.push_back(scheme.get<std::string>());
  }
  // The schemes are compared in order. The last must equal the messaging app id, because the
  // messaging app returns to the program through an address with that scheme.
  EXPECT_EQ(all, (std::vector<std::string>{"kolu-lumeta", "kl-invoke", bundle.buildSetting("KLMessagingAppId")}));
  EXPECT_EQ(NSLocalizedString("OK"), "确定");
  EXPECT_TRUE(bundle.pathForResource("config", "plist").has_value());
}
}  // namespace
