// The store channel's container and top menu, driven as the root screen and
// the user drive them, against the demo service.

#include <set>

#include <gtest/gtest.h>

#include "../../ScreenshotSupport.h"
#include "StoreTestSupport.h"
#include "foundation/NSBundle.h"
#include "ui/CAAnimation.h"

namespace {

constexpr double kScreenWidth = 320;

class StoreChannelTest : public StoreTest {
 protected:
  UIView::Ptr columnView(int position) {
    switch (position) {
      case 0: return store()->fristColumn()->view();
      case 1: return store()->secondColumn()->view();
      case 2: return store()->seniorColumn()->view();
      default: return store()->add1Column()->view();
    }
  }
  std::vector<std::string> menuEvents() const {
    std::vector<std::string> found;
    for (const auto& id : eventIds())
      if (id == "Click_Primary" || id == "Click_Junior" || id == "Click_Senior" || id == "Click_Recommend")
        found.push_back(id);
    return found;
  }
};

TEST_F(StoreChannelTest, ClickTypesFromTheShellSelectTheirColumn) {
  launch();
  struct Case {
    int clickType;
    int position;  // expected afterwards
  };
  // Others leave the column on show as it is.
  const Case cases[] = {{12, 3}, {9, 3}, {10, 0}, {13, 2}, {14, 2}, {11, 1}, {0, 1}, {13, 2}};
  for (const auto& c : cases) {
    root()->locatedTabstripByClickType(c.clickType);
    store()->locatedTabByClickType(c.clickType);  // the shell's own entry for values it passes on
    UIDriver::finishAnimations();
    EXPECT_EQ(store()->curViewPos(), c.position) << c.clickType;
    EXPECT_EQ(store()->topMenuBar()->selectedIndex(), c.position) << c.clickType;
    EXPECT_FALSE(columnView(c.position)->isHidden()) << c.clickType;
    EXPECT_TRUE(store()->topMenuBar()->buttonAtPosition(c.position)->isSelected()) << c.clickType;
  }
  EXPECT_TRUE(menuEvents().empty());
}

TEST_F(StoreChannelTest, AClickTypeBeforeTheFirstAppearanceBuildsTheMenu) {
  auto fresh = std::make_shared<BookStoreViewController>();
  EXPECT_FALSE(fresh->topMenuBar());
  fresh->locatedTabByClickType(12);
  UIDriver::finishAnimations();
  ASSERT_TRUE(fresh->topMenuBar());
  EXPECT_EQ(fresh->curViewPos(), 3);
  EXPECT_EQ(fresh->add1Column()->view()->superview(), fresh->view());
  EXPECT_TRUE(fresh->fristColumn()->view()->isHidden());
  // Only the appearance arms the refresh; the switch did, the build did not.
  fresh->cancelTimingSyncRequest();
  fresh->locatedTabByClickType(7);
  EXPECT_FALSE(fresh->isTimingSyncArmed());
  // Swipes and refreshes before the first appearance work as well; without
  // a column list a refresh asks for the list, not for a column.
  fresh->onProcessLeftSwipeEvent(nullptr);
  UIDriver::finishAnimations();
  EXPECT_EQ(fresh->curViewPos(), 2);
  auto seniorList = [&] { return fresh->seniorColumn()->contentTableCtlArray().front(); };
  ASSERT_TRUE(waitFor([&] { return !seniorList()->isRequesting(); }));
  fresh->performRefreshContent();
  EXPECT_FALSE(seniorList()->isRequesting());
  EXPECT_EQ(ColumnManager::sharedManager()->runningRequestCount(), 1);
  ASSERT_TRUE(waitFor([] { return ColumnManager::sharedManager()->runningRequestCount() == 0; }));
  ASSERT_TRUE(ColumnManager::sharedManager()->isRequestSuccess());
  ASSERT_TRUE(waitFor([&] { return !seniorList()->isRequesting(); }));
  fresh->performRefreshContent();
  EXPECT_TRUE(seniorList()->isRequesting());
}

TEST_F(StoreChannelTest, MenuTapsSlideTheColumnsInScreenOrderAndReport) {
  launch();
  struct Case {
    int position;
    const char* event;
    bool rightwards;  // the new column lies right of the old one on screen
  };
  // Screen order 0, 1, 3, 2.
  const Case cases[] = {{2, "Click_Senior", true},   {3, "Click_Recommend", false}, {1, "Click_Junior", false},
                        {0, "Click_Primary", false}, {3, "Click_Recommend", true}};
  int from = 0;
  for (const auto& c : cases) {
    // (The getters place a view in the column frame: ask them before.)
    auto oldView = columnView(from);
    auto newView = columnView(c.position);
    UIDriver::tap(store()->topMenuBar()->buttonAtPosition(c.position));
    EXPECT_EQ(store()->curViewPos(), c.position) << c.event;  // at once, before the slide ends
    EXPECT_EQ(menuEvents().back(), c.event);
    EXPECT_GT(CAAnimation::runningAnimationCount(), 0u) << c.event;
    UIDriver::finishAnimations();
    EXPECT_TRUE(oldView->isHidden()) << c.event;
    EXPECT_FALSE(newView->isHidden()) << c.event;
    EXPECT_EQ(oldView->center().x, kScreenWidth / 2 + (c.rightwards ? -kScreenWidth : kScreenWidth)) << c.event;
    EXPECT_EQ(newView->center().x, kScreenWidth / 2) << c.event;
    EXPECT_EQ(newView->frame().origin.y, 44);
    EXPECT_EQ(newView->frame().size.height, 480 - 112);
    auto button = store()->topMenuBar()->buttonAtPosition(c.position);
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(store()->topMenuBar()->selectImgView()->center().x, button->center().x);
    from = c.position;
  }
  EXPECT_TRUE(store()->seniorColumn()->scrollsToTop() == false);  // left again after it was shown

  // The selected button again: its event only, nothing moves.
  const auto before = menuEvents().size();
  UIDriver::tap(store()->topMenuBar()->buttonAtPosition(3));
  EXPECT_EQ(menuEvents().size(), before + 1);
  EXPECT_EQ(menuEvents().back(), "Click_Recommend");
  // (Other animations, such as a tile's picture fading in, may run meanwhile.)
  for (int position = 0; position < 4; ++position) {
    EXPECT_TRUE(columnView(position)->layer()->runningAnimations().empty()) << position;
  }
  EXPECT_TRUE(store()->topMenuBar()->selectImgView()->layer()->runningAnimations().empty());
  EXPECT_EQ(store()->curViewPos(), 3);
}

TEST_F(StoreChannelTest, SwipesWalkTheScreenOrderWithoutEvents) {
  launch();
  std::vector<int> seen;
  for (auto direction : {UISwipeGestureRecognizerDirectionLeft, UISwipeGestureRecognizerDirectionLeft,
                         UISwipeGestureRecognizerDirectionLeft, UISwipeGestureRecognizerDirectionLeft,
                         UISwipeGestureRecognizerDirectionRight, UISwipeGestureRecognizerDirectionRight,
                         UISwipeGestureRecognizerDirectionRight, UISwipeGestureRecognizerDirectionRight}) {
    // A quick stroke low on the screen, below the banner (which takes
    // sideways strokes as its own).
    UIDriver::swipeFrom(root()->view(), CGPointMake(160, 400), direction);
    UIDriver::finishAnimations();
    seen.push_back(store()->curViewPos());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 2, 2, 3, 1, 0, 0}));
  EXPECT_TRUE(menuEvents().empty());
  // The senior column was told when it came and went.
  EXPECT_FALSE(store()->seniorColumn()->scrollsToTop());
}

