#include <gtest/gtest.h>

#include "QuoralSDK/Additions/NSArray+Additions.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSURL+Additions.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "QuoralSDK/Additions/UIColor+Additions.h"
#include "QuoralSDK/Additions/UIFont+Additions.h"
#include "TestEnvironment.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

namespace {

TEST(SmallerCategoriesTest, ColorsFromHex) {
  auto reference = UIColorAdditions::colorWithHexString("#FFAA00");
  ASSERT_TRUE(reference);
  for (const char* text : {"0xffaa00", "  ffaa00 \n", "0XFFAA00"}) {
    auto color = UIColorAdditions::colorWithHexString(text);
    ASSERT_TRUE(color) << text;
    EXPECT_EQ(*color, *reference) << text;
  }
  for (const char* text : {"FFF", "#FFAA0", "#FFAA0011", ""}) EXPECT_EQ(UIColorAdditions::colorWithHexString(text), nullptr) << text;
  EXPECT_EQ(*UIColorAdditions::colorWithHexString("GG0000"), *UIColorAdditions::colorWithHexString("000000"));
}

TEST(SmallerCategoriesTest, SmartUrlsAndQueries) {
  EXPECT_EQ(NSURLAdditions::smartURLForString(" example.com\t")->absoluteString(), "http://example.com");
  EXPECT_EQ(NSURLAdditions::smartURLForString("HTTPS://example.com/a")->absoluteString(), "HTTPS://example.com/a");
  EXPECT_FALSE(NSURLAdditions::smartURLForString("ftp://example.com").has_value());
  EXPECT_FALSE(NSURLAdditions::smartURLForString(" \t").has_value());
  EXPECT_EQ(NSURLAdditions::parseURLQueryString("a=1&b=%E4%B8%AD&c&d=1=2&a=3"), Json::parse(R"({"a":"3","b":"中"})"));
}

TEST(SmallerCategoriesTest, MicroblogDates) {
  EXPECT_EQ(NSArrayAdditions::getTimeValueForKey("Tue May 07 09:05:03 +0800 2013", 5), 1367888703);
  EXPECT_EQ(NSArrayAdditions::getTimeValueForKey("Tue, 07 May 2013 01:05:03 +0000", 5), 1367888703);
  EXPECT_EQ(NSArrayAdditions::getTimeValueForKey(Json(), 5), 5);
  EXPECT_EQ(NSArrayAdditions::getTimeValueForKey("yesterday", 5), 5);
}

TEST(SmallerCategoriesTest, RefTags) {
  auto owner = std::make_shared<int>(1);
  auto first = std::make_shared<std::string>("first");
  std::weak_ptr<std::string> firstWatch = first;
  NSObjectRefTag::setStrongRefTag(owner, first);
  first.reset();
  EXPECT_EQ(*NSObjectRefTag::strongRefTagAs<std::string>(owner), "first");  // kept alive by the owner
  NSObjectRefTag::setStrongRefTag(owner, std::make_shared<std::string>("second"));
  EXPECT_TRUE(firstWatch.expired());  // the previous tag was released

  auto weakTag = std::make_shared<std::string>("weak");
  NSObjectRefTag::setWeakRefTag(owner, weakTag);
  EXPECT_EQ(*NSObjectRefTag::weakRefTagAs<std::string>(owner), "weak");
  weakTag.reset();
  EXPECT_EQ(NSObjectRefTag::weakRefTag(owner), nullptr);

  std::weak_ptr<std::string> secondWatch = NSObjectRefTag::strongRefTagAs<std::string>(owner);
  owner.reset();
  NSObjectRefTag::setStrongRefTag(std::make_shared<int>(2), nullptr);  // any call drops gone owners
  EXPECT_TRUE(secondWatch.expired());
}

class MainWindowTest : public KLTest {
 protected:
  void TearDown() override {
    UIApplication::sharedApplication()->resetForTesting();
    KLTest::TearDown();
  }
};

TEST_F(MainWindowTest, KeyWindowElseFirstWindow) {
  UIApplication::sharedApplication()->resetForTesting();
  EXPECT_EQ(UIApplicationAdditions::mainWindow(), nullptr);
  auto first = UIWindow::create({0, 0, 320, 480});
  auto second = UIWindow::create({0, 0, 320, 480});
  first->setHidden(false);
  second->makeKeyAndVisible();
  EXPECT_EQ(UIApplicationAdditions::mainWindow(), second);
  UIApplication::sharedApplication()->resetForTesting();
  auto third = UIWindow::create({0, 0, 320, 480});
  third->setHidden(false);
  EXPECT_EQ(UIApplicationAdditions::mainWindow(), third);
  EXPECT_EQ(UIApplicationAdditions::applicationCachesDirectory()->filePath(), (home() / "Library/Caches").string());
}

TEST(SmallerCategoriesTest, FontLineHeight) {
  auto font = UIFont::systemFontOfSize(14);
  ASSERT_TRUE(font);
  EXPECT_DOUBLE_EQ(UIFontAdditions::LineHeight(*font), font->ascender() - font->descender() + 1);
}

}  // namespace
