// A store column page against the demo service: its cache, paging by
// scrolling in both layouts, failures, backgrounds and pull-to-refresh.

#include <gtest/gtest.h>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "StoreTestSupport.h"
#include "catalogue/store/BookStoreCustomPreviewView.h"
#include "catalogue/store/BookStoreVerticalPreviewView.h"
#include "common/NetworkFailedNotice.h"
#include "common/ThemeImageView.h"

namespace {

class ColumnPageTest : public StoreTest {
 protected:
  // A column page of the category shown over the store's columns, loaded.
  BookStoreChangeColumnController::Ptr showPage(const std::string& cateId, bool settle = true) {
    auto page = BookStoreChangeColumnController::initWithParentVC(store(), cateId);
    page->view()->setFrame(BookStoreViewController::columnFrame());
    store()->view()->addSubview(page->view());
    if (settle) settleColumn(page);
    return page;
  }
  // Drags the list up by most of its height, the finger resting before it
  // lifts (no fling), then lets the answers land. (Points are in the
  // table's bounds, which move with its offset.)
  void scrollUp(const BookStoreChangeColumnController::Ptr& page) {
    const double top = page->tableView()->contentOffset().y;
    UIDriver::drag(page->tableView(), {CGPointMake(160, top + 360)}, {CGPointMake(160, top)}, 10, 0.3, 0.1);
    settleColumn(page);
  }
  static std::string cachePath(const std::string& cateId) {
    return NSStringAdditions::bookStoreCachePath() + "/" +
           NSStringAdditions::cacheFileName("changeColumnCateId" + cateId);
  }
  static void writeCache(const std::string& cateId, const Json& reply) {
    const std::string text = reply.dump();
    ASSERT_TRUE(NSStringAdditions::writeFileAtPath(NSStringAdditions::bookStoreCachePath(),
                                                   NSStringAdditions::cacheFileName("changeColumnCateId" + cateId),
                                                   Data(text.begin(), text.end())));
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static Json cachedReply(int count, const std::string& imgType, int items) {
    Json pages = Json::array();
    for (int i = 0; i < items; ++i) pages.push_back({{"clicktype", 2}, {"name", "缓存" + std::to_string(i)}, {"comic_id", "2001"}});
    return Json{{"img_type", imgType}, {"count", count}, {"change_data", Json::array({{{"clicktype", 1}}})}, {"page_data", pages}};
  }
  static int tilesInRow(const BookStoreChangeColumnController::Ptr& page, long row) {
    auto cell = page->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 1));
    if (!cell) return -1;
    int tiles = 0;
    for (const auto& sub : cell->contentView()->subviews())
      if (std::dynamic_pointer_cast<StorePreviewTile>(sub)) ++tiles;
    return tiles;
  }
  static bool hasBackground(const BookStoreChangeColumnController::Ptr& page, int tag, const std::string& image) {
    auto view = std::dynamic_pointer_cast<ThemeImageView>(page->view()->viewWithTag(tag));
    return view && view->imageName() == image;
  }
};

TEST_F(ColumnPageTest, PagesBySizeAskedAndFillsRowsInBothLayouts) {
  launch();
  struct Case {
    std::string cateId;
    std::vector<MenRequest> asked;
    int rows;
    int lastRowTiles;
    double rowHeight;
  };
  // Landscape tiles (type 1) two a row, portrait (type 2) three: a first
  // page of 10 then pages of 12 go on at 10, not 12.
  const Case cases[] = {
      {"11", {{"11", 10, 0}, {"11", 10, 10}, {"11", 10, 20}}, 13, 1, 120},
      {"16", {{"16", 10, 0}, {"16", 12, 10}, {"16", 12, 22}}, 9, 1, 142},
  };
  for (const auto& c : cases) {
    clearRequests();
    auto page = showPage(c.cateId);
    // The second page's answer fills the last row that was not full (it is on screen then).
    for (int i = 0; i < 8 && page->manager()->pageDataArray().size() < 25; ++i) {
      const std::size_t before = page->manager()->pageDataArray().size();
      scrollUp(page);
      if (before == 10 && c.cateId == "16") {
        ASSERT_EQ(page->manager()->pageDataArray().size(), 22u);
        EXPECT_EQ(tilesInRow(page, 3), 3);
      }
    }
    for (int i = 0; i < 3; ++i) scrollUp(page);  // at the end nothing more is asked
    EXPECT_EQ(menRequests(), c.asked) << c.cateId;
    EXPECT_EQ(page->rowCount(), c.rows);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(1), c.rows);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(page->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)).size.height, c.rowHeight);
    page->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(c.rows - 1, 1),
                                              UITableViewScrollPositionBottom, false);
    EXPECT_EQ(tilesInRow(page, c.rows - 1), c.lastRowTiles);
    // Tiles carry their item's index; the banner of the first page stays.
    auto last = page->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(c.rows - 1, 1));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->contentView()->subviews().front()->tag(), 24);
    EXPECT_FALSE(page->sliderItems().empty());
    page->view()->removeFromSuperview();
  }
}

