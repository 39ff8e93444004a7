// Tapping each plaza tile: its click type's target opens (or the notice it
// calls for shows), with "PlazaClickItem" and the type's label sent first.

#include <gtest/gtest.h>

#include "../../shell/ShellTestSupport.h"
#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/store/BookStoreCustomColumnController.h"
#include "catalogue/store/BookStoreViewController.h"
#include "common/RefreshTableHeaderView.h"
#include "common/Utils.h"
#include "common/WebViewController.h"
#include "community/plaza/PlazaInteractiveItemView.h"
#include "community/plaza/PlazaInteractiveManager.h"
#include "community/plaza/PlazaViewController.h"
#include "foundation/NSBundle.h"
#include "reader/CartoonViewController.h"
#include "ui/UINavigationController.h"
#include "ui/UIWindow.h"

namespace {

// Taps plaza tiles in the launched program and checks where each leads and which click event is
// logged. openPlaza launches and waits for the filled grid, tapItem scrolls to a tile and taps it,
// and an Outcome tells which evidence to read: the presented screen, the selected channel, the
// opened addresses or the status bar. All cases of the large test share one launch, so state
// carries over between taps: presented screens are dismissed and the status bar is reset, while
// the click log and the opened addresses only grow and are compared with their earlier size.
enum class Outcome { Column, Summary, Web, External, Channel, StoreColumn, MessageError, ClickTypeError };

class PlazaDispatchTest : public ShellTest {
 protected:
  void openPlaza() {
    launch();
    showPlaza();
    // Both conditions are needed: tapItem uses the table without a null check, and an answer still
    // on its way could reload the grid under the tap.
    ASSERT_TRUE(clock.runUntil([&] { return plaza()->plazaTableView() && !plaza()->plazaIsRequesting(); }, 10));
    UIDriver::finishAnimations();
    // The tests address items by fixed index up to 16, so they depend on the sample plaza having
    // exactly these 17.
    ASSERT_EQ(PlazaInteractiveManager::sharedManager().interactiveItemArray().size(), 17u);
  }
  void showPlaza() {
    root()->bottomNavBarVC()->setSelectedIndex(MainViewController::Plaza);
    UIDriver::finishAnimations();
  }
  PlazaViewController::Ptr plaza() const { return root()->channelScreen<PlazaViewController>(MainViewController::Plaza); }
  // Brings the item's row to the top of the grid and taps its tile.
  void tapItem(int index) {
    auto table = plaza()->plazaTableView();
    // Two tiles share a row, so index / 2 is the row: item 7 sits in row 3. Scrolling comes first
    // because a table has cells only for rows on or near the screen.
    table->setContentOffset(CGPointMake(0, (index / 2) * PlazaViewController::kRowHeight));
    auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, index / 2});
    ASSERT_TRUE(cell);
    PlazaInteractiveItemView::Ptr tile;
    // A tile's tag is its index in the whole grid, not its column, which tells the two tiles of a
    // row apart.
    for (const auto& sub : cell->contentView()->subviews())
      if (sub->tag() == index) tile = std::dynamic_pointer_cast<PlazaInteractiveItemView>(sub);
    ASSERT_TRUE(tile);
    UIDriver::tap(tile->coverButton());
  }
  UIViewController::Ptr presentedRoot() const {
    // Casting a null pointer gives null, so the result is null when nothing is presented, as well
    // as for a presented controller of another kind or an empty stack. The tests rely on this to
    // check that no screen opened.
    auto nav = std::dynamic_pointer_cast<UINavigationController>(delegate->navController()->presentedViewController());
    return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : nullptr;
  }
  // Reads the whole log again on each call and returns the plaza clicks since its start, in the
  // order written; a caller that wants one tap's events has to cut off the earlier ones.
  std::vector<std::pair<std::string, std::string>> clickEvents() const {
    std::vector<std::pair<std::string, std::string>> events;
    std::ifstream log(Analytics::logPath());
    std::string line;
    while (std::getline(log, line)) {
      // With exceptions turned off, a line that isn't valid JSON gives a discarded value, which is
      // no object and is therefore skipped.
      const Json entry = Json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("id", "") == PlazaViewController::kClickEvent)
        events.emplace_back(entry.value("id", ""), entry.value("label", ""));
    }
    return events;
  }
};

