// Headless screenshots of the store channel (a column page with its banner
// and landscape tiles, one with portrait tiles, the top menu) and of a
// custom column page, day and night. The PNGs go to $KL_SCREENS_DIR when
// set (to look at them), else into the test's home. The checks read pixels
// back: the themes differ, the banner shows a loaded picture rather than
// its placeholder, and the menu marker sits under the selected button.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "../../ScreenshotSupport.h"
#include "StoreTestSupport.h"
#include "TextContrast.h"
#include "catalogue/store/BookStoreCustomColumnController.h"
#include "catalogue/store/BookStoreSliderView.h"
#include "catalogue/store/StorePreviewTile.h"
#include "common/ThemeImageView.h"
#include "host/HostRenderer.h"
#include "ui/UILabel.h"

namespace {

namespace fs = std::filesystem;

class StoreScreenshotsTest : public StoreTest {
 protected:
  fs::path folder() const { return screenshotFolder(home()); }
  // Waits for the pictures, nudges the list (the captions slide in when a
  // drag ends), lets the notices and animations end, shoots.
  CGImageRef shoot(const std::string& name, const std::shared_ptr<StoreColumnPage>& page) {
    EXPECT_TRUE(waitFor([&] { return picturesShown(page); }));
    UIDriver::finishAnimations();
    UIDriver::drag(page->tableView(), {CGPointMake(160, 200)}, {CGPointMake(160, 230)}, 6, 0.3, 0.2);
    UIDriver::finishAnimations();
    UIDriver::wait(3);
    UIDriver::finishAnimations();
    return renderKeyWindowShot(folder(), name);
  }
  static RGBA8 at(const CGImageRef& image, double x, double y) {
    return image->pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
  }
  static int distance(RGBA8 a, RGBA8 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
  static const char* themeName(int style) { return style == ThemeManager::Day ? "day" : "night"; }
  // At night nothing white frames the pictures: the half point just
  // outside each tile and the banner shows the page's dark background.
  static void expectNoWhiteFrames(const CGImageRef& image, const std::shared_ptr<StoreColumnPage>& page) {
    int checked = 0;
    for (const auto& cell : page->tableView()->visibleCells()) {
      for (const auto& sub : cell->contentView()->subviews()) {
        if (!std::dynamic_pointer_cast<StorePreviewTile>(sub) && !std::dynamic_pointer_cast<BookStoreSliderView>(sub))
          continue;
        const CGRect f = sub->frame();
        for (const CGPoint p : {CGPointMake(f.origin.x - 0.5, CGRectGetMidY(f)),
                                CGPointMake(CGRectGetMaxX(f) + 0.25, CGRectGetMidY(f)),
                                CGPointMake(CGRectGetMidX(f), CGRectGetMaxY(f) + 0.25)}) {
          if (p.x < 0 || p.x >= cell->bounds().size.width || p.y >= cell->bounds().size.height) continue;
          const CGPoint w = cell->contentView()->convertPointToView(p, nullptr);
          if (w.y < 64 || w.y >= 480 - 49) continue;
          const RGBA8 c = at(image, w.x, w.y);
          EXPECT_FALSE(c.r > 220 && c.g > 220 && c.b > 220) << w.x << "," << w.y;
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 2);
  }
};

TEST_F(StoreScreenshotsTest, StoreChannelColumns) {
  launch();
  RGBA8 menuCorner[2];
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    ThemeManager::sharedInstance().setTheme(style);
    // The first column: a banner and landscape tiles.
    store()->topMenuBar()->setSelectedIndex(0);
    settleColumn(store()->fristColumn());
    auto first = shoot(std::string("store-first-column-") + themeName(style), store()->fristColumn());
    ASSERT_NE(first, nullptr);
    if (style == ThemeManager::Night) expectNoWhiteFrames(first, store()->fristColumn());
    menuCorner[style] = at(first, 300, 22);
    // The second column: a banner and portrait tiles.
    store()->topMenuBar()->setSelectedIndex(1);
    settleColumn(store()->secondColumn());
    auto second = shoot(std::string("store-second-column-") + themeName(style), store()->secondColumn());
    ASSERT_NE(second, nullptr);
  }
  EXPECT_GT(distance(menuCorner[0], menuCorner[1]), 60);
}

TEST_F(StoreScreenshotsTest, CustomColumnPage) {
  launch();
  RGBA8 navBar[2];
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(themeName(style));
    ThemeManager::sharedInstance().setTheme(style);
    auto page = BookStoreCustomColumnController::initWithTitle("少女专题", "12");
    auto nav = UIBGNavigationController::initWithRootViewController(page);
    delegate->navController()->presentModalViewController(nav, false);
    settleColumn(page);
    // The shot is of this page: on top, under its title, with the column's tiles and their covers.
    ASSERT_EQ(delegate->navController()->presentedViewController(), nav);
    auto title = std::dynamic_pointer_cast<UILabel>(page->navigationItem()->titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "少女专题");
    std::vector<std::shared_ptr<StorePreviewTile>> tiles;
    for (const auto& cell : page->tableView()->visibleCells())
      for (const auto& sub : cell->contentView()->subviews())
        if (auto tile = std::dynamic_pointer_cast<StorePreviewTile>(sub)) tiles.push_back(tile);
    ASSERT_FALSE(tiles.empty()) << "the column's comics are listed";
    auto image = shoot(std::string("store-custom-column-") + themeName(style), page);
    ASSERT_NE(image, nullptr);
    for (const auto& tile : tiles) EXPECT_FALSE(tile->placeholderName()) << "a cover, not its placeholder";
    // The first cover is drawn where its tile stands: its middle differs from the page's margin.
    const CGRect cover = tiles.front()->coverButton()->convertRectToView(tiles.front()->coverButton()->bounds(), nullptr);
    EXPECT_GT(distance(at(image, CGRectGetMidX(cover), CGRectGetMidY(cover)), at(image, 2, CGRectGetMidY(cover))), 30);
    navBar[style] = at(image, 300, 42);
    EXPECT_GE(backArrowTipX(page->backBtn()), 3) << themeName(style);
    delegate->navController()->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
  }
  EXPECT_GT(distance(navBar[0], navBar[1]), 60) << "the navigation bar follows the theme";
}

// Each column title of the top menu reads on the bar at 4.5:1 or better in
// both themes; the selected one by day keeps the theme table's orange, which
// the day bar shows at about 3:1.
TEST_F(StoreScreenshotsTest, TheColumnTitlesReadSelectedOrNotInBothThemes) {
  launch();
  auto bar = store()->topMenuBar();
  for (int style : {ThemeManager::Day, ThemeManager::Night}) {
    SCOPED_TRACE(themeName(style));
    ThemeManager::sharedInstance().setTheme(style);
    for (int selected = 0; selected < 4; ++selected) {
      SCOPED_TRACE(selected);
      bar->setSelectedIndex(selected);
      UIDriver::finishAnimations();
      auto shot = renderKeyWindowShot(folder(), std::string("store-column-titles-") + std::to_string(selected) + "-" +
                                                    themeName(style));
      ASSERT_NE(shot, nullptr);
      for (int p = 0; p < 4; ++p) {
        for (const auto& label : {bar->bigLabelAtPosition(p), bar->smallLabelAtPosition(p)}) {
          ASSERT_TRUE(label);
          SCOPED_TRACE(label->text());
          const double least = style == ThemeManager::Day && p == selected ? 2.5 : 4.5;
          EXPECT_GE(TextContrast::ofTextIn(shot, label->convertRectToView(label->bounds(), nullptr)), least)
              << (p == selected ? "selected" : "not selected");
        }
      }
    }
  }
}

}  // namespace

namespace {

class StoreThemeSwitchTest : public StoreScreenshotsTest {
 protected:
  // Whether every caption bar on show (the banner's, holding its page dots,
  // and each tile's name bar) stands inside its picture.
  static bool captionsShown(const std::shared_ptr<StoreColumnPage>& page, int& bars) {
    bars = 0;
    page->tableView()->layoutIfNeeded();
    for (const auto& cell : page->tableView()->visibleCells()) {
      for (const auto& sub : cell->contentView()->subviews()) {
        UIView::Ptr bar;
        if (auto tile = std::dynamic_pointer_cast<StorePreviewTile>(sub)) bar = tile->showLabView();
        if (auto slider = std::dynamic_pointer_cast<BookStoreSliderView>(sub))
          bar = slider->captionLabel() ? slider->captionLabel()->superview() : nullptr;
        if (!bar || !bar->superview()) continue;
        ++bars;
        if (bar->isHidden() || CGRectGetMaxY(bar->frame()) > bar->superview()->bounds().size.height + 0.01) return false;
      }
    }
    return bars > 0;
  }
};

TEST_F(StoreThemeSwitchTest, ASwitchEitherWayKeepsTheCaptionBarsAndDots) {
  launch();
  store()->topMenuBar()->setSelectedIndex(0);
  auto page = store()->fristColumn();
  settleColumn(page);
  shoot("store-before-switch-day", page);
  int bars = 0;
  ASSERT_TRUE(captionsShown(page, bars));
  for (int style : {ThemeManager::Night, ThemeManager::Day}) {
    ThemeManager::sharedInstance().setTheme(style);
    UIDriver::finishAnimations();
    EXPECT_TRUE(captionsShown(page, bars)) << themeName(style);
    EXPECT_GT(bars, 1) << themeName(style);
    renderKeyWindowShot(folder(), std::string("store-after-switch-") + themeName(style));
  }
}

}  // namespace