TEST_F(ColumnPageTest, AFailedPageIsAskedAgainAtItsOffset) {
  launch();
  auto page = store()->fristColumn();
  clearRequests();
  setSwitch("men_mode", "garbage");  // a proxy's error page: not a reply
  scrollUp(page);
  // Every scroll at the end asks again, always at 10: nothing was added.
  const auto failed = menRequests();
  ASSERT_FALSE(failed.empty());
  for (const auto& r : failed) EXPECT_EQ(r, (MenRequest{"11", 10, 10}));
  EXPECT_EQ(page->pageOffset(), 0);
  EXPECT_EQ(page->manager()->pageDataArray().size(), 10u);
  EXPECT_EQ(page->rowCount(), 5);
  UIDriver::wait(0.6);
  EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
  EXPECT_FALSE(page->view()->viewWithTag(StoreErrorBackgroundTag));  // there is content
  UIDriver::wait(3);  // the notice goes; the list settles (a bounce may ask once more)
  settleColumn(page);

  setSwitch("men_mode", "");
  clearRequests();
  scrollUp(page);
  EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{"11", 10, 10}}));
  EXPECT_EQ(page->manager()->pageDataArray().size(), 20u);
  EXPECT_EQ(page->rowCount(), 10);
  EXPECT_EQ(page->pageOffset(), 10);
}

TEST_F(ColumnPageTest, TheCachedFirstPageShowsBeforeTheAnswerReplacesIt) {
  launch();
  writeCache("12", cachedReply(3, "1", 3));
  clearRequests();
  auto page = showPage("12", false);
  // Before the answer: two landscape rows from the cache, and its banner.
  ASSERT_TRUE(page->isRequesting());
  EXPECT_EQ(page->tableView()->numberOfSections(), 2);
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(1), 2);
  EXPECT_EQ(page->manager()->pageDataArray().front()->comic_name(), "缓存0");
  settleColumn(page);
  // The answer: three portrait tiles in one row, kept as the new cache.
  EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{"12", 10, 0}}));
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(1), 1);
  EXPECT_EQ(page->manager()->getImageType(), 2);
  EXPECT_EQ(Json::parse(readFile(cachePath("12")))["img_type"], "2");
  // A refresh now asks 12 at a time.
  page->requestData(true);
  settleColumn(page);
  EXPECT_EQ(menRequests().back(), (MenRequest{"12", 12, 0}));
}

TEST_F(ColumnPageTest, ACountOfZeroShowsNothingEvenWithItems) {
  launch();
  writeCache("1", cachedReply(0, "1", 4));
  auto page = showPage("1", false);
  EXPECT_EQ(page->tableView()->numberOfSections(), 0);
  settleColumn(page);  // category "1" has no comics: count 0 again
  EXPECT_EQ(page->tableView()->numberOfSections(), 0);
  EXPECT_TRUE(hasBackground(page, StoreEmptyBackgroundTag, "empty_data_prompt"));
}

TEST_F(ColumnPageTest, BackgroundsAndAReplyThatIsNoPage) {
  launch();
  struct Case {
    const char* mode;
    bool cached;
    bool emptyShown;
    bool errorShown;
    int rows;
  };
  const Case cases[] = {
      {"empty", false, true, false, 0},   // "{}": an answer without items
      {"garbage", false, false, true, 0}, // not JSON: a failure
      {"garbage", true, false, false, 2}, // a failure keeps the cached content and the cache file
      {"", false, false, false, 1},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(cachePath("12"));
    if (c.cached) writeCache("12", cachedReply(3, "1", 3));
    const std::string cacheBefore = readFile(cachePath("12"));
    setSwitch("men_mode", c.mode);
    NetworkFailedNotice::shared().resetForTesting();
    auto page = showPage("12");
    EXPECT_EQ(hasBackground(page, StoreEmptyBackgroundTag, "empty_data_prompt"), c.emptyShown) << c.mode;
    EXPECT_EQ(hasBackground(page, StoreErrorBackgroundTag, "data_loading_error"), c.errorShown) << c.mode;
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(1) * (page->tableView()->numberOfSections() > 0), c.rows)
        << c.mode;
    if (std::string(c.mode) == "garbage") {
      EXPECT_EQ(readFile(cachePath("12")), cacheBefore) << c.cached;
      UIDriver::wait(0.6);
      EXPECT_TRUE(NetworkFailedNotice::shared().isShowing());
    }
    page->view()->removeFromSuperview();
  }
}

TEST_F(ColumnPageTest, PullToRefreshWaitsForTheColumnList) {
  setSwitch("title_mode", "garbage");
  launch(false);
  auto page = store()->fristColumn();
  auto pull = [&] {
    const double top = page->tableView()->contentOffset().y;
    UIDriver::drag(page->tableView(), {CGPointMake(160, top + 60)}, {CGPointMake(160, top + 220)}, 10, 0.3, 0.1);
    UIDriver::wait(0.3);
    settleColumn(page);
  };
  clearRequests();
  pull();
  // Without a list the pull asks for the list again, not for a page.
  ASSERT_TRUE(waitFor([] { return ColumnManager::sharedManager()->runningRequestCount() == 0; }));
  EXPECT_TRUE(menRequests().empty());
  EXPECT_EQ(Json::parse(serviceGet(DemoRole::Api, "/test/catalogue_requests")).size(), 1u);
  EXPECT_EQ(page->refreshHeader()->state(), RefreshTableHeaderView::Normal);

  setSwitch("title_mode", "");
  ColumnManager::sharedManager()->requestColumn();
  ASSERT_TRUE(waitFor([] { return ColumnManager::sharedManager()->isRequestSuccess(); }));
  settleColumn(page);  // the list re-binds the column on show: 11
  UIDriver::wait(1);
  clearRequests();
  pull();
  EXPECT_EQ(menRequests(), (std::vector<MenRequest>{{"11", 10, 0}}));
}

}  // namespace
