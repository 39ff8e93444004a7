// Where a tapped banner picture or tile leads: the store item dispatch by a
// table of click types 1 to 13 with valid, missing and unsafe targets, the
// seven reading properties, the analytics events and the block-click
// report, all through taps on a column page of the demo service's
// dispatch category ("16": every click type in its banner).

#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/store/BookStoreCustomColumnController.h"
#include "catalogue/store/BookStoreSliderView.h"
#include "catalogue/store/BookStoreVerticalPreviewView.h"
#include "common/WebViewController.h"
#include "foundation/NSBundle.h"
#include "reader/CartoonViewController.h"

namespace {

// What a tap is expected to lead to. The value picks the branch of checks in the table test and
// decides how a row's detail is read: as an id with a name, an address, or an index written as
// text. The two error outcomes share a branch and differ only in the notice text they expect.
enum class Outcome { Column, Summary, Web, External, Channel, StoreColumn, MessageError, ClickTypeError };

class StoreDispatchTest : public StoreTest {
 protected:
  // Builds a page of its own for the category instead of using one of the store's four columns,
  // and lays it over the store's view in the column frame. It returns once the page has settled,
  // so the banner items can be read straight away.
  BookStoreChangeColumnController::Ptr showPage(const std::string& cateId) {
    auto page = BookStoreChangeColumnController::initWithParentVC(store(), cateId);
    page->view()->setFrame(BookStoreViewController::columnFrame());
    store()->view()->addSubview(page->view());
    settleColumn(page);
    return page;
  }
  // The banner is the first subview of the cell in section 0, row 0. The result is null when that
  // cell is not there or its first subview is of another kind. A cell without subviews is not
  // allowed for, since front() needs one.
  static BookStoreSliderView::Ptr sliderOf(const std::shared_ptr<StoreColumnPage>& page) {
    auto cell = page->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    return cell ? std::dynamic_pointer_cast<BookStoreSliderView>(cell->contentView()->subviews().front()) : nullptr;
  }
  // Shows banner page `index` and taps it.
  static void tapBanner(const std::shared_ptr<StoreColumnPage>& page, int index) {
    // A failed assertion here ends only this helper. The calling test carries on and fails at its
    // own checks.
    auto slider = sliderOf(page);
    ASSERT_TRUE(slider);
    // Each picture is one slider width wide, so on a 320 point slider index 4 starts at x = 1280.
    // The offset is set directly, without a swipe.
    slider->scrollView()->setContentOffset(CGPointMake(index * slider->frame().size.width, 0));
    UIDriver::tap(slider, CGPointMake(100, 60));
    UIDriver::finishAnimations();
  }
  // First screen of the navigation controller presented over the application's own. Null means
  // that nothing is presented, that it is no navigation controller, or that its stack is empty;
  // the error and External rows rely on null to show that no screen opened.
  UIViewController::Ptr presentedRoot() const {
    auto nav = std::dynamic_pointer_cast<UINavigationController>(delegate->navController()->presentedViewController());
    return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : nullptr;
  }
  // Back to the store with nothing presented and no notice.
  void reset(const BookStoreChangeColumnController::Ptr& page) {
    // A screen left presented by the previous row would make the next row's presentedRoot() checks
    // see the wrong one.
    if (delegate->navController()->presentedViewController())
      delegate->navController()->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
    // The Channel rows leave other tabs selected (0, 1 or 3); the store is tab 2.
    root()->bottomNavBarVC()->setSelectedIndex(2);
    UIDriver::finishAnimations();
    // The StoreColumn rows switch the store's column, whose view may then lie above the page and
    // take the next tap.
    store()->view()->bringSubviewToFront(page->view());
    // Rows 11 and 12 both expect the same error notice, so one left standing from the first would
    // let the second pass without showing its own.
    BottomStatusBar::shared()->resetForTesting();
  }
};

TEST_F(StoreDispatchTest, EveryClickTypeWithItsTargetsFromTheBanner) {
  launch();
  auto page = showPage("16");
  const std::string web = "http://" + NSBundle::mainBundle().buildSetting("KLWebHost");
  // An address on a host other than the app's web host. Row 10 expects it to be opened unchanged,
  // while row 9 expects login info added to an address on the web host.
  const std::string other = service->baseUrl(DemoRole::Analytics);
  struct Case {
    int index;  // in the dispatch category's banner
    const char* event;
    Outcome outcome;
    std::string detail;  // the screen's id or title, the address opened, or the channel / column
  };
  // StoreColumn details are column positions, which run 0, 1, 3, 2 from left to right on screen;
  // hence "Click_StoreThree" expects 3 and "Click_StoreFour" expects 2. Index 4 is left to the
  // reader test below.
  const Case cases[] = {
      {0, "Click_MixPort", Outcome::Column, "12 少女专题"},
      {1, "Click_MixPort", Outcome::MessageError, ""},  // no category id
      {2, "Click_SummaryView", Outcome::Summary, "2001 剑与远方"},
      {3, "Click_SummaryView", Outcome::MessageError, ""},  // no comic id
      {5, "Click_PlayView", Outcome::MessageError, ""},     // no chapter id
      {6, "Click_HTMLView", Outcome::Web, web + "/test/page?title=own&text=hello"},
      {7, "Click_HTMLView", Outcome::Web, web + "/test/page?title=bare&text=hello"},  // no scheme: http
      {8, "Click_HTMLView", Outcome::MessageError, ""},  // "javascript:" never loads
      {9, "Click_Safari", Outcome::External, Utils::uriWithLoginInfo(web + "/test/page?title=own&text=hello")},
      {10, "Click_Safari", Outcome::External, other + "/test/page?title=other&text=hello"},
      {11, "Click_Safari", Outcome::MessageError, ""},  // "file:" is never handed on
      {12, "Click_Safari", Outcome::MessageError, ""},  // empty
      {13, "Click_Bookshelf", Outcome::Channel, "0"},
      {14, "Click_DravoBoutique", Outcome::Channel, "1"},
      {15, "Click_Square", Outcome::Channel, "3"},
      {16, "Click_ComicStore", Outcome::Channel, "2"},
      {17, "Click_StoreOne", Outcome::StoreColumn, "0"},
      {18, "Click_StoreTwo", Outcome::StoreColumn, "1"},
      {19, "Click_StoreThree", Outcome::StoreColumn, "3"},
      {20, "Click_StoreFour", Outcome::StoreColumn, "2"},
      {21, nullptr, Outcome::ClickTypeError, ""},  // "14"
      {22, nullptr, Outcome::ClickTypeError, ""},  // no click type
      {23, "Click_PlayView", Outcome::MessageError, ""},  // no chapter description address
  };
  ASSERT_EQ(page->sliderItems().size(), 24u);
  // If adding login info changed nothing, rows 9 and 10 could not tell the two treatments apart.
  ASSERT_NE(Utils::uriWithLoginInfo(web + "/test/page?title=own&text=hello"), web + "/test/page?title=own&text=hello");
  int taps = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    reset(page);
    // Both counts are taken after reset(), so whatever going back to the store records is not put
    // down to the tap.
    const auto eventsBefore = analyticsEvents().size();
    const auto openedBefore = UIApplication::sharedApplication()->openedURLs().size();
    tapBanner(page, c.index);
    ++taps;
    // The item's event first (none for an invalid type), then the block event.
    auto events = analyticsEvents();
    // The log keeps growing from row to row. With 5 events before the tap and 7 after it, the
    // first 5 are dropped and 2 remain to compare.
    events.erase(events.begin(), events.begin() + static_cast<long>(eventsBefore));
    std::vector<std::pair<std::string, std::string>> expected;
    if (c.event) expected.emplace_back(c.event, "");
    expected.emplace_back("Click_Comic_Block", "横图");
    EXPECT_EQ(events, expected);

    const auto& opened = UIApplication::sharedApplication()->openedURLs();
    // External rows add exactly one opened address and the others none, so a page shown in the app
    // must not go to the system as well.
    EXPECT_EQ(opened.size(), openedBefore + (c.outcome == Outcome::External ? 1 : 0));
    auto bar = BottomStatusBar::shared();
    switch (c.outcome) {
      case Outcome::Column: {
        auto column = std::dynamic_pointer_cast<BookStoreCustomColumnController>(presentedRoot());
        ASSERT_TRUE(column);
        EXPECT_EQ(column->cateId() + " " + column->cateName(), c.detail);
        break;
      }
      case Outcome::Summary: {
        auto summary = std::dynamic_pointer_cast<SummaryViewController>(presentedRoot());
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->bookId() + " " + summary->bookName(), c.detail);
        break;
      }
      case Outcome::Web: {
        auto browser = std::dynamic_pointer_cast<WebViewController>(presentedRoot());
        ASSERT_TRUE(browser);
        // Web rows hold the plain address and login info is added here, whereas row 9 already
        // carries it in its detail. A browser without an address compares as empty and fails.
        EXPECT_EQ(browser->url().value_or(""), Utils::uriWithLoginInfo(c.detail));
        break;
      }
      case Outcome::External:
        EXPECT_EQ(opened.back(), c.detail);
        EXPECT_FALSE(presentedRoot());
        break;
      case Outcome::Channel:
        EXPECT_EQ(std::to_string(root()->bottomNavBarVC()->selectedIndex()), c.detail);
        break;
      case Outcome::StoreColumn:
        EXPECT_EQ(std::to_string(store()->curViewPos()), c.detail);
        break;
      case Outcome::MessageError:
      case Outcome::ClickTypeError:
        EXPECT_EQ(bar->state(), BottomStatusBarError);
        EXPECT_EQ(bar->text(), NSLocalizedString(c.outcome == Outcome::MessageError ? "MessageError" : "ClickTypeError"));
        EXPECT_FALSE(presentedRoot());
        break;
    }
  }
  // One block-click report a tap: banner pictures are block 1 of the page's category.
  ASSERT_TRUE(waitFor([&] { return static_cast<int>(blockReports().size()) == taps; }));
  // Taps that ended in an error notice report too, so all 23 rows are counted. The fields are
  // compared in the order they were sent.
  for (const auto& report : blockReports()) {
    WirePairs fields;
    for (const auto& pair : report["fields"]) fields.emplace_back(pair[0], pair[1]);
    EXPECT_EQ(fields, (WirePairs{{"phone_mark", Utils::getIphoneUDID()}, {"uid", "0"}, {"source", "appiphone"},
                                 {"block_id", "1"}, {"cat_id", "16"}}));
  }
}