TEST_F(StoreChannelTest, AColumnListRebindsTheColumnOnShowAndMarksTheOthers) {
  setSwitch("title_mode", "garbage");
  launch(false);
  auto menu = store()->topMenuBar();
  EXPECT_EQ(store()->fristColumn()->cateId(), "1");
  EXPECT_EQ(menu->bigLabelAtPosition(0)->text(), "推荐");
  EXPECT_EQ(menu->smallLabelAtPosition(2)->text(), "Classify");
  EXPECT_EQ(menu->smallLabelAtPosition(3)->text(), "Today");
  UIDriver::tap(menu->buttonAtPosition(3));
  UIDriver::finishAnimations();
  settleColumn(store()->add1Column());
  EXPECT_EQ(store()->add1Column()->cateId(), "7");

  setSwitch("title_mode", "");
  clearRequests();
  ColumnManager::sharedManager()->requestColumn();
  ASSERT_TRUE(waitFor([] { return ColumnManager::sharedManager()->isRequestSuccess(); }));
  settleColumn(store()->add1Column());
  EXPECT_EQ(store()->add1Column()->cateId(), "13");
  EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{"13", 10, 0}}));
  EXPECT_GT(store()->add1Column()->rowCount(), 0);
  EXPECT_EQ(menu->bigLabelAtPosition(3)->text(), "新作");
  EXPECT_EQ(menu->smallLabelAtPosition(2)->text(), "ZISHEN");
  // The first column keeps its id and reloads when it is shown again.
  EXPECT_TRUE(store()->fristColumn()->isNeedRefresh());
  EXPECT_EQ(store()->fristColumn()->cateId(), "1");
  UIDriver::tap(menu->buttonAtPosition(0));
  UIDriver::finishAnimations();
  settleColumn(store()->fristColumn());
  EXPECT_FALSE(store()->fristColumn()->isNeedRefresh());
  EXPECT_EQ(menRequests().back(), (MenRequest{"1", 10, 0}));
}

