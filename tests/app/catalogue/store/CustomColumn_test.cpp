// The custom column page where it differs from a store column page: its
// title, pages of 10 without a cache, pull-to-refresh before the column
// list, one background for empty and failed, taps that only dispatch, and
// the back button.

#include <filesystem>

#include <gtest/gtest.h>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "StoreTestSupport.h"
#include "catalogue/store/BookStoreCustomColumnController.h"
#include "catalogue/store/BookStoreSliderView.h"
#include "common/ThemeImageView.h"
#include "reader/CartoonViewController.h"
#include "ui/UILabel.h"
#include "ui/UINavigationItem.h"

namespace {

// Fixture for a custom column page presented modally over the app's root. Each helper settles the
// page before it returns, so a test can check rows and requests straight away.
class CustomColumnTest : public StoreTest {
 protected:
  // Presents without animation and waits for the first load. A test that opens several pages must
  // dismiss each one before the next call, as the loops below do.
  BookStoreCustomColumnController::Ptr open(const std::string& title, const std::string& cateId) {
    auto page = BookStoreCustomColumnController::initWithTitle(title, cateId);
    delegate->navController()->presentModalViewController(UIBGNavigationController::initWithRootViewController(page),
                                                          false);
    UIDriver::finishAnimations();
    settleColumn(page);
    return page;
  }
  // One slow drag of 380 points up, then a wait for whatever page it asked for. Touch points are
  // in the table's own coordinates, which move with the scrolling, so the current offset is added.
  void scrollUp(const BookStoreCustomColumnController::Ptr& page) {
    const double top = page->tableView()->contentOffset().y;
    UIDriver::drag(page->tableView(), {CGPointMake(160, top + 380)}, {CGPointMake(160, top)}, 10, 0.3, 0.1);
    settleColumn(page);
  }
  // Lists the page's direct image subviews tagged 10001 or above as "tag name", for example "10001
  // empty_data_prompt". The tag limit leaves out other themed images.
  static std::vector<std::string> backgrounds(const BookStoreCustomColumnController::Ptr& page) {
    std::vector<std::string> found;
    for (const auto& sub : page->view()->subviews())
      if (auto image = std::dynamic_pointer_cast<ThemeImageView>(sub); image && image->tag() >= 10001)
        found.push_back(std::to_string(image->tag()) + " " + image->imageName());
    return found;
  }
};

TEST_F(CustomColumnTest, TitleTranslatedOnlyWhenItIsAKey) {
  launch();
  // The first title is a localization key and shows its translation; the second has no translation
  // and shows unchanged.
  for (const auto& [title, shown] : {std::pair<std::string, std::string>{"BookStoreTitle", "漫画书城"}, {"少女专题", "少女专题"}}) {
    auto page = open(title, "12");
    auto label = std::dynamic_pointer_cast<UILabel>(page->navigationItem()->titleView());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), shown);
    EXPECT_EQ(page->navigationItem()->leftBarButtonItem()->customView(), page->backBtn());
    delegate->navController()->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
  }
}

TEST_F(CustomColumnTest, PagesOfTenWithoutACacheAndTheBackButton) {
  launch();
  clearRequests();
  auto page = open("专题", "16");  // portrait tiles: a store column would ask 12
  // Two pages give 20 entries, still under 25, so a third is asked for at offset 20. The limit of
  // 6 drags ends the loop if paging stalls, and the request check then fails.
  for (int i = 0; i < 6 && page->manager()->pageDataArray().size() < 25; ++i) scrollUp(page);
  EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{"16", 10, 0}, {"16", 10, 10}, {"16", 10, 20}}));
  EXPECT_EQ(page->rowCount(), 9);
  EXPECT_FALSE(std::filesystem::exists(NSStringAdditions::bookStoreCachePath() + "/" +
                                       NSStringAdditions::cacheFileName("changeColumnCateId16")));
  UIDriver::tap(page->backBtn());
  UIDriver::finishAnimations();
  EXPECT_FALSE(delegate->navController()->presentedViewController());
}

TEST_F(CustomColumnTest, PullToRefreshBeforeTheColumnList) {
  // With a garbage column list the shared manager never reports success, so the pull has to send
  // its request without it.
  setSwitch("title_mode", "garbage");
  launch(false);
  auto page = open("专题", "12");
  // Drops the first load's request, so the one counted below comes from the pull.
  clearRequests();
  const double top = page->tableView()->contentOffset().y;
  UIDriver::drag(page->tableView(), {CGPointMake(160, top + 60)}, {CGPointMake(160, top + 220)}, 10, 0.3, 0.1);
  UIDriver::wait(0.3);
  settleColumn(page);
  EXPECT_FALSE(ColumnManager::sharedManager()->isRequestSuccess());
  EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{"12", 10, 0}}));
}

TEST_F(CustomColumnTest, OneBackgroundForEmptyAndFailed) {
  launch();
  struct Case {
    const char* mode;
    std::vector<std::string> shown;
  };
  // Both backgrounds carry tag 10001, so only the image name tells empty from failed. The last
  // case is a normal reply, which shows neither.
  const Case cases[] = {
      {"empty", {"10001 empty_data_prompt"}},
      {"garbage", {"10001 data_loading_error"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // Set before the page opens, because opening sends the first request.
    setSwitch("men_mode", c.mode);
    auto page = open("专题", "12");
    EXPECT_EQ(backgrounds(page), c.shown) << c.mode;
    // A refresh with the other answer replaces it, never adds a second.
    setSwitch("men_mode", std::string(c.mode) == "empty" ? "garbage" : "empty");
    // The reply is now the other kind: empty turns to garbage, while garbage and normal turn to
    // empty. Exactly one background must remain, also where there was none.
    page->requestData(true);
    settleColumn(page);
    EXPECT_EQ(backgrounds(page).size(), 1u) << c.mode;
    delegate->navController()->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
  }
}

TEST_F(CustomColumnTest, TapsOnlyDispatchAndTheReaderGetsTheComicName) {
  launch();
  auto page = open("专题", "16");
  clearRequests();
  // Counted once the page is open, so events from launching and opening don't blur the tap's own.
  const auto eventsBefore = analyticsEvents().size();
  auto cell = page->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  ASSERT_TRUE(cell);
  auto slider = std::dynamic_pointer_cast<BookStoreSliderView>(cell->contentView()->subviews().front());
  // Four page widths along, the slider shows its fifth item, index 4, whose name the reader must
  // receive.
  slider->scrollView()->setContentOffset(CGPointMake(4 * slider->frame().size.width, 0));
  UIDriver::tap(slider, CGPointMake(100, 60));
  UIDriver::finishAnimations();
  auto reader = CartoonViewController::current();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->props().value("bookName", ""), page->sliderItems()[4]->comic_name());
  EXPECT_EQ(reader->props().size(), 7u);
  // Only the dispatch's own event; no block event, no report.
  const auto events = analyticsEvents();
  ASSERT_EQ(events.size(), eventsBefore + 1);
  EXPECT_EQ(events.back().first, "Click_PlayView");
  // Gives a late report time to arrive; checking at once could pass too early.
  UIDriver::wait(1);
  EXPECT_TRUE(blockReports().empty());
}

}  // namespace
