// The plaza's search mode through its search bar: entering it cancels the
// item request and the tab re-tap then asks nothing, leaving cancels the
// hot-word request, a typed keyword is trimmed, opens the result page and
// joins the history, and clearing an empty history does nothing.

#include <gtest/gtest.h>

#include "../../shell/ShellTestSupport.h"
#include "catalogue/search/HotWordsView.h"
#include "catalogue/search/PlazaCustomView.h"
#include "catalogue/search/PlazaSearchResultController.h"
#include "catalogue/search/SearchManager.h"
#include "community/plaza/PlazaInteractiveManager.h"
#include "community/plaza/PlazaViewController.h"
#include "ui/UINavigationController.h"

namespace {

class PlazaSearchTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SearchManager::resetSharedManager();
  }
  void TearDown() override {
    SearchManager::resetSharedManager();
    ShellTest::TearDown();
  }
  void openPlaza() {
    launch();
    root()->bottomNavBarVC()->setSelectedIndex(MainViewController::Plaza);
    UIDriver::finishAnimations();
    ASSERT_TRUE(clock.runUntil([&] { return plaza()->plazaTableView() && !plaza()->plazaIsRequesting(); }, 10));
    UIDriver::finishAnimations();
  }
  PlazaViewController::Ptr plaza() const { return root()->channelScreen<PlazaViewController>(MainViewController::Plaza); }
  std::size_t plazaRequestCount() const {
    auto reply = service->get(DemoRole::Api, "/test/plaza_requests");
    return reply.ok() ? Json::parse(reply.value().body, nullptr, false).size() : 0;
  }
  std::vector<std::string> history() const {
    std::vector<std::string> words;
    if (auto entries = SearchManager::sharedManager()->queryAllSearchHistoryKeys())
      for (const auto& entry : *entries) words.push_back(entry.text().value_or(""));
    return words;
  }
  void enterSearch() {
    UIDriver::tap(plaza()->searchBar()->textField());
    UIDriver::finishAnimations();
  }
};

TEST_F(PlazaSearchTest, EnteringCancelsTheItemRequestAndTheTabReTapThenAsksNothing) {
  openPlaza();
  const auto before = plazaRequestCount();
  plaza()->performRefreshContent();  // in flight when the search starts
  ASSERT_TRUE(plaza()->plazaIsRequesting());
  plaza()->setNavBarIsHidden(true);
  EXPECT_EQ(plaza()->currentType(), PlazaViewController::SearchMode);
  EXPECT_FALSE(plaza()->plazaIsRequesting());
  EXPECT_FALSE(plaza()->req());
  EXPECT_EQ(plaza()->searchTableView()->superview(), plaza()->view());
  EXPECT_FALSE(plaza()->plazaTableView()->superview());
  EXPECT_TRUE(plaza()->navigationController()->isNavigationBarHidden());
  EXPECT_EQ(plaza()->blackBgView()->superview(), plaza()->view());
  EXPECT_EQ(plaza()->plazaHeader()->state(), RefreshTableHeaderView::Normal);

  plaza()->performRefreshContent();
  clock.runUntil([] { return false; }, 0.3);
  EXPECT_LE(plazaRequestCount(), before + 1);  // only the cancelled one may have arrived
  const auto afterReTap = plazaRequestCount();
  EXPECT_EQ(PlazaInteractiveManager::sharedManager().interactiveItemArray().size(), 17u);

  // Leaving cancels the hot-word request and brings the grid back.
  SearchManager::sharedManager()->preRequestHotKeys();
  plaza()->setNavBarIsHidden(false);
  UIDriver::finishAnimations();
  EXPECT_FALSE(plaza()->searchIsRequesting());
  EXPECT_EQ(plaza()->currentType(), PlazaViewController::PlazaMode);
  EXPECT_EQ(plaza()->plazaTableView()->superview(), plaza()->view());
  EXPECT_FALSE(plaza()->searchTableView()->superview());
  EXPECT_FALSE(plaza()->blackBgView()->superview());
  EXPECT_FALSE(plaza()->navigationController()->isNavigationBarHidden());
  plaza()->performRefreshContent();
  ASSERT_TRUE(clock.runUntil([&] { return plazaRequestCount() == afterReTap + 1; }, 10));
}

TEST_F(PlazaSearchTest, ATypedKeywordIsTrimmedOpensTheResultsAndJoinsTheHistory) {
  openPlaza();
  enterSearch();
  EXPECT_EQ(plaza()->currentType(), PlazaViewController::SearchMode);
  // Clearing an empty history does nothing.
  ASSERT_TRUE(history().empty());
  NSNotificationCenter::defaultCenter().postNotificationName(PlazaCustomViewClearAll);
  EXPECT_TRUE(history().empty());

  ASSERT_TRUE(UIDriver::typeText("  远航 \n"));
  ASSERT_TRUE(UIDriver::pressReturn());
  UIDriver::finishAnimations();
  auto nav = std::dynamic_pointer_cast<UINavigationController>(delegate->navController()->presentedViewController());
  ASSERT_TRUE(nav);
  auto results = std::dynamic_pointer_cast<PlazaSearchResultController>(nav->viewControllers().front());
  ASSERT_TRUE(results);
  EXPECT_EQ(results->searchResultStr(), "远航");
  EXPECT_EQ(history(), (std::vector<std::string>{"远航"}));
  EXPECT_EQ(plaza()->searchTableView()->numberOfRowsInSection(0), 1);

  // A word of the history panel searches again and stays the newest entry.
  delegate->navController()->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();
  SearchManager::sharedManager()->pushHistoryKey("星河");
  plaza()->onSearchHotKeyResponse();
  auto cell = plaza()->searchTableView()->cellForRowAtIndexPath(NSIndexPath{0, 0});
  ASSERT_TRUE(cell);
  auto panel = std::dynamic_pointer_cast<HotWordsView>(cell->contentView()->viewWithTag(PlazaViewController::kHotWordsTag));
  ASSERT_TRUE(panel && panel->historyCloud());
  UIButton::Ptr word;
  for (const auto& button : panel->historyCloud()->buttonArray())
    if (button->currentTitle() == "远航") word = button;
  ASSERT_TRUE(word);
  panel->historyCloud()->buttonEvent(word);
  UIDriver::finishAnimations();
  nav = std::dynamic_pointer_cast<UINavigationController>(delegate->navController()->presentedViewController());
  ASSERT_TRUE(nav);
  results = std::dynamic_pointer_cast<PlazaSearchResultController>(nav->viewControllers().front());
  ASSERT_TRUE(results);
  EXPECT_EQ(results->searchResultStr(), "远航");
  EXPECT_EQ(history(), (std::vector<std::string>{"远航", "星河"}));

  // With history, clearing all empties it.
  NSNotificationCenter::defaultCenter().postNotificationName(PlazaCustomViewClearAll);
  EXPECT_TRUE(history().empty());
}

}  // namespace