TEST_F(StoreChannelTest, AListArrivingDuringTheOldCategorysRequestStillReloads) {
  setSwitch("title_mode", "garbage");
  launch(false);
  auto first = store()->fristColumn();
  ASSERT_EQ(first->cateId(), "1");
  first->requestData(true);  // "1" on its way
  ASSERT_TRUE(first->isRequesting());
  ASSERT_TRUE(ColumnManager::sharedManager()->parseColumnReply(
      R"({"data": [{"order_num": 1, "cate_id": "11", "cate_name": "推荐", "word_name": "TUIJIAN"}]})"));
  settleColumn(first);
  UIDriver::wait(1);
  settleColumn(first);
  // The page shows the new category, not the answer for the old one.
  EXPECT_EQ(first->cateId(), "11");
  EXPECT_EQ(first->manager()->totalCount(), 25);
  EXPECT_EQ(first->rowCount(), 5);
}

// On a cold start the menu shows no default names while the first column
// list is on its way: its labels stay empty, then take the list's names.
// (A list that fails leaves the defaults: see the rebinding test below.)
TEST_F(StoreChannelTest, TheMenuWaitsForTheFirstListRatherThanShowDefaultNames) {
  startApp();
  ASSERT_TRUE(store());
  auto menu = store()->topMenuBar();
  ASSERT_TRUE(menu);
  ASSERT_TRUE(ColumnManager::sharedManager()->isAwaitingList());
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(menu->bigLabelAtPosition(p)->text(), "") << p;
    EXPECT_EQ(menu->smallLabelAtPosition(p)->text(), "") << p;
  }
  ASSERT_TRUE(waitFor([] { return ColumnManager::sharedManager()->isRequestSuccess(); }));
  UIDriver::finishAnimations();
  auto manager = ColumnManager::sharedManager();
  ASSERT_TRUE(manager->fristColumn() && manager->thirdColumn());
  EXPECT_EQ(menu->bigLabelAtPosition(0)->text(), manager->fristColumn()->cateNameC());
  EXPECT_EQ(menu->smallLabelAtPosition(2)->text(), manager->thirdColumn()->cateNameN());
  EXPECT_NE(menu->smallLabelAtPosition(2)->text(), "Classify");
  shootDayAndNight(screenshotFolder(home()), "store-menu-list-names");
}

TEST_F(StoreChannelTest, AColumnTheListLeavesOutKeepsItsDefaults) {
  setSwitch("title_mode", "garbage");
  launch(false);
  // An answered list with only the first column.
  ASSERT_TRUE(ColumnManager::sharedManager()->parseColumnReply(
      R"({"data": [{"order_num": 1, "cate_id": "12", "cate_name": "甲", "word_name": "JIA"}]})"));
  ASSERT_TRUE(ColumnManager::sharedManager()->isRequestSuccess());
  auto menu = store()->topMenuBar();
  EXPECT_EQ(menu->bigLabelAtPosition(0)->text(), "甲");
  EXPECT_EQ(menu->smallLabelAtPosition(0)->text(), "JIA");
  EXPECT_EQ(menu->bigLabelAtPosition(3)->text(), NSLocalizedString("Recommend"));
  EXPECT_EQ(menu->smallLabelAtPosition(3)->text(), "Today");
  EXPECT_EQ(menu->smallLabelAtPosition(2)->text(), "Classify");
  EXPECT_EQ(store()->fristColumn()->cateId(), "12");
  EXPECT_EQ(store()->add1Column()->cateId(), "7");
}

