#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "QuoralSDK/Additions/NSArray+Additions.h"
#include "QuoralSDK/Additions/MKMapView+MKMapViewAdditions.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSObject+Serialize.h"
#include "QuoralSDK/Additions/NSURL+Additions.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "QuoralSDK/Additions/UIColor+Additions.h"
#include "QuoralSDK/Additions/UIFont+Additions.h"
#include "TestEnvironment.h"
#include "foundation/NSFileManager.h"
#include "ui/CALayer.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UIViewController.h"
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

struct ReadingPlace : NSObjectSerialize::Serializable {
  std::string comicId = "none";
  int page = 0;
  Json encodeWithCoder() const override { return Json{{"comicId", comicId}, {"page", page}}; }
  bool initWithCoder(const Json& state) override {
    if (!state.is_object() || !state.contains("comicId") || !state["comicId"].is_string()) return false;
    comicId = state["comicId"];
    page = state.value("page", 0);
    return true;
  }
};

class SerializeTest : public KLTest {};

TEST_F(SerializeTest, ObjectsComeBackFromTheirFileOrAsNewInstances) {
  const std::string path = (home() / "place.archive").string();
  ReadingPlace place;
  place.comicId = "1001";
  place.page = 7;
  ASSERT_TRUE(NSObjectSerialize::serializeObjectToFile(place, path, "place"));
  auto back = NSObjectSerialize::deserializeObjectFromFile<ReadingPlace>(path, "place");
  EXPECT_EQ(back->comicId, "1001");
  EXPECT_EQ(back->page, 7);

  place.page = 9;  // a second write replaces the first
  ASSERT_TRUE(NSObjectSerialize::serializeObjectToFile(place, path, "place"));
  EXPECT_EQ(NSObjectSerialize::deserializeObjectFromFile<ReadingPlace>(path, "place")->page, 9);

  // No file, another key, a file that is no archive, a state the class
  // refuses: a plain new instance each time.
  const std::string junk = (home() / "junk").string();
  ASSERT_TRUE(NSFileManager::defaultManager().writeAtomically(junk, std::string_view("not an archive")).ok());
  const std::string foreign = (home() / "foreign").string();
  ASSERT_TRUE(NSFileManager::defaultManager()
                  .writeAtomically(foreign, std::string_view(R"({"$archiver":"NSKeyedArchiver","$top":{"place":5}})"))
                  .ok());
  for (auto [file, key] : {std::pair{(home() / "missing").string(), std::string("place")}, {path, "other"},
                           {junk, "place"}, {foreign, "place"}}) {
    auto fresh = NSObjectSerialize::deserializeObjectFromFile<ReadingPlace>(file, key);
    ASSERT_TRUE(fresh) << file << " " << key;
    EXPECT_EQ(fresh->comicId, "none") << file << " " << key;
  }
  EXPECT_FALSE(NSObjectSerialize::serializeObjectToFile(place, (home() / "no/such/folder/x").string(), "place"));
}

