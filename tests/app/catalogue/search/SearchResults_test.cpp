// The search result screen against the demo service, presented as the
// plaza presents it: the request on the wire, pages of ten while
// scrolling, a failed page asked again, not-found and failed replies, the
// rows with the keyword in red, a row opening the detail page, back, and
// screenshots of a result list and of the word panel.

#include <gtest/gtest.h>

#include "../../ScreenshotSupport.h"
#include "../store/StoreTestSupport.h"
#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/search/HotWordsView.h"
#include "catalogue/search/PlazaCustomSearchBar.h"
#include "catalogue/search/PlazaSearchResultController.h"
#include "catalogue/search/SearchManager.h"
#include "common/CoreTextLabel.h"
#include "common/RefreshTableHeaderView.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "net/RemoteImageLoader.h"
#include "ui/UIImageView.h"
#include "shell/UIBGNavigationController.h"

namespace {

// Drives the result screen with simulated touches and checks it against the requests that the demo
// service recorded. open() presents a new screen inside a navigation controller and returns after
// its first page has been answered, so a test sets the service's search_repeat and search_mode
// switches before the request they should affect. settle() lets animations, requests and the
// refresh header's delay run out, and checks that follow a scroll or a new request rely on it. The
// back block records its number of runs and whether the screen was still presented, for the test
// that taps the back button.
class SearchResultsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    SearchManager::resetSharedManager();
    launch();
    // The tests compare exact lists of requests, so the log starts empty once the launch is over.
    clearRequests();
  }
  void TearDown() override {
    // Animations end first, while the screen and the shared manager they may touch are still
    // there.
    UIDriver::finishAnimations();
    screen.reset();
    SearchManager::resetSharedManager();
    StoreTest::TearDown();
  }
  // Presents the screen for `keyword` as the plaza does and waits for the
  // first page.
  void open(const std::string& keyword) {
    screen = PlazaSearchResultController::initWithNibName("PlazaSearchResultController", keyword);
    // The screen keeps this block, so a strong pointer to the screen inside it would form a cycle
    // and the screen would never be freed.
    std::weak_ptr<PlazaSearchResultController> weak = screen;
    screen->setSearchResultDelegate([this, weak] {
      auto self = weak.lock();
      // This is evaluated while the block runs. It is true only if the block is called before the
      // dismissal, when the app's navigation controller still presents this screen's one.
      backRanWhilePresented = self && self->navigationController() &&
                              delegate->navController()->presentedViewController() == self->navigationController();
      ++backBlockRuns;
    });
    delegate->navController()->presentModalViewController(UIBGNavigationController::initWithRootViewController(screen),
                                                          true);
    settle();
  }
  // (Scrolling that ends in an animation may ask a page only then.)
  void settle() {
    // The end of an animation, or the header's delay running out in the first round, can start
    // another request; the second round waits for that one too.
    for (int round = 0; round < 2; ++round) {
      UIDriver::finishAnimations();
      ASSERT_TRUE(waitFor([&] { return !screen->isRequesting(); }));
      UIDriver::finishAnimations();
      // The step goes 0.01 seconds past the header's finish delay, so that the delay has surely
      // run out.
      clock.advance(RefreshTableHeaderView::kFinishDelaySeconds + 0.01);
    }
    UIDriver::finishAnimations();
  }
  // Drags the list up by most of its height (the finger rests before it
  // lifts), then lets the answers land.
  void scrollUp() {
    // The touch points are in the table's content coordinates, which move with the scrolling. At
    // offset 200 the finger goes from y 530 to y 200, a drag of 330 points wherever the list
    // stands.
    const double top = screen->tableView()->contentOffset().y;
    UIDriver::drag(screen->tableView(), {CGPointMake(160, top + 330)}, {CGPointMake(160, top)}, 10, 0.3, 0.1);
    settle();
  }
  struct SearchRequest {
    std::string target;
    // Stays -1 when the path is too short to hold an offset, which no expected list contains.
    int offset = -1;
  };
  std::vector<SearchRequest> searchRequests() {
    std::vector<SearchRequest> found;
    for (const auto& entry : Json::parse(serviceGet(DemoRole::Api, "/test/catalogue_requests"))) {
      const std::string target = entry.value("target", "");
      if (target.rfind("/qz/s_c/", 0) != 0) continue;
      // /qz/s_c/<kw>/0/10/<offset>/...
      std::vector<std::string> parts;
      // Start behind "/qz/s_c/", which is 8 characters long.
      std::size_t start = 8;
      // Only text closed by a slash becomes a part. "abc/0/10/20/0/..." gives abc, 0, 10, 20, 0,
      // so parts[3] is the offset 20. A slash within the keyword is escaped and cannot shift the
      // parts.
      for (std::size_t slash; (slash = target.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(target.substr(start, slash - start));
      found.push_back({target, parts.size() > 3 ? std::stoi(parts[3]) : -1});
    }
    return found;
  }
  std::vector<int> offsets() {
    std::vector<int> found;
    for (const auto& r : searchRequests()) found.push_back(r.offset);
    return found;
  }
  long rows() { return screen->tableView()->numberOfRowsInSection(0); }
  // Gives null when the table holds no view with this tag, which the tests read as "this picture
  // is not shown".
  UIView::Ptr background(int tag) { return screen->tableView()->viewWithTag(tag); }

  PlazaSearchResultController::Ptr screen;
  int backBlockRuns = 0;
  bool backRanWhilePresented = false;
};

TEST_F(SearchResultsTest, SendsTheKeywordEscapedTwiceAndListsWhatTheServiceFound) {
  open("星河 旅人");
  auto requests = searchRequests();
  ASSERT_EQ(requests.size(), 1u);
  // 星 is the UTF-8 bytes E6 98 9F: the first escaping gives %E6%98%9F, the second turns each %
  // into %25. The tail /0/10/0/0/ asks for ten results from offset 0.
  const std::string prefix = "/qz/s_c/%25E6%2598%259F%25E6%25B2%25B3%2520%25E6%2597%2585%25E4%25BA%25BA/0/10/0/0/";
  EXPECT_EQ(requests[0].target.substr(0, prefix.size()), prefix);
  EXPECT_EQ(requests[0].target.substr(requests[0].target.size() - 10), "/appiphone");
  // Nothing holds the words with the space between them.
  EXPECT_EQ(rows(), 0);

  // The first screen has to go before open() can present another from the same navigation
  // controller, and the log is emptied so that it covers the second search alone.
  screen.reset();
  delegate->navController()->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();
  clearRequests();
  open("林晓");  // the author of five sample comics
  EXPECT_EQ(screen->manager()->totalCount(), 5);
  ASSERT_EQ(rows(), 5);
  std::vector<std::string> ids;
  for (const auto& item : screen->manager()->itemArray()) ids.push_back(item.bookId);
  EXPECT_EQ(ids, std::vector<std::string>({"1001", "2001", "2009", "2017", "2025"}));  // in "key" order
  EXPECT_EQ(background(PlazaSearchResultController::kNotFoundBackgroundTag), nullptr);
  EXPECT_EQ(background(PlazaSearchResultController::kErrorBackgroundTag), nullptr);
}

TEST_F(SearchResultsTest, AsksPagesOfTenWhileScrollingUntilTheTotalIsLoaded) {
  setSwitch("search_repeat", "5");  // 25 results
  open("林晓");
  EXPECT_EQ(rows(), 10);
  // Two further pages are enough for 25 results. The remaining drags show that nothing more is
  // asked once the total is loaded.
  for (int i = 0; i < 8; ++i) scrollUp();
  EXPECT_EQ(offsets(), std::vector<int>({0, 10, 20}));
  EXPECT_EQ(rows(), 25);
  // The page offset is where the last loaded page starts, not the number of rows: 20 here, with 25
  // rows.
  EXPECT_EQ(screen->pageOffset(), 20);
  setSwitch("search_repeat", "");
}

// A pull released at the top of a scrolled list starts over from the
// first page, and the list holds that page alone.
TEST_F(SearchResultsTest, APullStartsOverFromTheFirstPage) {
  setSwitch("search_repeat", "5");
  open("林晓");
  scrollUp();
  scrollUp();
  ASSERT_EQ(rows(), 20);
  // Forget the requests at 0 and 10, so that the list compared below holds only what the pull
  // asks.
  clearRequests();
  auto table = screen->tableView();
  // A pull counts from the top of the list, so jump there without an animation that might still be
  // running when the drag begins.
  table->setContentOffset(CGPointMake(0, 0), false);
  UIDriver::drag(table, {CGPointMake(160, 60)}, {CGPointMake(160, 220)}, 10, 0.3, 0.1);
  UIDriver::wait(0.3);
  settle();
  EXPECT_EQ(offsets(), std::vector<int>({0}));
  EXPECT_EQ(screen->pageOffset(), 0);
  // Ten rows, not thirty: the new first page replaces the twenty old rows instead of being
  // appended to them.
  EXPECT_EQ(rows(), 10);
  setSwitch("search_repeat", "");
}

TEST_F(SearchResultsTest, AFailedNextPageIsAskedAgainAtTheSameOffset) {
  setSwitch("search_repeat", "5");
  open("林晓");
  // One scroll event each, near the end of the list, without animations
  // that would scroll (and ask) again.
  auto scrollNearEnd = [&](double lift) {
    auto table = screen->tableView();
    // Stops `lift` points short of the very end of the content, close enough for the next page to
    // be asked.
    table->setContentOffset(CGPointMake(0, table->contentSize().height - table->bounds().size.height - lift), false);
    ASSERT_TRUE(waitFor([&] { return !screen->isRequesting(); }));
  };
  double lift = 0;
  for (const char* mode : {"garbage", "array"}) {
    SCOPED_TRACE(mode);
    setSwitch("search_mode", mode);
    // The lift grows to 1, 2 and then 3 points, so each call moves the list to a new offset;
    // setting the same one again would be no scroll.
    scrollNearEnd(lift += 1);
    // The page offset moves on only when a page has been loaded. If a failure moved it too, the
    // next try would ask for 20 and leave out ten results.
    EXPECT_EQ(screen->pageOffset(), 0);
    EXPECT_EQ(rows(), 10);
    EXPECT_EQ(background(PlazaSearchResultController::kErrorBackgroundTag), nullptr);  // rows are shown
  }
  setSwitch("search_mode", "");
  scrollNearEnd(lift += 1);
  // One request for the first page, then three at 10: two that failed and one that was answered
  // properly.
  EXPECT_EQ(offsets(), std::vector<int>({0, 10, 10, 10}));
  EXPECT_EQ(screen->pageOffset(), 10);
  EXPECT_EQ(rows(), 20);
  setSwitch("search_repeat", "");
}

TEST_F(SearchResultsTest, NotFoundShowsTheServiceTextOrTheLocalOneAndEmptiesTheTable) {
  struct Case {
    std::string keyword, mode, notice;
  };
  // In the first case the service words the notice itself, with the keyword in it. With "nocode"
  // the screen falls back on its own localized text.
  const Case cases[] = {
      {"不存在的词", "", "没有找到与“不存在的词”相关的漫画"},
      {"林晓", "nocode", NSLocalizedString("SearchNull")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    open("林晓");
    ASSERT_EQ(rows(), 5);
    // Pull-to-refresh of a search that now finds nothing.
    setSwitch("search_mode", c.mode);
    screen = PlazaSearchResultController::initWithNibName("PlazaSearchResultController", c.keyword);
    delegate->navController()->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
    open(c.keyword);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarError);
    EXPECT_EQ(BottomStatusBar::shared()->text(), c.notice);
    EXPECT_NE(background(PlazaSearchResultController::kNotFoundBackgroundTag), nullptr);
    setSwitch("search_mode", "");
    delegate->navController()->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
  }
}

TEST_F(SearchResultsTest, AFirstPageThatFindsNothingTakesTheOldRowsAway) {
  open("林晓");
  ASSERT_EQ(rows(), 5);
  // The same screen searches again here, so its five rows are really there to be removed; a newly
  // opened screen would start without rows.
  setSwitch("search_mode", "nocode");
  screen->requestSearchResultData(true);  // as a pull does
  settle();
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(screen->rowCount(), 0);
  // The counts alone could be right while old cells are still on display, so the cells themselves
  // must be gone as well.
  EXPECT_TRUE(screen->tableView()->visibleCells().empty());
  EXPECT_NE(background(PlazaSearchResultController::kNotFoundBackgroundTag), nullptr);
  // Finding again takes the not-found picture away, however often it was shown.
  screen->requestSearchResultData(true);
  settle();
  setSwitch("search_mode", "");
  screen->requestSearchResultData(true);
  settle();
  EXPECT_EQ(rows(), 5);
  // Two not-found replies came in a row. Had the second added another picture over the first, one
  // would be left over and found by its tag.
  EXPECT_EQ(background(PlazaSearchResultController::kNotFoundBackgroundTag), nullptr);
}

TEST_F(SearchResultsTest, AReplyThatIsNoJsonObjectIsAFailedRequest) {
  for (const char* mode : {"garbage", "array"}) {
    SCOPED_TRACE(mode);
    setSwitch("search_mode", mode);
    open("林晓");
    EXPECT_EQ(rows(), 0);
    // The error picture belongs to a failed request with no rows to show. When a later page fails,
    // the rows stay and the picture is left out.
    EXPECT_NE(background(PlazaSearchResultController::kErrorBackgroundTag), nullptr);
    EXPECT_EQ(background(PlazaSearchResultController::kNotFoundBackgroundTag), nullptr);
    EXPECT_NE(BottomStatusBar::shared()->state(), BottomStatusBarError);  // no "not found" notice
    // The failure notice is not expected at once, so give it 0.6 seconds to appear.
    UIDriver::wait(0.6);
    EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
    setSwitch("search_mode", "");
    delegate->navController()->dismissModalViewControllerAnimated(false);
    UIDriver::finishAnimations();
    // The notice is shared by the whole app. Left showing, it would satisfy the check in the next
    // round even if that failure raised none.
    NetworkFailedNotice::shared().resetForTesting();
  }
}

TEST_F(SearchResultsTest, RowsShowTheComicWithTheKeywordInRed) {
  open("林晓");
  auto cell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 107);
  auto title = std::dynamic_pointer_cast<CoreTextLabel>(cell->viewWithTag(PlazaSearchResultController::kTitleTag));
  auto author = std::dynamic_pointer_cast<CoreTextLabel>(cell->viewWithTag(PlazaSearchResultController::kAuthorTag));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(author, nullptr);
  // Both labels end at x 300, as 89 + 211 and 126 + 174; the author starts further right to leave
  // room for its caption.
  EXPECT_EQ(title->frame(), CGRectMake(89, 16, 211, 18));
  EXPECT_EQ(author->frame(), CGRectMake(126, 53, 174, 17));
  EXPECT_EQ(title->text(), "星河旅人");
  EXPECT_EQ(author->text(), "林晓");
  auto colourAt = [](const CoreTextLabel::Ptr& label, std::size_t at) {
    const auto string = label->buildAttributedString();
    const auto value = string.attributeAtIndex(kCTForegroundColorAttributeName, at);
    // Gives null both when no colour is set at this position and when the attribute holds
    // something other than a UIColor, and isRed then answers false.
    auto colour = value ? std::get_if<std::shared_ptr<UIColor>>(&*value) : nullptr;
    return colour && *colour ? *colour : nullptr;
  };
  // Colours are compared by value, because the label may hold a different object for the same red.
  auto isRed = [](const std::shared_ptr<UIColor>& colour) { return colour && *colour == *UIColor::redColor(); };
  // The keyword is the author's whole name, so both of its characters are red, while the title
  // does not contain it and keeps its colour.
  EXPECT_TRUE(isRed(colourAt(author, 0)));
  EXPECT_TRUE(isRed(colourAt(author, 1)));
  EXPECT_FALSE(isRed(colourAt(title, 0)));
  auto readNum = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(PlazaSearchResultController::kReadNumTag));
  ASSERT_NE(readNum, nullptr);
  EXPECT_EQ(readNum->text(), screen->manager()->itemArray()[0].readNum);
  // Each figure says what it is: the row's own words stand before the read
  // count and the author, on their lines.
  struct Caption {
    int tag;
    std::string word;
    CGRect of;
  };
  const Caption captions[] = {{PlazaSearchResultController::kCaptionTag, "阅读", readNum->frame()},
                              {PlazaSearchResultController::kAuthorCaptionTag, "作者", author->frame()}};
  for (const auto& c : captions) {
    SCOPED_TRACE(c.word);
    auto caption = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(c.tag));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), c.word);
    EXPECT_FALSE(caption->isHidden());
    EXPECT_EQ(caption->frame().origin.y, c.of.origin.y);
    // The caption must end where its figure begins or earlier, so the two never overlap.
    EXPECT_LE(CGRectGetMaxX(caption->frame()), c.of.origin.x);
    // A frame narrower than the text needs would cut the caption short.
    EXPECT_GE(caption->frame().size.width, caption->sizeThatFits(CGSizeMake(300, 30)).width);
    EXPECT_EQ(*caption->textColor(), *ThemeManager::sharedInstance().labelColor());
  }
  // A row filled again has one title and one author label.
  SearchResultItem item = screen->manager()->itemArray()[1];
  // The item is a copy, so the new name does not reach the manager's list.
  item.bookName = "ABC星河abc";
  screen->fillCell(cell, item);
  int labels = 0;
  // Each successful cast adds one. A fillCell that added labels without removing the old pair
  // would bring the sum to four.
  for (const auto& view : cell->contentView()->subviews()) labels += std::dynamic_pointer_cast<CoreTextLabel>(view) != nullptr;
  EXPECT_EQ(labels, 2);
  // The row shows the middle-size cover. (Another screen may have loaded
  // that picture before, so the check is what the row shows, not a request.)
  const std::string middleUrl = Utils::makeMiddleSizeCoverUrl(item.coverUrl);
  EXPECT_NE(middleUrl.find("_m."), std::string::npos) << middleUrl;
  auto cover = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(PlazaSearchResultController::kCoverTag));
  ASSERT_NE(cover, nullptr);
  ASSERT_TRUE(waitFor([&] {
    auto loaded = RemoteImageLoader::shared().imageFromMemoryCache(middleUrl);
    // The pointers are compared: the cover has to show the very picture cached under the
    // middle-size address, not just some picture.
    return loaded && cover->image() == loaded;
  }));
}

