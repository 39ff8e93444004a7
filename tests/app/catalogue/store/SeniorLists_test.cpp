// The senior column's lists and the category comic list against the demo
// service, through touches: paging by scroll (the grid's second page at 18,
// a short page that fills the row it left open, the ranking that never
// pages, a failed page giving its offset back, one request for two scrolls
// near the end), the rows of finished and running comics, a tile that opens
// the category list after 0.3 s, and rows that open the detail page.

#include <gtest/gtest.h>

#include <algorithm>

#include "SeniorTestSupport.h"
#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/store/StoreListParts.h"
#include "foundation/NSBundle.h"
#include "ui/UILabel.h"

namespace {

namespace L = StoreListParts;

class SeniorListsTest : public SeniorTest {
 protected:
  // Drags the table up, a finger resting before it lifts (no flick), until
  // `done` holds or `drags` drags were made.
  static bool dragUntil(const UITableView::Ptr& table, const std::function<bool()>& done, int drags = 12) {
    for (int i = 0; i < drags && !done(); ++i) {
      // Points in the table's own coordinates, which scroll with it.
      const double top = table->contentOffset().y;
      UIDriver::drag(table, {CGPointMake(135, top + 300)}, {CGPointMake(135, top + 60)}, 8, 0.2, 0.1);
    }
    return done();
  }
  static std::string labelText(const UITableViewCell::Ptr& cell, int tag) {
    auto label = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(tag));
    return label ? label->text() : "?";
  }
  static bool hidden(const UITableViewCell::Ptr& cell, int tag) {
    auto view = cell->viewWithTag(tag);
    return !view || view->isHidden();
  }
  UITableViewCell::Ptr visibleCell(const UITableView::Ptr& table, long row) {
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), UITableViewScrollPositionTop, false);
    table->layoutIfNeeded();
    return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
  }
  std::vector<std::string> pathsStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& p : seniorPaths())
      if (p.rfind(prefix, 0) == 0) found.push_back(p);
    return found;
  }
  static int offsetOf(const std::string& path, int index) {
    // "/qz/<name>/[cate/]size/offset/..." : the segment at `index`.
    std::vector<std::string> parts;
    std::size_t start = 1;
    for (;;) {
      const std::size_t slash = path.find('/', start);
      parts.push_back(path.substr(start, slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return std::stoi(parts[static_cast<std::size_t>(index)]);
  }
  void openOtherList(long row) {
    tapTag(row);
    UIDriver::finishAnimations();
    settle(list(static_cast<std::size_t>(row)));
  }
};

TEST_F(SeniorListsTest, TheGridAsksItsSecondPageAt18) {
  setSwitch("all_cate_count", "19");
  showSenior();
  auto grid = list(0);
  EXPECT_EQ(grid->itemCount(), 18u);
  EXPECT_EQ(grid->tableView()->numberOfRowsInSection(0), 6);
  clearRequests();
  ASSERT_TRUE(dragUntil(grid->tableView(), [&] { return grid->isRequesting() || grid->itemCount() > 18; }));
  settle(grid);
  EXPECT_EQ(pathsStartingWith("/qz/all_cate/"),
            (std::vector<std::string>{"/qz/all_cate/18/18/0/" + Utils::getIphoneUDID() + "/appiphone"}));
  EXPECT_EQ(grid->itemCount(), 19u);
  EXPECT_EQ(grid->tableView()->numberOfRowsInSection(0), 7);
  auto last = visibleCell(grid->tableView(), 6);
  ASSERT_TRUE(last);
  int lastTiles = 0;
  for (const auto& sub : last->contentView()->subviews())
    if (auto tile = std::dynamic_pointer_cast<BooksSetView>(sub)) {
      ++lastTiles;
      EXPECT_EQ(tile->tag(), 18);
      EXPECT_EQ(tile->bookName(), "四格");
    }
  EXPECT_EQ(lastTiles, 1);
  // All loaded: no further page, whatever is scrolled.
  clearRequests();
  dragUntil(grid->tableView(), [] { return false; }, 3);
  EXPECT_TRUE(pathsStartingWith("/qz/all_cate/").empty());
}

TEST_F(SeniorListsTest, APageAfterARowLeftOpenFillsThatRow) {
  // The service answers short pages: 16 tiles, the sixth row holding one.
  setSwitch("all_cate_limit", "16");
  showSenior();
  auto grid = list(0);
  ASSERT_EQ(grid->itemCount(), 16u);
  auto sixth = visibleCell(grid->tableView(), 5);
  ASSERT_TRUE(sixth);
  ASSERT_TRUE(dragUntil(grid->tableView(), [&] { return grid->isRequesting() || grid->itemCount() > 16; }));
  settle(grid);
  ASSERT_EQ(grid->itemCount(), 18u);
  sixth = visibleCell(grid->tableView(), 5);
  std::vector<int> tags;
  for (const auto& sub : sixth->contentView()->subviews())
    if (auto tile = std::dynamic_pointer_cast<BooksSetView>(sub)) tags.push_back(tile->tag());
  EXPECT_EQ(tags, (std::vector<int>{15, 16, 17}));
}

TEST_F(SeniorListsTest, TheRankingNeverPages) {
  showSenior();
  openOtherList(1);
  auto ranking = list(1);
  ASSERT_GT(ranking->itemCount(), 4u);
  clearRequests();
  dragUntil(ranking->tableView(), [] { return false; }, 6);
  UIDriver::finishAnimations();
  EXPECT_FALSE(ranking->isRequesting());
  EXPECT_TRUE(seniorPaths().empty());
  EXPECT_EQ(ranking->pageOffset(), 0);
}

TEST_F(SeniorListsTest, AFailedNextPageGivesItsOffsetBackAndTwoScrollsAskOnce) {
  showSenior();
  openOtherList(4);  // "全部": every comic, more than a page
  auto other = list(4);
  ASSERT_EQ(other->itemCount(), 10u);
  NetworkFailedNotice::shared().resetForTesting();
  setSwitch("men_mode", "garbage");
  clearRequests();
  // Placed near the end without a finger (no bounce that scrolls again),
  // then two scroll events before anything answers: one request.
  auto table = other->tableView();
  table->setContentOffset(CGPointMake(0, table->contentSize().height - table->bounds().size.height));
  other->scrollViewDidScroll(*table);
  EXPECT_TRUE(other->isRequesting());
  EXPECT_EQ(other->pageOffset(), 10);
  other->scrollViewDidScroll(*table);
  settle(other);
  EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{"10", 10, 10}}));
  EXPECT_EQ(other->pageOffset(), 0);
  EXPECT_EQ(other->itemCount(), 10u);
  UIDriver::wait(1);
  EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
  EXPECT_FALSE(other->view()->viewWithTag(L::kErrorViewTag));  // rows are shown

  setSwitch("men_mode", "");
  clearRequests();
  ASSERT_TRUE(dragUntil(other->tableView(), [&] { return other->isRequesting() || other->itemCount() > 10; }));
  settle(other);
  EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{"10", 10, 10}}));
  EXPECT_EQ(other->itemCount(), 20u);
  EXPECT_EQ(other->tableView()->numberOfRowsInSection(0), 20);
}