TEST_F(StoreChannelTest, TheRefreshFiresOnce300SecondsAfterShowOrSwitch) {
  launch();
  clearRequests();
  UIDriver::wait(299.5);
  EXPECT_TRUE(menRequests().empty());
  UIDriver::wait(1);
  // The column on show reloads; the others are created and marked stale.
  ASSERT_TRUE(waitFor([&] { return !store()->fristColumn()->isRequesting(); }));
  settleColumn(store()->secondColumn());
  settleColumn(store()->add1Column());
  std::set<std::string> asked;
  for (const auto& r : menRequests()) asked.insert(r.cateId);
  EXPECT_EQ(asked, (std::set<std::string>{"11", "12", "13"}));
  EXPECT_EQ(menRequests().size(), 3u);
  EXPECT_TRUE(store()->secondColumn()->isNeedRefresh());
  EXPECT_TRUE(store()->add1Column()->isNeedRefresh());
  for (const auto& list : store()->seniorColumn()->contentTableCtlArray()) EXPECT_TRUE(list->isNeedRefresh());
  clearRequests();
  UIDriver::wait(900);
  EXPECT_TRUE(menRequests().empty());
  EXPECT_FALSE(store()->isTimingSyncArmed());

  // A switch re-arms it; the stale column reloads as it comes in.
  UIDriver::tap(store()->topMenuBar()->buttonAtPosition(1));
  UIDriver::finishAnimations();
  EXPECT_TRUE(store()->isTimingSyncArmed());
  settleColumn(store()->secondColumn());
  EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{"12", 12, 0}}));  // its layout asks 12

  // Leaving the channel cancels it; coming back arms it anew.
  UIDriver::tap(root()->bottomNavBarVC()->buttonAtIndex(0));
  UIDriver::finishAnimations();
  EXPECT_FALSE(store()->isTimingSyncArmed());
  clearRequests();
  UIDriver::wait(400);
  EXPECT_TRUE(menRequests().empty());
  UIDriver::tap(root()->bottomNavBarVC()->bookStoreBtn());
  UIDriver::finishAnimations();
  EXPECT_TRUE(store()->isTimingSyncArmed());
}

TEST_F(StoreChannelTest, ATapOnTheStoreTabRefreshesTheColumnOnShow) {
  launch();
  struct Case {
    int position;
    const char* cateId;  // "" for the senior column
    int size;
  };
  const Case cases[] = {{0, "11", 10}, {1, "12", 12}, {3, "13", 12}, {2, "", 0}};
  for (const auto& c : cases) {
    store()->topMenuBar()->setSelectedIndex(c.position);
    UIDriver::finishAnimations();
    if (*c.cateId) settleColumn(std::dynamic_pointer_cast<StoreColumnPage>(store()->fristColumn()));
    for (auto page : {store()->fristColumn(), store()->secondColumn(), store()->add1Column()}) settleColumn(page);
    auto seniorList = store()->seniorColumn()->contentTableCtlArray().front();
    ASSERT_TRUE(waitFor([&] { return !seniorList->isRequesting(); }));
    clearRequests();
    UIDriver::tap(root()->bottomNavBarVC()->bookStoreBtn());
    for (auto page : {store()->fristColumn(), store()->secondColumn(), store()->add1Column()}) settleColumn(page);
    ASSERT_TRUE(waitFor([&] { return !seniorList->isRequesting(); }));
    if (*c.cateId) {
      EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{c.cateId, c.size, 0}})) << c.position;
    } else {
      EXPECT_TRUE(menRequests().empty());
      EXPECT_EQ(seniorPaths(), (std::vector<std::string>{"/qz/all_cate/18/0/0/" + Utils::getIphoneUDID() + "/appiphone"}));
    }
  }
}

}  // namespace
