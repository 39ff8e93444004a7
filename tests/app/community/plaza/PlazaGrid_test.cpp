// The plaza channel against the demo service, through the root screen: the
// grid fills on first appearance and after a pull, answers that fail keep
// earlier items, an empty answer shows the empty picture, and tapped tiles
// lead where their click type says.

#include <gtest/gtest.h>

#include "../../shell/ShellTestSupport.h"
#include "community/plaza/PlazaInteractiveItemView.h"
#include "community/plaza/PlazaInteractiveManager.h"
#include "community/plaza/PlazaViewController.h"
#include "services/URLOpener.h"
#include "ui/UINavigationController.h"

namespace {

class PlazaGridTest : public ShellTest {
 protected:
  void openPlaza() {
    launch();
    UIDriver::tap(root()->bottomNavBarVC()->buttonAtIndex(MainViewController::Plaza));
    UIDriver::finishAnimations();
    ASSERT_TRUE(plaza());
    settlePlaza();
  }
  PlazaViewController::Ptr plaza() const { return root()->channelScreen<PlazaViewController>(MainViewController::Plaza); }
  void settlePlaza() {
    ASSERT_TRUE(clock.runUntil([&] { return plaza()->plazaTableView() && !plaza()->plazaIsRequesting(); }, 10));
    UIDriver::finishAnimations();
  }
  Json plazaRequests() const {
    auto reply = service->get(DemoRole::Api, "/test/plaza_requests");
    return reply.ok() ? Json::parse(reply.value().body, nullptr, false) : Json::array();
  }
  long rows() const { return plaza()->plazaTableView()->numberOfRowsInSection(0); }
  std::vector<PlazaInteractiveItemView::Ptr> tilesOfRow(long row) const {
    std::vector<PlazaInteractiveItemView::Ptr> tiles;
    auto cell = plaza()->plazaTableView()->cellForRowAtIndexPath(NSIndexPath{0, row});
    if (!cell) return tiles;
    for (const auto& sub : cell->contentView()->subviews())
      if (auto tile = std::dynamic_pointer_cast<PlazaInteractiveItemView>(sub)) tiles.push_back(tile);
    return tiles;
  }
  std::size_t itemCount() const { return PlazaInteractiveManager::sharedManager().interactiveItemArray().size(); }
  bool failureNoticeShown() {
    clock.advance(NetworkFailedNotice::kShowDelay + 0.01);
    return NetworkFailedNotice::shared().isShowing();
  }
};

TEST_F(PlazaGridTest, FillsOnFirstAppearanceAndAfterAPull) {
  openPlaza();
  const Json requests = plazaRequests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string target = requests[0]["target"];
  EXPECT_EQ(target.rfind("/qz/type_square/0/", 0), 0u) << target;
  EXPECT_EQ(target.substr(target.size() - 10), "/appiphone");
  EXPECT_EQ(target.find(':'), std::string::npos) << "the device mark is escaped as one segment";
  EXPECT_FALSE(requests[0]["account"].get<bool>());

  EXPECT_EQ(itemCount(), 17u);
  EXPECT_EQ(rows(), 9);
  const auto first = tilesOfRow(0);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]->frame(), CGRectMake(1, 1, 158, 118));
  EXPECT_EQ(first[1]->frame(), CGRectMake(161, 1, 158, 118));
  EXPECT_EQ(first[1]->tag(), 1);
  // The captions of the visible tiles have slid in after the answer.
  ASSERT_TRUE(first[0]->showLabelView());
  EXPECT_EQ(first[0]->showLabelView()->frame().origin.y, 118 - 19);
  // Captions are shown as plain text.
  auto caption = std::dynamic_pointer_cast<UILabel>(
      first[1]->showLabelView()->viewWithTag(PlazaInteractiveItemView::kCaptionLabelTag));
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->text(), "漫画详情 & 简介");
  EXPECT_EQ(plaza()->plazaBackgroundName(), "");

  // A pull asks again; five items give three rows, the last with one tile on the left.
  setSwitch("plaza_mode", "five");
  UIDriver::drag(plaza()->plazaTableView(), {{160, 100}}, {{160, 200}}, 10, 0.2, 0.1);
  UIDriver::finishAnimations();
  clock.advance(RefreshTableHeaderView::kEnterLoadingSeconds + 0.01);
  settlePlaza();
  EXPECT_EQ(plazaRequests().size(), 2u);
  EXPECT_EQ(rows(), 3);
  const auto last = tilesOfRow(2);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0]->frame().origin.x, 1);
  EXPECT_EQ(last[0]->tag(), 4);

  // A tab re-tap in grid mode asks again.
  plaza()->performRefreshContent();
  settlePlaza();
  EXPECT_EQ(plazaRequests().size(), 3u);
}