TEST_F(SeniorListsTest, FinishedAndRunningComicsByTheirEndMark) {
  showSenior();
  openOtherList(2);  // "热血": the first comics carry "0", "1", none, "0", ""
  auto other = list(2);
  struct Case {
    long row;
    const char* mark;
    bool finished;
  };
  const Case cases[] = {{0, "0", false}, {1, "1", true}, {2, "(missing)", false}, {4, "", false}};
  for (const auto& c : cases) {
    auto cell = visibleCell(other->tableView(), c.row);
    ASSERT_TRUE(cell) << c.mark;
    EXPECT_EQ(hidden(cell, BookStoreContentController::kChapterTag), c.finished) << c.mark;
    EXPECT_EQ(hidden(cell, BookStoreContentController::kUpdateCaptionTag), c.finished) << c.mark;
    EXPECT_EQ(hidden(cell, BookStoreContentController::kFinishedTag), !c.finished) << c.mark;
  }
  // The category list, opened from the grid's "热血" tile.
  tapTag(0);
  UIDriver::finishAnimations();
  auto screen = openCategory(tiles(list(0)).front());
  settleCategory(screen);
  ASSERT_EQ(screen->cateName(), "热血");
  double width = 0;
  for (int pass = 0; pass < 2; ++pass) {  // the second pass reuses cells
    for (const auto& c : cases) {
      auto cell = visibleCell(screen->tableView(), c.row);
      ASSERT_TRUE(cell) << c.mark;
      const auto status = cell->viewWithTag(BookStoreSeniorSortOfTwoController::kStatusTag);
      EXPECT_EQ(labelText(cell, BookStoreSeniorSortOfTwoController::kStatusTag), c.finished ? "已完结" : "更新:");
      const auto& item = screen->manager()->itemArray()[static_cast<std::size_t>(c.row)];
      EXPECT_EQ(item.isEnd, c.finished) << c.mark;
      EXPECT_EQ(labelText(cell, BookStoreSeniorSortOfTwoController::kChapterTag), c.finished ? "" : item.updataChapter);
      if (!c.finished && width == 0) width = status->frame().size.width;
      if (width > 0) {
        EXPECT_EQ(status->frame().size.width, width + (c.finished ? 30 : 0)) << c.mark << " pass " << pass;
      }
    }
    visibleCell(screen->tableView(), 9);
  }
  EXPECT_GT(width, 0);
}

