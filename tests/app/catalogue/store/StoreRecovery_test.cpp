// A store started while the service is down, or while its column list
// fails, fills its columns once the service answers again, without a
// restart: a pull-to-refresh, a tab re-tap and the timed refresh each ask
// for the missing column list.

#include <gtest/gtest.h>

#include "../../ScreenshotSupport.h"
#include "StoreTestSupport.h"
#include "common/ThemeImageView.h"

namespace {

class StoreRecoveryTest : public StoreTest {
 protected:
  // Launches with the service down: nothing answers on its ports.
  void launchWhileTheServiceIsDown() {
    service->stop();
    launch(false);
  }
  // The service comes back on the same ports.
  void bringTheServiceBack() {
    auto started = DemoService::start(service->portArguments());
    ASSERT_TRUE(started.ok()) << started.error().message;
    service = std::move(*started);
  }
  static bool showsBackground(const std::shared_ptr<StoreColumnPage>& page, int tag, const std::string& image) {
    auto view = std::dynamic_pointer_cast<ThemeImageView>(page->view()->viewWithTag(tag));
    return view && view->imageName() == image;
  }
  // The first column shows the listed category's comics.
  bool firstColumnFilled() {
    auto page = store()->fristColumn();
    return ColumnManager::sharedManager()->isRequestSuccess() && page->cateId() == "11" && !page->isRequesting() &&
           page->rowCount() > 0;
  }
  void pullFirstColumn() {
    auto page = store()->fristColumn();
    const double top = page->tableView()->contentOffset().y;
    UIDriver::drag(page->tableView(), {CGPointMake(160, top + 60)}, {CGPointMake(160, top + 220)}, 10, 0.3, 0.1);
    UIDriver::wait(0.3);
  }
};

TEST_F(StoreRecoveryTest, AStoreStartedWithoutTheServiceShowsTheErrorAndFillsAfterAPull) {
  launchWhileTheServiceIsDown();
  auto page = store()->fristColumn();
  EXPECT_FALSE(ColumnManager::sharedManager()->isRequestSuccess());
  EXPECT_TRUE(showsBackground(page, StoreErrorBackgroundTag, "data_loading_error"));
  EXPECT_FALSE(page->view()->viewWithTag(StoreEmptyBackgroundTag));

  bringTheServiceBack();
  clearRequests();
  pullFirstColumn();
  ASSERT_TRUE(waitFor([&] { return firstColumnFilled(); }));
  UIDriver::finishAnimations();
  EXPECT_FALSE(page->view()->viewWithTag(StoreErrorBackgroundTag));
  EXPECT_EQ(page->refreshHeader()->state(), RefreshTableHeaderView::Normal);
  ASSERT_TRUE(waitFor([&] { return picturesShown(page); }));
  UIDriver::wait(3);
  UIDriver::finishAnimations();
  shootDayAndNight(screenshotFolder(home()), "store-recovered");
}

TEST_F(StoreRecoveryTest, ATabReTapAsksForTheMissingListOnceAndFillsTheColumns) {
  launchWhileTheServiceIsDown();
  bringTheServiceBack();
  setSwitch("title_mode", "garbage");
  clearRequests();
  // Two re-taps while the list is still refused: one list request at a time
  // (a tap after the first refusal came back asks again, so a loaded machine
  // may see two, one after the other), and no column page for a category
  // the list never named.
  auto button = root()->bottomNavBarVC()->bookStoreBtn();
  for (int tap = 0; tap < 2; ++tap) {
    UIDriver::tap(button);
    EXPECT_LE(ColumnManager::sharedManager()->runningRequestCount(), 1) << tap;
  }
  ASSERT_TRUE(waitFor([] { return ColumnManager::sharedManager()->runningRequestCount() == 0; }));
  const auto asked = Json::parse(serviceGet(DemoRole::Api, "/test/catalogue_requests")).size();
  EXPECT_GE(asked, 1u);
  EXPECT_LE(asked, 2u);
  EXPECT_TRUE(menRequests().empty());

  setSwitch("title_mode", "");
  UIDriver::tap(button);
  ASSERT_TRUE(waitFor([&] { return firstColumnFilled(); }));
  EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{"11", 10, 0}}));
}

TEST_F(StoreRecoveryTest, TheTimedRefreshAsksForTheMissingList) {
  launchWhileTheServiceIsDown();
  bringTheServiceBack();
  clock.advance(BookStoreViewController::kRefreshSeconds + 1);
  ASSERT_TRUE(waitFor([&] { return firstColumnFilled(); }));
}

TEST_F(StoreRecoveryTest, AnEmptyDefaultCategoryWithoutAColumnListIsAnError) {
  setSwitch("title_mode", "garbage");
  setSwitch("men_mode", "empty");
  launch(false);
  auto page = store()->fristColumn();
  settleColumn(page);
  EXPECT_TRUE(showsBackground(page, StoreErrorBackgroundTag, "data_loading_error"));
  EXPECT_FALSE(page->view()->viewWithTag(StoreEmptyBackgroundTag));
  UIDriver::wait(0.6);
  EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
}

}  // namespace