TEST(SmallerCategoriesTest, MapZoomsToFitItsAnnotations) {
  MKMapView map;
  const MKCoordinateRegion initial = map.region();
  MKMapViewMKMapViewAdditions::zoomToFitMapAnnotationsAnimated(map, true);
  EXPECT_EQ(map.region(), initial);  // no annotation: nothing changes
  EXPECT_FALSE(map.lastRegionChangeAnimated());

  struct Case {
    std::vector<CLLocationCoordinate2D> points;
    bool animated;
    MKCoordinateRegion region;
  };
  const Case cases[] = {
      {{{30.0, 120.0}, {32.0, 121.0}}, true, {{31.007, 120.5}, {2.2, 1.1}}},
      {{{31.2, 121.4}}, false, {{31.207, 121.4}, {0.01, 0.01}}},  // one point: the smallest span
      {{{-10.0, -20.0}, {10.0, 20.0}, {0.0, 0.0}}, true, {{0.007, 0.0}, {22.0, 44.0}}},
      {{{-80.0, -179.0}, {89.0, 179.0}}, false, {{4.507, 0.0}, {180.0, 360.0}}},  // fitted to the globe
  };
  for (const auto& c : cases) {
    map.removeAllAnnotations();
    for (const auto& point : c.points) map.addAnnotation({point});
    MKMapViewMKMapViewAdditions::zoomToFitMapAnnotationsAnimated(map, c.animated);
    SCOPED_TRACE(c.points.size());
    EXPECT_NEAR(map.region().center.latitude, c.region.center.latitude, 1e-9);
    EXPECT_NEAR(map.region().center.longitude, c.region.center.longitude, 1e-9);
    EXPECT_NEAR(map.region().span.latitudeDelta, c.region.span.latitudeDelta, 1e-9);
    EXPECT_NEAR(map.region().span.longitudeDelta, c.region.span.longitudeDelta, 1e-9);
    EXPECT_EQ(map.lastRegionChangeAnimated(), c.animated);
  }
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

class RefTagTest : public KLTest {};

TEST_F(RefTagTest, RetainedTagGoesWithItsOwnerAndAnUnretainedOneIsNeverKept) {
  struct Case {
    const char* owner;
    std::function<std::shared_ptr<const void>()> make;
  };
  const Case cases[] = {
      {"button", [] { return std::shared_ptr<const void>(UIButton::create()); }},
      {"view controller", [] { return std::shared_ptr<const void>(std::make_shared<UIViewController>()); }},
      {"gesture recognizer", [] { return std::shared_ptr<const void>(UITapGestureRecognizer::create()); }},
  };
  for (const auto& c : cases) {
    auto owner = c.make();
    auto retained = std::make_shared<std::string>("first");
    auto unretained = std::make_shared<std::string>("weak");
    std::weak_ptr<std::string> retainedWatch = retained;
    std::weak_ptr<std::string> unretainedWatch = unretained;
    NSObjectRefTag::setStrongRefTag(owner, std::exchange(retained, nullptr));
    NSObjectRefTag::setWeakRefTag(owner, std::exchange(unretained, nullptr));
    EXPECT_FALSE(retainedWatch.expired()) << c.owner << ": the owner keeps its tag";
    EXPECT_TRUE(unretainedWatch.expired()) << c.owner << ": an unretained tag is not kept";
    EXPECT_EQ(NSObjectRefTag::weakRefTag(owner), nullptr) << c.owner;

    auto replacement = std::make_shared<std::string>("second");
    std::weak_ptr<std::string> replacementWatch = replacement;
    NSObjectRefTag::setStrongRefTag(owner, std::exchange(replacement, nullptr));
    EXPECT_TRUE(retainedWatch.expired()) << c.owner << ": a replaced tag is released";
    ASSERT_TRUE(NSObjectRefTag::strongRefTag(owner)) << c.owner;
    EXPECT_EQ(*NSObjectRefTag::strongRefTagAs<std::string>(owner), "second") << c.owner;

    owner.reset();  // no other tag call follows
    EXPECT_TRUE(replacementWatch.expired()) << c.owner << ": the tag is released with its owner";
  }
}

TEST_F(RefTagTest, ViewsTaggedWithViewsAllGoWithTheFirstOwner) {
  // Releasing a tag that is itself an owner runs the table's cleanup again
  // from inside it: each link of the chain goes, and nothing waits on the
  // table's lock.
  auto first = UIView::create();
  std::vector<std::weak_ptr<UIView>> chain;
  auto owner = first;
  for (int i = 0; i < 3; ++i) {
    auto tag = UIView::create();
    chain.push_back(tag);
    NSObjectRefTag::setStrongRefTag(owner, tag);
    owner = tag;
  }
  owner.reset();
  for (const auto& link : chain) EXPECT_FALSE(link.expired());
  first.reset();
  for (std::size_t i = 0; i < chain.size(); ++i) EXPECT_TRUE(chain[i].expired()) << "link " << i;
}

// A view whose view part does not start the object: another base comes
// first.
struct BaseAheadOfTheView {
  virtual ~BaseAheadOfTheView() = default;
  long padding[3] = {};
};
class ViewBehindAnotherBase : public BaseAheadOfTheView, public UIView {};

TEST_F(RefTagTest, TypedOwnersReleaseTheirTagsAsTheyEndWhereverTheirRootClassLies) {
  auto check = [](const char* name, auto owner) {
    auto tag = std::make_shared<std::string>(name);
    std::weak_ptr<std::string> watch = tag;
    NSObjectRefTag::setStrongRefTag(owner, std::move(tag));
    ASSERT_TRUE(NSObjectRefTag::strongRefTag(owner)) << name;
    EXPECT_EQ(*NSObjectRefTag::strongRefTagAs<std::string>(owner), name);
    owner.reset();  // no other tag call follows
    EXPECT_TRUE(watch.expired()) << name << ": the tag is released with its owner";
  };
  check("view behind another base", UIView::makeView<ViewBehindAnotherBase>());
  check("layer", CALayer::layer());
  check("button", UIButton::create());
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