TEST_F(SeniorListsTest, ATileOpensItsCategoryAfterAPauseWithoutTouches) {
  showSenior();
  auto tile = tiles(list(0)).at(1);
  clearRequests();
  UIDriver::tap(tile);
  auto window = UIApplication::sharedApplication()->keyWindow();
  EXPECT_FALSE(window->isUserInteractionEnabled());
  EXPECT_FALSE(presentedRoot());
  UIDriver::wait(0.2);
  EXPECT_FALSE(presentedRoot());
  UIDriver::wait(0.1);
  EXPECT_TRUE(window->isUserInteractionEnabled());
  UIDriver::finishAnimations();
  auto screen = std::dynamic_pointer_cast<BookStoreSeniorSortOfTwoController>(presentedRoot());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->cateId(), tile->bookId());
  EXPECT_EQ(screen->cateName(), "少女");
  settleCategory(screen);
  EXPECT_EQ(pathsStartingWith("/qz/con/"),
            (std::vector<std::string>{"/qz/con/12/10/0/0/" + Utils::getIphoneUDID() + "/appiphone"}));
  // The back button dismisses it.
  UIDriver::tap(screen->backButton());
  UIDriver::finishAnimations();
  EXPECT_FALSE(presentedRoot());
}

TEST_F(SeniorListsTest, ATileRebuiltWithinItsPauseGivesTouchesBack) {
  showSenior();
  std::weak_ptr<BooksSetView> tile = tiles(list(0)).front();
  UIDriver::tap(tile.lock());
  auto window = UIApplication::sharedApplication()->keyWindow();
  EXPECT_FALSE(window->isUserInteractionEnabled());
  list(0)->tableView()->reloadData();  // the rows are built anew, the tile goes
  list(0)->tableView()->layoutIfNeeded();
  EXPECT_TRUE(tile.expired());
  EXPECT_TRUE(window->isUserInteractionEnabled());
  UIDriver::wait(0.5);
  UIDriver::finishAnimations();
  EXPECT_FALSE(presentedRoot());
}

