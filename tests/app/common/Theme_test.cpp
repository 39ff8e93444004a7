/*
 * Builds a throwaway bundle of square PNGs whose widths reveal which folder an image was read
 * from, then drives the shared theme object through day and night against it. A theme change is
 * stored in the user defaults and announced through the notification center, and image views that
 * follow the theme swap their picture on that announcement. The main bundle path and the image
 * cache are shared by the process, so the fixture sets the path and clears the cache before a test
 * and again after it.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/ThemeState.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSUserDefaults.h"
#include "graphics/CGImage.h"
#include "graphics/UIImage.h"
#include "TestEnvironment.h"
#include "ui/LayoutLoader.h"
#include "ui/UILabel.h"

namespace fs = std::filesystem;

namespace {

// A bundle whose images tell their origin by their width: day theme 4,
// night theme 6, top of the bundle 8.
class ThemeTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    bundle_ = makeTempDir("kl-theme-bundle");
    fs::create_directories(bundle_ / DayThemeBundleName);
    fs::create_directories(bundle_ / NightThemeBundleName);
    writePng(bundle_ / DayThemeBundleName / "both.png", 4);
    writePng(bundle_ / NightThemeBundleName / "both.png", 6);
    writePng(bundle_ / "both.png", 8);
    // This name exists only at the top of the bundle, so both themes have to fall back to it.
    writePng(bundle_ / "plain.png", 8);
    // Wide enough for two caps of 6 with something left between them: 13 - 12 = 1 by day and 14 -
    // 12 = 2 by night.
    writePng(bundle_ / NightThemeBundleName / "cell_selected_bg.png", 14);
    writePng(bundle_ / DayThemeBundleName / "cell_selected_bg.png", 13);
    writePng(bundle_ / DayThemeBundleName / "bg.png", 4);
    writePng(bundle_ / NightThemeBundleName / "bg.png", 6);
    NSBundle::setMainBundlePath(bundle_.string());
    // Images are cached by name, so a picture of the same name from an earlier bundle could
    // otherwise be returned here.
    UIImage::clearNamedImageCache();
  }
  void TearDown() override {
    NSBundle::setMainBundlePath(NSBundle::defaultBundlePath());
    UIImage::clearNamedImageCache();
    // With an error code passed in, a failed removal does not throw, and the base TearDown below
    // still runs.
    std::error_code ec;
    fs::remove_all(bundle_, ec);
    KLTest::TearDown();
  }

  static void writePng(const fs::path& path, int width) {
    auto image = UIImage::imageWithCGImage(CGImage::createFilled(width, width, 0xFF336699u));
    Data bytes = UIImagePNGRepresentation(image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // A null image gives -1, which no test expects as a width, so it fails the comparison instead of
  // crashing.
  static int widthOf(const UIImage::Ptr& image) { return image ? image->pixelWidth() : -1; }

  ThemeManager& theme = ThemeManager::sharedInstance();
  fs::path bundle_;
};

// Channels run from 0 to 255 and alpha is 1. The divisor must be a double: 50 / 255.0 is about
// 0.196, while integer division would turn every channel below 255 into 0.
bool sameColor(const UIColor::Ptr& color, int red, int green, int blue) {
  return UIColor::isEqual(color, UIColor::colorWithRGBA(red / 255.0, green / 255.0, blue / 255.0, 1));
}

TEST_F(ThemeTest, FirstLaunchIsDayWithDayColours) {
  EXPECT_TRUE(theme.isDayTheme());
  EXPECT_EQ(theme.themeStyle(), 0);
  EXPECT_EQ(theme.bundleName(), "day_theme.bundle");
  EXPECT_TRUE(sameColor(theme.labelColor(), 50, 50, 50));
  EXPECT_TRUE(sameColor(theme.selectedBlockTextColor(), 241, 90, 36));
  EXPECT_TRUE(ThemeState::isDayTheme());
}

TEST_F(ThemeTest, SetThemePersistsAndPostsOnce) {
  int posts = 0;
  // Starts as true, so it is false afterwards only if the observer ran and saw night.
  bool dayDuringPost = true;
  auto token = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [&](const NSNotification&) {
    ++posts;
    dayDuringPost = theme.isDayTheme();
  });
  theme.setTheme(ThemeManager::Night);
  EXPECT_EQ(posts, 1);
  EXPECT_FALSE(dayDuringPost);  // observers see the new theme
  EXPECT_FALSE(theme.isDayTheme());
  EXPECT_FALSE(ThemeState::isDayTheme());
  EXPECT_TRUE(sameColor(theme.labelColor(), 241, 241, 241));
  EXPECT_TRUE(sameColor(theme.selectedBlockTextColor(), 255, 110, 110));
  EXPECT_TRUE(UIColor::isEqual(theme.classifyBgColor(), UIColor::blackColor()));

  // Written to disk at once: a reload from the file still says night.
  NSUserDefaults::resetStandardUserDefaults();
  // What is stored is the name of the theme's folder, not the style number.
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey("theme_style"), "night_theme.bundle");

  theme.setTheme(ThemeManager::Day);
  EXPECT_EQ(posts, 2);
  EXPECT_TRUE(theme.isDayTheme());

  theme.setTheme(7);  // unknown style: nothing changes, nothing posted
  EXPECT_EQ(posts, 2);
  EXPECT_TRUE(theme.isDayTheme());
}

// The style is worked out from the stored folder name. This one is not the day folder, so it
// counts as night, and as the test bundle has no such folder the lookup ends at the top picture, 8
// wide.
TEST_F(ThemeTest, UnknownStoredFolderIsNightWithPlainImages) {
  NSUserDefaults::standardUserDefaults().setString("old_theme.bundle", "theme_style");
  EXPECT_EQ(theme.themeStyle(), 1);
  EXPECT_EQ(theme.bundleName(), "old_theme.bundle");
  EXPECT_EQ(widthOf(theme.imageNamed("both")), 8);
}

TEST_F(ThemeTest, ImagesComeFromTheActiveThemeThenTheBundleTopThenThePlaceholder) {
  struct Case {
    int style;
    const char* name;
    int width;
  } cases[] = {
      {0, "both", 4}, {1, "both", 6}, {0, "plain", 8}, {1, "plain", 8}, {0, "both.png", 4},
  };
  // Each case is looked up twice, by the active theme and by an explicit style of the same number,
  // and both must find the same width.
  for (const auto& c : cases) {
    theme.setTheme(c.style);
    EXPECT_EQ(widthOf(theme.imageNamed(c.name)), c.width) << c.name << " style " << c.style;
    EXPECT_EQ(widthOf(theme.imageNamed(c.name, c.style)), c.width) << c.name << " explicit style " << c.style;
  }
  theme.setTheme(0);
  // The explicit style wins over the active one: day is set, yet the night picture of width 6
  // comes back.
  EXPECT_EQ(widthOf(theme.imageNamed("both", 1)), 6);
  EXPECT_EQ(widthOf(theme.imageNamed("both", 5)), 4);  // other styles mean day

  // A name found in no folder gives a placeholder image and not null.
  auto missing = theme.imageNamed("nowhere");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->isPlaceholder());
}

TEST_F(ThemeTest, ShadowFollowsTheme) {
  auto label = UILabel::create(CGRectMake(0, 0, 10, 10));
  theme.setShadowInfo(*label);
  EXPECT_EQ(label->shadowOffset().height, -1);
  EXPECT_TRUE(UIColor::isEqual(label->shadowColor(), UIColor::colorWithRGBA(0.82, 0.82, 0.82, 0.75)));
  theme.setTheme(ThemeManager::Night);
  // The shadow is applied again under night, as the check is on what this call sets for the
  // current theme.
  theme.setShadowInfo(*label);
  EXPECT_TRUE(UIColor::isEqual(label->shadowColor(), UIColor::colorWithRGBA(0, 0, 0, 0.45)));
}

TEST_F(ThemeTest, ViewSwapsImageOnThemeChange) {
  auto view = ThemeImageView::initWithNamed("both");
  ASSERT_TRUE(view);
  // No frame was given, so the view takes its size from the day picture, 4 wide.
  EXPECT_EQ(view->frame().size.width, 4);
  EXPECT_EQ(widthOf(view->image()), 4);
  EXPECT_FALSE(view->image()->isResizable());
  theme.setTheme(ThemeManager::Night);
  EXPECT_EQ(widthOf(view->image()), 6);
  EXPECT_FALSE(view->image()->isResizable());  // caps 0: not stretched

  // An empty name yields no view at all.
  EXPECT_FALSE(ThemeImageView::initWithNamed(""));
}

// The caps belong to the view as well as to the picture, so they have to be applied again to the
// night picture, which is 14 wide. Otherwise a cell background would lose its stretching after the
// first theme change.
TEST_F(ThemeTest, StretchedViewStaysStretchedAfterThemeChange) {
  auto view = ThemeImageView::create();
  view->setImageName("cell_selected_bg", 6, 6);
  EXPECT_EQ(view->image()->leftCapWidth(), 6);
  EXPECT_EQ(view->image()->topCapHeight(), 6);
  theme.setTheme(ThemeManager::Night);
  EXPECT_EQ(widthOf(view->image()), 14);
  EXPECT_EQ(view->image()->leftCapWidth(), 6);
  EXPECT_EQ(view->image()->topCapHeight(), 6);
}

// Both overloads ignore an empty name as a whole: the caps of 3 passed with it are not taken over
// either, so the left cap stays 0.
TEST_F(ThemeTest, EmptyNameLeavesViewUnchanged) {
  auto view = ThemeImageView::initWithNamed("both");
  auto shown = view->image();
  view->setImageName("");
  view->setImageName("", 3, 3);
  EXPECT_EQ(view->imageName(), "both");
  EXPECT_EQ(view->image(), shown);
  EXPECT_EQ(view->leftCapWidth(), 0);
}

TEST_F(ThemeTest, FixedOrDestroyedViewStopsObserving) {
  auto& center = NSNotificationCenter::defaultCenter();
  // Later counts are relative to this one, as other observers may be registered already.
  std::size_t before = center.observerCount();
  auto fixed = ThemeImageView::initWithNamed("both");
  auto following = ThemeImageView::initWithNamed("both");
  following->setImageName("plain");  // a new name does not observe twice
  EXPECT_EQ(center.observerCount(), before + 2);

  fixed->setThemeFixed();
  EXPECT_FALSE(fixed->isFollowingTheme());
  EXPECT_EQ(center.observerCount(), before + 1);
  theme.setTheme(ThemeManager::Night);
  EXPECT_EQ(widthOf(fixed->image()), 4);  // the image shown stays

  // This drops the last reference, so the view is destroyed and has to unregister itself. An
  // observer left behind would be called by the next theme change for a view that is gone.
  following.reset();
  EXPECT_EQ(center.observerCount(), before);
  theme.setTheme(ThemeManager::Day);  // nothing left to call
}

TEST_F(ThemeTest, UtilsThemeHelpers) {
  EXPECT_EQ(widthOf(Utils::backgroundImage()), 4);
  auto cell = Utils::makeCellSelectBgWithHeight(44);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->frame().size.height, 44);
  EXPECT_EQ(cell->imageName(), "cell_selected_bg");
  EXPECT_EQ(cell->image()->leftCapWidth(), 6);
  EXPECT_EQ(cell->image()->topCapHeight(), 6);
  EXPECT_TRUE(cell->isFollowingTheme());

  theme.setTheme(ThemeManager::Night);
  EXPECT_EQ(widthOf(Utils::backgroundImage()), 6);
  EXPECT_EQ(widthOf(cell->image()), 14);
  // The night picture is 14 high, but the height of 44 came from the caller and must outlast the
  // swap.
  EXPECT_EQ(cell->frame().size.height, 44);
}

TEST_F(ThemeTest, LayoutFilesCreateThemeImageViews) {
  // Registers the class first, so that the loader can turn the class name in the JSON into a view.
  ThemeImageView::registerWithLayoutLoader();
  Json document = Json::parse(R"({"objects": [{"class": "ThemeImageView", "frame": [0, 0, 20, 20],
      "properties": {"leftCapWidth": 6, "topCapWidth": 6, "imageName": "both"}}]})");
  auto views = LayoutLoader::loadFromJson(document, nullptr);
  ASSERT_TRUE(views.ok());
  ASSERT_EQ(views.value().size(), 1u);
  auto view = std::dynamic_pointer_cast<ThemeImageView>(views.value()[0]);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->imageName(), "both");
  // The cap is reported as the layout gave it, though the day picture is only 4 wide.
  EXPECT_EQ(view->image()->leftCapWidth(), 6);
}

}  // namespace