TEST_F(PlazaGridTest, FailedAnswersKeepItemsEmptyOnesShowTheEmptyPicture) {
  openPlaza();
  ASSERT_EQ(rows(), 9);
  for (const char* mode : {"error", "garbage"}) {
    SCOPED_TRACE(mode);
    NetworkFailedNotice::shared().resetForTesting();
    setSwitch("plaza_mode", mode);
    plaza()->performRefreshContent();
    settlePlaza();
    EXPECT_TRUE(failureNoticeShown());
    EXPECT_EQ(rows(), 9);
    EXPECT_EQ(plaza()->plazaBackgroundName(), "");
    EXPECT_EQ(plaza()->plazaHeader()->state(), RefreshTableHeaderView::Normal);
  }
  setSwitch("plaza_mode", "empty");
  plaza()->performRefreshContent();
  settlePlaza();
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(plaza()->plazaBackgroundName(), "empty_data_prompt");

  // Failing with no items held shows the loading error in place of the empty picture.
  setSwitch("plaza_mode", "garbage");
  plaza()->performRefreshContent();
  settlePlaza();
  EXPECT_EQ(plaza()->plazaBackgroundName(), "data_loading_error");
  setSwitch("plaza_mode", "");
  plaza()->performRefreshContent();
  settlePlaza();
  EXPECT_EQ(rows(), 9);
  EXPECT_EQ(plaza()->plazaBackgroundName(), "");
}

TEST_F(PlazaGridTest, TheLastRowScrollsFullyAboveTheTabBar) {
  openPlaza();
  auto table = plaza()->plazaTableView();
  ASSERT_EQ(rows(), 9);
  // Finger strokes up the grid, each resting before it lifts, until the
  // list stops moving.
  for (int stroke = 0; stroke < 8; ++stroke) {
    const double top = table->bounds().origin.y;
    UIDriver::drag(table, {{160, top + 250}}, {{160, top + 10}}, 10, 0.3, 0.1);
    UIDriver::finishAnimations();
    UIDriver::wait(2);  // the list springs back from beyond its end
  }
  auto tabBar = root()->bottomNavBarVC()->view();
  const CGRect bar = tabBar->convertRectToView(tabBar->bounds(), nullptr);
  const CGRect last = table->convertRectToView(table->rectForRowAtIndexPath(NSIndexPath{0, rows() - 1}), nullptr);
  EXPECT_LE(CGRectGetMaxY(last), CGRectGetMinY(bar) + 0.5) << "the last row ends under the tab bar";
  // Its tiles' captions are on screen above the bar.
  for (const auto& tile : tilesOfRow(rows() - 1)) {
    ASSERT_TRUE(tile->showLabelView());
    const CGRect caption = tile->showLabelView()->convertRectToView(tile->showLabelView()->bounds(), nullptr);
    EXPECT_LE(CGRectGetMaxY(caption), CGRectGetMinY(bar) + 0.5);
  }
  // The covers of the rows scrolled in finish loading within the test.
  EXPECT_TRUE(clock.runUntil([&] {
    for (const auto& cell : table->visibleCells())
      for (const auto& sub : cell->contentView()->subviews())
        if (auto tile = std::dynamic_pointer_cast<PlazaInteractiveItemView>(sub); tile && tile->coverImageName()) return false;
    return true;
  }, 10));
}

}  // namespace