TEST_F(SeniorListsTest, TheCategoryListPagesTenAtATime) {
  showSenior();
  auto screen = openCategory(tiles(list(0)).front());  // "热血": 25 comics
  settleCategory(screen);
  ASSERT_EQ(screen->manager()->itemArray().size(), 10u);
  EXPECT_EQ(screen->manager()->total(), 25);
  auto table = screen->tableView();
  ASSERT_TRUE(dragUntil(table, [&] { return screen->isRequesting() || screen->manager()->itemArray().size() > 10; }));
  settleCategory(screen);
  ASSERT_EQ(screen->manager()->itemArray().size(), 20u);
  // A failed third page gives its offset back; the next scroll asks again.
  setSwitch("con_mode", "garbage");
  clearRequests();
  ASSERT_TRUE(dragUntil(table, [&] { return screen->isRequesting(); }));
  EXPECT_EQ(screen->pageOffset(), 20);
  settleCategory(screen);
  EXPECT_EQ(screen->pageOffset(), 10);
  EXPECT_EQ(table->numberOfRowsInSection(0), 20);
  setSwitch("con_mode", "");
  ASSERT_TRUE(dragUntil(table, [&] { return screen->isRequesting() || screen->manager()->itemArray().size() > 20; }));
  settleCategory(screen);
  EXPECT_EQ(screen->manager()->itemArray().size(), 25u);
  // The failed page and its retry both ask at 20. A drag that goes on after
  // the failure has answered may ask again before the service mends: that
  // retry asks at 20 too.
  std::vector<int> offsets;
  for (const auto& p : pathsStartingWith("/qz/con/")) offsets.push_back(offsetOf(p, 4));
  EXPECT_GE(offsets.size(), 2u);
  EXPECT_EQ(std::count(offsets.begin(), offsets.end(), 20), static_cast<long>(offsets.size()));
  // Everything loaded: no more pages.
  clearRequests();
  dragUntil(table, [] { return false; }, 3);
  EXPECT_TRUE(pathsStartingWith("/qz/con/").empty());
}

TEST_F(SeniorListsTest, ACategoryListWhoseFirstPageFailsRetriesByPull) {
  showSenior();
  for (const char* failure : {"garbage", "unreachable"}) {
    SCOPED_TRACE(failure);
    NetworkFailedNotice::shared().resetForTesting();
    if (std::string(failure) == "garbage") setSwitch("con_mode", "garbage");
    else NSBundle::mainBundle().setSettingsOverrides(Json{{"KLApiHost", "127.0.0.1:1"}});
    auto screen = openCategory(tiles(list(0)).front());
    settleCategory(screen);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(screen->view()->viewWithTag(L::kErrorViewTag));
    UIDriver::wait(1);
    EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
    setSwitch("con_mode", "");
    service->applySettings();
    clearRequests();
    // A pull of more than 44 points, released.
    const double top = screen->tableView()->contentOffset().y;
    UIDriver::drag(screen->tableView(), {CGPointMake(160, top + 60)}, {CGPointMake(160, top + 220)}, 10, 0.3, 0.1);
    UIDriver::wait(0.3);
    settleCategory(screen);
    EXPECT_EQ(pathsStartingWith("/qz/con/").size(), 1u);
    EXPECT_EQ(offsetOf(pathsStartingWith("/qz/con/").front(), 4), 0);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 10);
    EXPECT_FALSE(screen->view()->viewWithTag(L::kErrorViewTag));
    // Garbage after rows: the rows stay, no error view.
    setSwitch("con_mode", "garbage");
    screen->requestSortOfTwoData(true);
    settleCategory(screen);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 10);
    EXPECT_FALSE(screen->view()->viewWithTag(L::kErrorViewTag));
    setSwitch("con_mode", "");
    UIDriver::tap(screen->backButton());
    UIDriver::finishAnimations();
  }
}

