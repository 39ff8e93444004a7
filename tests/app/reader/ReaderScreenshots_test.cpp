// Headless screenshots of the reader, day and night: an online chapter
// with its menus, the help overlay and the loading screen. The PNGs go to
// $KL_SCREENS_DIR when set (to look at them), else into the test's home.
// The checks read pixels back: the bars and the loading screen follow the
// theme, the help overlay dims the page.

#include <cstdlib>
#include <filesystem>

#include "../ScreenshotSupport.h"
#include "ReaderScreenTest.h"
#include "common/ThemeManager.h"
#include "host/HostRenderer.h"

namespace {

namespace fs = std::filesystem;

// Runs each scene once per theme and tears the screens down in between, so that a picture never
// shows leftovers of the scene before it.
class ReaderScreenshotsTest : public ReaderScreenTest {
 protected:
  // The theme manager is a shared instance that outlives the test. Setting day here, not at the
  // end of a test body, also covers a body that an ASSERT leaves halfway through its night pass.
  void TearDown() override {
    ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
    ReaderScreenTest::TearDown();
  }
  fs::path folder() const { return screenshotFolder(home()); }
  // Finishes the animations first, so the picture shows where the views end up. Callers check the
  // result for null before they read pixels from it.
  CGImageRef shoot(const std::string& name) {
    UIDriver::finishAnimations();
    return renderKeyWindowShot(folder(), name);
  }
  // Takes a position in points and reads the picture at two pixels per point: (4, 460) reads pixel
  // (8, 920). The image must not be null.
  static RGBA8 at(const CGImageRef& image, double x, double y) {
    return image->pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
  }
  // Sum of the three channel differences, from 0 for equal colours to 3 * 255 = 765 for black
  // against white. Alpha does not count.
  static int distance(RGBA8 a, RGBA8 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
  static const char* themeName(int style) { return style == ThemeManager::Day ? "day" : "night"; }
  // Callers drop their own reader pointer first; held on, it would keep the old reader alive after
  // its screen has closed.
  void nextScreen() {
    closeEverything();
    resetNavigation();
  }
};

TEST_F(ReaderScreenshotsTest, OnlineChapterWithMenusHelpAndLoadingScreen) {
  // The button is expected to show the count handed in with the props, so the service's own
  // comment count is switched to an error.
  setSwitch("comment_count_mode", "error");
  // Indexed by the theme value itself, and compared as [0] and [1] after the loop.
  RGBA8 bottomBar[2], loading[2];
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(themeName(style));
    ThemeManager::sharedInstance().setTheme(style);

    auto reader = openAndShow(props({{"pageNo", "2"}, {"commentCount", 12}}));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitForNoOverlay());
    reader->showMenu(true);
    UIDriver::wait(1);  // the comment button slides in
    auto shot = shoot(std::string("reader-menus-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    bottomBar[style] = at(shot, 4, 480 - 20);
    EXPECT_EQ(reader->myPageLabel()->text(), "2/10");
    EXPECT_EQ(reader->myCommentBtn()->titleForState(UIControlStateNormal), "12书评");
    reader.reset();
    nextScreen();

    // SetUp marks the help overlay as seen; without these keys the next reader opens with it.
    NSUserDefaults::standardUserDefaults().removeObjectForKey(ShowHelpViewDefaultsKey);
    NSUserDefaults::standardUserDefaults().removeObjectForKey(HelpTypeDefaultsKey);
    reader = openAndShow();
    ASSERT_TRUE(reader && reader->helpViewController());
    ASSERT_TRUE(waitForNoOverlay());
    shot = shoot(std::string("reader-help-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    const RGBA8 dimmed = at(shot, 160, 30);
    // The limit of 420 over three channels means an average below 140 at that point.
    EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, 3 * 140) << "the overlay dims the page";
    reader.reset();
    nextScreen();

    // Declared before the reader opens and closed at the end of the pass, after the screen is
    // gone. openAndShow would not do here: it waits for content that this port never delivers.
    SilentListener silent;
    reader = openOnline(props({{"jsonUrl", silent.url()}}));
    ASSERT_TRUE(reader && reader->comicViewCtrl());
    shot = shoot(std::string("reader-loading-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    loading[style] = at(shot, 20, 200);
    reader.reset();
    nextScreen();
  }
  EXPECT_GT(distance(bottomBar[0], bottomBar[1]), 60) << "the bottom bar follows the theme";
  EXPECT_GT(distance(loading[0], loading[1]), 150) << "the loading screen follows the theme";
}

TEST_F(ReaderScreenshotsTest, LandscapeChapterWithMenus) {
  setSwitch("comment_count_mode", "error");
  auto& device = UIDevice::currentDevice();
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(themeName(style));
    ThemeManager::sharedInstance().setTheme(style);
    auto reader = openAndShow(props({{"pageNo", "2"}, {"commentCount", 52}}));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitForNoOverlay());
    // Turning the device does not by itself turn the screen; the next call asks the controllers to
    // follow.
    device.setOrientation(UIDeviceOrientationLandscapeLeft);
    UIViewController::attemptRotationToDeviceOrientation();
    UIDriver::finishAnimations();
    ASSERT_EQ(reader->view()->frame(), CGRectMake(0, 0, 480, 300));
    reader->showMenu(true);
    UIDriver::wait(1);  // the comment button slides in
    auto shot = shoot(std::string("reader-menus-landscape-") + themeName(style));
    ASSERT_NE(shot, nullptr);
    // The bars span the landscape width, at the top and the bottom of it,
    // and every control of the bottom bar stands inside the screen.
    const double width = reader->view()->frame().size.width, height = reader->view()->frame().size.height;
    EXPECT_EQ(reader->myTopView()->frame(), CGRectMake(0, 0, width, reader->myTopView()->frame().size.height));
    EXPECT_EQ(reader->myBtmView()->frame().size.width, width);
    EXPECT_EQ(CGRectGetMaxY(reader->myBtmView()->frame()), height);
    for (const auto& control : reader->myBtmView()->subviews()) {
      if (control->isHidden()) continue;
      // A control's frame is relative to the bar, so it is converted to the reader's view before
      // it is held against the screen's edges. The 0.01 allows for rounding.
      const CGRect f = control->convertRectToView(control->bounds(), reader->view());
      EXPECT_GE(f.origin.x, 0);
      EXPECT_LE(CGRectGetMaxX(f), width + 0.01);
    }
    const CGRect comment = reader->myCommentBtn()->convertRectToView(reader->myCommentBtn()->bounds(), reader->view());
    // With a width of 480 the button may reach 466 at most, which leaves a 14-point margin.
    EXPECT_LE(CGRectGetMaxX(comment), width - 14 + 0.01) << "the comment button stands at the right end";
    EXPECT_LT(CGRectGetMaxX(reader->myTitleName()->frame()), comment.origin.x);
    EXPECT_EQ(reader->myCommentBtn()->titleForState(UIControlStateNormal), "52书评");
    reader.reset();
    // Back to portrait while this pass's controllers are still up, so that the night pass also
    // starts upright and makes the same turn.
    device.setOrientation(UIDeviceOrientationPortrait);
    UIViewController::attemptRotationToDeviceOrientation();
    nextScreen();
  }
}

}  // namespace