// This tap has two results at once, a summary page presented and a reader current, which no single
// Outcome describes.
TEST_F(StoreDispatchTest, ABannerOfClickTypeThreeOpensTheReaderOnTheDetailPage) {
  launch();
  auto page = showPage("16");
  tapBanner(page, 4);
  auto summary = std::dynamic_pointer_cast<SummaryViewController>(presentedRoot());
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->bookId(), "2001");
  auto reader = CartoonViewController::current();
  ASSERT_TRUE(reader);
  const PageData& item = *page->sliderItems()[4];
  // Exactly seven keys; a banner item has no bookName of its own, so its name stands in.
  EXPECT_EQ(reader->props(), (Json{{"bookId", "2001"}, {"bookName", "剑与远方"}, {"chapterId", "200101"},
                                   {"authorId", "92001"}, {"shareImgUrl", item.imgUrl_s()},
                                   {"chapterName", "第1话"}, {"jsonUrl", item.jsonUrl()}}));
  EXPECT_TRUE(reader->isOnline());
  EXPECT_TRUE(reader->isFromStore());
  // The reader's delegate is the column page that was tapped, not the summary page presented along
  // with it.
  EXPECT_EQ(reader->delegate(), std::static_pointer_cast<CartoonViewCtlDelegate>(page));
  // The properties were compared with the item's own address, so two empty strings would have
  // matched; this rules that out.
  EXPECT_FALSE(item.jsonUrl().empty());
}

TEST_F(StoreDispatchTest, ATileTapReportsBlockTwo) {
  launch();
  auto page = showPage("16");
  // Section 1 holds the tiles, below the banner in section 0.
  auto cell = page->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1));
  ASSERT_TRUE(cell);
  // The row's second subview is the tile of the second comic, which is why the summary's id is
  // compared with pageDataArray()[1] below.
  auto tile = std::dynamic_pointer_cast<BookStoreVerticalPreviewView>(cell->contentView()->subviews().at(1));
  ASSERT_TRUE(tile);
  UIDriver::tap(tile->coverButton());
  UIDriver::finishAnimations();
  auto summary = std::dynamic_pointer_cast<SummaryViewController>(presentedRoot());
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->bookId(), page->manager()->pageDataArray()[1]->comic_id());
  EXPECT_EQ(analyticsEvents().back(), (std::pair<std::string, std::string>{"Click_Comic_Block", "竖图"}));
  ASSERT_TRUE(waitFor([&] { return blockReports().size() == 1; }));
  // Index 3 is the block id, after phone_mark, uid and source. A banner tap sends "1" there.
  EXPECT_EQ(blockReports()[0]["fields"][3], Json::array({"block_id", "2"}));
}

}  // namespace