TEST_F(SeniorListsTest, ComicRowsOpenTheDetailPage) {
  showSenior();
  struct Case {
    const char* what;
    std::function<UITableView::Ptr()> table;
    int depth;  // where the detail page is presented
  };
  BookStoreSeniorSortOfTwoController::Ptr screen;
  openOtherList(1);
  const std::string rankingId = list(1)->rankingMgr()->itemArray()[1].bookId;
  const std::string rankingName = list(1)->rankingMgr()->itemArray()[1].bookName;
  UIDriver::tap(visibleCell(list(1)->tableView(), 1));
  UIDriver::finishAnimations();
  auto summary = std::dynamic_pointer_cast<SummaryViewController>(presentedRoot());
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->bookId() + " " + summary->bookName(), rankingId + " " + rankingName);
  delegate->navController()->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();

  openOtherList(2);
  const auto& other = list(2)->customMgr()->itemArray()[0];
  UIDriver::tap(visibleCell(list(2)->tableView(), 0));
  UIDriver::finishAnimations();
  summary = std::dynamic_pointer_cast<SummaryViewController>(presentedRoot());
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->bookId() + " " + summary->bookName(), other.bookId + " " + other.bookName);
  delegate->navController()->dismissModalViewControllerAnimated(false);
  UIDriver::finishAnimations();

  // A grid row itself does nothing (the tiles react).
  tapTag(0);
  UIDriver::finishAnimations();
  list(0)->didSelectRowAtIndexPath(*list(0)->tableView(), NSIndexPath::indexPathForRow(0, 0));
  UIDriver::finishAnimations();
  EXPECT_FALSE(presentedRoot());

  screen = openCategory(tiles(list(0)).front());
  settleCategory(screen);
  const auto& comic = screen->manager()->itemArray()[2];
  UIDriver::tap(visibleCell(screen->tableView(), 2));
  UIDriver::finishAnimations();
  summary = std::dynamic_pointer_cast<SummaryViewController>(presentedRoot(2));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->bookId() + " " + summary->bookName(), comic.bookId + " " + comic.bookName);
}

}  // namespace

namespace {

// What the lists send, at the service: the ranking's form, the common
// headers, and category ids escaped one path segment at a time.
TEST_F(SeniorListsTest, TheWireOfTheSeniorRequests) {
  showSenior();
  clearRequests();
  openOtherList(1);
  const Json log = Json::parse(serviceGet(DemoRole::Api, "/test/senior_requests"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["method"], "POST");
  EXPECT_EQ(log[0]["path"], "/qz/r");
  std::vector<std::string> fields, headers;
  for (const auto& pair : log[0]["fields"]) fields.push_back(pair[0]);
  for (const auto& pair : log[0]["headers"]) headers.push_back(pair[0]);
  EXPECT_EQ(fields, (std::vector<std::string>{"phone_mark", "uid", "source"}));
  for (const char* name : {"app-version", "app-platform", "app-identifier", "skin"})
    EXPECT_NE(std::find(headers.begin(), headers.end(), name), headers.end()) << name;

  // Outside ids cannot change the resource asked for.
  clearRequests();
  auto other = BookStoreContentController::initWithParentVC(senior(), "../a/b?c", BookStoreContentController::OtherType);
  other->view();
  other->requestTagData(true);
  settle(other);
  auto screen = BookStoreSeniorSortOfTwoController::initCateId("x/../y", "x");
  screen->view();
  settleCategory(screen);
  const Json menLog = Json::parse(serviceGet(DemoRole::Api, "/test/catalogue_requests"));
  ASSERT_EQ(menLog.size(), 1u);
  EXPECT_EQ(menLog[0]["target"].get<std::string>().rfind("/qz/men/%2E%2E%2Fa%2Fb%3Fc/10/0/0/", 0), 0u);
  const Json conLog = Json::parse(serviceGet(DemoRole::Api, "/test/senior_requests"));
  ASSERT_EQ(conLog.size(), 1u);
  EXPECT_EQ(conLog[0]["target"].get<std::string>().rfind("/qz/con/x%2F%2E%2E%2Fy/10/0/0/", 0), 0u);
  EXPECT_EQ(conLog[0]["path"].get<std::string>().rfind("/qz/con/x/../y/10/0/0/", 0), 0u);
}

}  // namespace