TEST_F(SearchResultsTest, ARowTapOpensTheDetailPageAndBackRunsTheBlockFirst) {
  open("林晓");
  auto cell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
  ASSERT_NE(cell, nullptr);
  UIDriver::tap(cell);
  UIDriver::finishAnimations();
  // The detail page comes inside a navigation controller of its own, presented over this one, so
  // it is the first controller in that stack.
  auto nav = std::dynamic_pointer_cast<UINavigationController>(screen->navigationController()->presentedViewController());
  ASSERT_NE(nav, nullptr);
  auto summary = std::dynamic_pointer_cast<SummaryViewController>(nav->viewControllers().front());
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->bookId(), "2001");
  EXPECT_EQ(summary->bookName(), "剑与远方");
  // The row is no longer selected by the time the user comes back to the list.
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow().has_value());
  // The detail page covers the back button, so it is closed before that button is tapped.
  nav->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();

  UIDriver::tap(screen->backBtn());
  UIDriver::finishAnimations();
  EXPECT_EQ(backBlockRuns, 1);
  EXPECT_TRUE(backRanWhilePresented);
  EXPECT_EQ(delegate->navController()->presentedViewController(), nullptr);
}

TEST_F(SearchResultsTest, Screenshots) {
  const auto folder = screenshotFolder(home());
  open("林晓");
  ASSERT_TRUE(waitFor([&] {
    for (const auto& cell : screen->tableView()->visibleCells()) {
      auto cover = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(PlazaSearchResultController::kCoverTag));
      // A cover that still shows the placeholder means its download is not finished, and the
      // screenshot would differ from run to run.
      if (!cover || cover->image() == ThemeManager::sharedInstance().imageNamed("end_bookBg")) return false;
    }
    return true;
  }));
  shootDayAndNight(folder, "search-results");
  delegate->navController()->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();

  // The bar over the word panel, as the plaza will lay them out.
  auto search = SearchManager::sharedManager();
  search->preRequestHotKeys();
  // The request pointer is null again once the hot words have been answered, and the panel must
  // not be laid out before that.
  ASSERT_TRUE(waitFor([&] { return search->req() == nullptr; }));
  for (const char* text : {"星河", "茶馆物语", "林晓", "一个非常非常长的搜索关键字用来看看它怎样独占一行不与别的词挤在一起"})
    search->pushHistoryKey(text);
  auto page = std::make_shared<UIViewController>();
  auto paint = [page] { page->view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage())); };
  paint();
  // The pattern is taken from the image at the moment paint runs, so it is painted again at each
  // theme change; otherwise both shots would show the same background.
  auto themeToken = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [paint](const NSNotification&) { paint(); });
  auto bar = PlazaCustomSearchBar::initWithFrame(CGRectMake(0, 0, 320, 44));
  auto panel = HotWordsView::initWithFrame(CGRectZero);
  panel->loadSelfView();
  // loadSelfView places the panel at the origin, so the shift by the bar's 44 points has to come
  // after it.
  panel->setFrame(CGRectOffset(panel->frame(), 0, 44));
  page->view()->addSubview(panel);
  page->view()->addSubview(bar);
  delegate->navController()->presentModalViewController(page, false);
  UIDriver::finishAnimations();
  UIDriver::tap(bar->textField());
  UIDriver::finishAnimations();
  shootDayAndNight(folder, "search-word-panel");
  bar->hiddenKeyBoard();
}

}  // namespace