TEST_F(PlazaDispatchTest, EveryClickTypeOpensItsTarget) {
  openPlaza();
  const std::string web = service->baseUrl(DemoRole::Web);
  struct Case {
    int index;
    const char* label;
    Outcome outcome;
    std::string detail;  // the screen's id, the address opened, or the channel / column
  };
  // Item 2 is left out because its target opens only after a pause; it has its own test. A null
  // label means that no event may be sent. The External row holds the complete address with login
  // info, while for the Web row that is added at the comparison.
  const Case cases[] = {
      {0, "广场活动调混合接口", Outcome::Column, "12 精选专栏"},
      {1, "广场活动调摘要页", Outcome::Summary, "1001"},
      {3, "广场活动调H5", Outcome::Web, web + "/help"},
      {4, "广场活动调Safari", Outcome::External, Utils::checkIsValidWebUrl(Utils::uriWithLoginInfo(web + "/vip"))},
      {5, "广场活动调书架", Outcome::Channel, "0"},
      {6, "广场活动调精选", Outcome::Channel, "1"},
      {7, "广场活动调广场", Outcome::Channel, "3"},
      {8, "广场活动调漫画", Outcome::Channel, "2"},
      {9, "广场调漫画第一项", Outcome::StoreColumn, "0"},
      {10, "广场调漫画第二项", Outcome::StoreColumn, "1"},
      {11, "广场调漫画第三项", Outcome::StoreColumn, "3"},
      {12, "广场调漫画第四项", Outcome::StoreColumn, "2"},
      {13, "广场活动调播放页", Outcome::MessageError, ""},  // no chapter id: the event still goes
      {14, nullptr, Outcome::ClickTypeError, ""},           // "abc" counts as 0
      {15, "广场活动调摘要页", Outcome::Summary, "1002"},   // no title, still a tile
      {16, "广场活动调Safari", Outcome::MessageError, ""},  // "javascript:" is never handed on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // A screen left from the previous tap would otherwise be found by presentedRoot and taken for
    // this tap's result.
    if (delegate->navController()->presentedViewController())
      delegate->navController()->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
    // Selecting the shown plaza again refreshes it: its answer reloads the
    // grid, so the tap waits for it rather than racing it.
    showPlaza();
    ASSERT_TRUE(clock.runUntil([&] { return !plaza()->plazaIsRequesting(); }, 10));
    UIDriver::finishAnimations();
    // The refresh header finishes a little after the answer. Waiting that out keeps it from moving
    // the grid once tapItem has scrolled it.
    UIDriver::wait(RefreshTableHeaderView::kFinishDelaySeconds + 0.01);
    UIDriver::finishAnimations();
    BottomStatusBar::shared()->resetForTesting();
    const auto eventsBefore = clickEvents().size();
    const auto openedBefore = UIApplication::sharedApplication()->openedURLs().size();
    tapItem(c.index);
    UIDriver::finishAnimations();

    auto events = clickEvents();
    // Cuts off the events of earlier passes. Before item 3 is tapped, items 0 and 1 have logged
    // two, so two go and only the new one is left to compare.
    events.erase(events.begin(), events.begin() + static_cast<long>(eventsBefore));
    std::vector<std::pair<std::string, std::string>> expected;
    if (c.label) expected.emplace_back(PlazaViewController::kClickEvent, c.label);
    EXPECT_EQ(events, expected);
    const auto& opened = UIApplication::sharedApplication()->openedURLs();
    // Checked for every outcome, so a tile that should stay inside the program, or the refused
    // "javascript:" address, fails if anything is handed to the desktop.
    EXPECT_EQ(opened.size(), openedBefore + (c.outcome == Outcome::External ? 1 : 0));
    auto bar = BottomStatusBar::shared();
    switch (c.outcome) {
      case Outcome::Column: {
        auto column = std::dynamic_pointer_cast<BookStoreCustomColumnController>(presentedRoot());
        ASSERT_TRUE(column);
        // Joins id and name so that one string in the table covers both.
        EXPECT_EQ(column->cateId() + " " + column->cateName(), c.detail);
        break;
      }
      case Outcome::Summary: {
        auto summary = std::dynamic_pointer_cast<SummaryViewController>(presentedRoot());
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->bookId(), c.detail);
        break;
      }
      case Outcome::Web: {
        auto browser = std::dynamic_pointer_cast<WebViewController>(presentedRoot());
        ASSERT_TRUE(browser);
        EXPECT_EQ(browser->url().value_or(""), Utils::uriWithLoginInfo(c.detail));
        break;
      }
      case Outcome::External:
        EXPECT_EQ(opened.back(), c.detail);
        EXPECT_FALSE(presentedRoot());
        break;
      case Outcome::Channel:
        // Item 7 leads to the plaza itself, so the selection stays as it was. After the other
        // channels, showPlaza brings the grid back at the start of the next pass.
        EXPECT_EQ(std::to_string(root()->bottomNavBarVC()->selectedIndex()), c.detail);
        break;
      case Outcome::StoreColumn: {
        auto store = root()->channelScreen<BookStoreViewController>(MainViewController::BookStore);
        ASSERT_TRUE(store);
        EXPECT_EQ(root()->bottomNavBarVC()->selectedIndex(), MainViewController::BookStore);
        // The position doesn't follow the order of the tiles: items 11 and 12 expect 3 and 2.
        EXPECT_EQ(std::to_string(store->curViewPos()), c.detail);
        break;
      }
      case Outcome::MessageError:
      case Outcome::ClickTypeError:
        // The bar was reset just before the tap, so an error left by the previous case, such as
        // item 13's before item 14, can't satisfy these checks.
        EXPECT_EQ(bar->state(), BottomStatusBarError);
        EXPECT_EQ(bar->text(), NSLocalizedString(c.outcome == Outcome::MessageError ? "MessageError" : "ClickTypeError"));
        EXPECT_FALSE(presentedRoot());
        break;
    }
  }
}

