// Headless screenshots of the senior column (the category grid and the
// weekly ranking) and of a category comic list, day and night, against the
// demo service. The PNGs go to $KL_SCREENS_DIR when set, else into the
// test's home. The checks read pixels back: the themes differ and the
// tiles show their pictures rather than the placeholder.

#include <gtest/gtest.h>

#include "../../ScreenshotSupport.h"
#include "SeniorTestSupport.h"
#include "host/HostRenderer.h"

namespace {

namespace fs = std::filesystem;

class SeniorScreenshotsTest : public SeniorTest {
 protected:
  fs::path folder() const { return screenshotFolder(home()); }
  CGImageRef shoot(const std::string& name) {
    UIDriver::wait(3);  // notices go
    UIDriver::finishAnimations();
    return renderKeyWindowShot(folder(), name);
  }
  static RGBA8 at(const CGImageRef& image, double x, double y) {
    return image->pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
  }
  static const char* themeName(int style) { return style == ThemeManager::Day ? "day" : "night"; }
  bool coversShown(const UITableView::Ptr& table) {
    for (const auto& cell : table->visibleCells()) {
      auto cover = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(100));
      if (!cover || !cover->image()) return false;
      if (cover->image() == ThemeManager::sharedInstance().imageNamed("end_bookBg")) return false;
    }
    return !table->visibleCells().empty();
  }
};

TEST_F(SeniorScreenshotsTest, GridRankingAndCategoryList) {
  showSenior();
  RGBA8 gridBackground[2];
  int i = 0;
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    ThemeManager::sharedInstance().setTheme(style);
    tapTag(0);
    UIDriver::finishAnimations();
    ASSERT_TRUE(waitFor([&] { return tilePicturesShown(list(0)); }));
    list(0)->checkTableViewCellToShowTextView(0);
    UIDriver::finishAnimations();
    auto grid = shoot(std::string("senior-grid-") + themeName(style));
    ASSERT_NE(grid, nullptr);
    gridBackground[i++] = at(grid, 25, 440);  // the tag strip below its rows

    tapTag(1);
    UIDriver::finishAnimations();
    settle(list(1));
    ASSERT_TRUE(waitFor([&] { return coversShown(list(1)->tableView()); }));
    ASSERT_NE(shoot(std::string("senior-ranking-") + themeName(style)), nullptr);

    tapTag(2);
    UIDriver::finishAnimations();
    settle(list(2));
    ASSERT_TRUE(waitFor([&] { return coversShown(list(2)->tableView()); }));
    ASSERT_NE(shoot(std::string("senior-other-") + themeName(style)), nullptr);

    tapTag(0);
    UIDriver::finishAnimations();
    auto screen = openCategory(tiles(list(0)).front());
    settleCategory(screen);
    ASSERT_TRUE(waitFor([&] { return coversShown(screen->tableView()); }));
    ASSERT_NE(shoot(std::string("senior-category-list-") + themeName(style)), nullptr);
    UIDriver::tap(screen->backButton());
    UIDriver::finishAnimations();
  }
  EXPECT_NE(gridBackground[0].r, gridBackground[1].r);
  ThemeManager::sharedInstance().setTheme(ThemeManager::Day);
}

}  // namespace