TEST_F(PlazaDispatchTest, ClickTypeThreeOpensTheReaderOverTheDetailPageAfterAPause) {
  openPlaza();
  auto window = UIApplication::sharedApplication()->keyWindow();
  ASSERT_TRUE(window);
  tapItem(2);
  // During the pause the window takes no touches, so a second tap can't start another opening;
  // nothing is presented yet either.
  EXPECT_FALSE(window->isUserInteractionEnabled());
  EXPECT_FALSE(presentedRoot());
  clock.advance(PlazaViewController::kReaderDelaySeconds + 0.01);
  UIDriver::finishAnimations();
  EXPECT_TRUE(window->isUserInteractionEnabled());
  auto summary = std::dynamic_pointer_cast<SummaryViewController>(presentedRoot());
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->bookId(), "1001");
  // The detail page is the root of the presented stack, so the reader above it has to be fetched
  // separately.
  auto reader = CartoonViewController::current();
  ASSERT_TRUE(reader);
  const InteractiveItem& item = *PlazaInteractiveManager::sharedManager().interactiveItemArray()[2];
  // Compares the whole object, so a missing or an extra property fails too. The two addresses are
  // taken from the item because they depend on the running service.
  EXPECT_EQ(reader->props(), (Json{{"bookId", "1001"}, {"bookName", "远航"}, {"chapterId", "100102"},
                                   {"authorId", "7"}, {"shareImgUrl", item.interactiveShareImg},
                                   {"chapterName", "第2话 废弃港口"}, {"jsonUrl", item.interactiveJsonUrl}}));
  // If the item had no address, an empty one in the reader would match it above; this rules that
  // out.
  EXPECT_FALSE(item.interactiveJsonUrl.empty());
  EXPECT_EQ(clickEvents().size(), 1u);
}

}  // namespace
