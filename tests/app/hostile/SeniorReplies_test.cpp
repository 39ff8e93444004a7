// Hostile replies through the senior column's lists (the category grid and
// the ranking) and a category's comic list.

#include "../catalogue/store/SeniorTestSupport.h"
#include "HostileReplyTable.h"
#include "HttpQueueIdle.h"

namespace {

// Covers two lists that live side by side in the senior column and one category screen opened on
// top of it. The column's lists stay up for the whole table: a pull asks again, and tag taps then
// show that the column still switches. The category screen is opened and closed anew for each
// case. showSenior() must run before any of these steps.
class HostileSeniorTest : public SeniorTest {
 protected:
  // A pull of more than 44 points, released: the list asks again.
  void pull(const BookStoreContentController::Ptr& content) {
    ASSERT_TRUE(content);
    // The drag is placed relative to the current offset, so it starts in the visible part wherever
    // the list stands. The finger travels 220 - 60 = 160 points down, well over the 44 needed.
    const double top = content->tableView()->contentOffset().y;
    UIDriver::drag(content->tableView(), {CGPointMake(160, top + 60)}, {CGPointMake(160, top + 220)}, 10, 0.3, 0.1);
    // Gives the release time to start its request before settle() looks at the list.
    UIDriver::wait(0.3);
    settle(content);
  }
  // A tag tap shows its list in the column.
  void tagShowsItsList(long row) {
    tapTag(row);
    UIDriver::finishAnimations();
    auto shown = list(static_cast<std::size_t>(row));
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->view()->window(), nullptr);
    settle(shown);
  }
  // The row must be 0 or 1, since the check finds the other list as 1 - row.
  HostileReplies::Screen listScreen(const std::string& path, long row) {
    return {path, [this, row] { pull(list(static_cast<std::size_t>(row))); },
            [this, row] {
              // For row 0 this shows list 1 and then list 0 again. Ending on the list under test
              // matters, because the next case pulls it and the drag needs it on show.
              tagShowsItsList(1 - row);
              tagShowsItsList(row);
            },
            [this] { waitFor(httpQueueIdle); }};
  }
};

TEST_F(HostileSeniorTest, EveryMutatedCategoryGridReplyLeavesTheColumnAnswering) {
  showSenior();
  const auto screen = listScreen("/qz/all_cate/", 0);
  const Json reply = HostileReplies::realReply(*service, screen);
  HostileReplies::runTable(*service, screen, ReplyMutations::make(reply, {.maxCases = 80}));
}

TEST_F(HostileSeniorTest, EveryMutatedRankingReplyLeavesTheColumnAnswering) {
  showSenior();
  // The ranking is row 1, so its tag is tapped before the table starts; the first pull would
  // otherwise go to a list that is not on show.
  tagShowsItsList(1);
  const auto screen = listScreen("/qz/r", 1);
  const Json reply = HostileReplies::realReply(*service, screen);
  HostileReplies::runTable(*service, screen, ReplyMutations::make(reply, {.maxCases = 80}));
}

TEST_F(HostileSeniorTest, EveryMutatedCategoryListReplyLeavesItsScreenAnswering) {
  showSenior();
  // Taken once, so that all cases open the same category. front() needs the grid to have at least
  // one tile.
  const auto firstTile = tiles(list(0)).front();
  BookStoreSeniorSortOfTwoController::Ptr screen;
  // The callbacks hold screen and firstTile by reference, so this table is good only inside this
  // test.
  const HostileReplies::Screen table{"/qz/con/",
                                     [&] {
                                       screen = openCategory(firstTile);
                                       ASSERT_TRUE(screen);
                                       settleCategory(screen);
                                     },
                                     [&] {
                                       UIDriver::tap(screen->backButton());
                                       UIDriver::finishAnimations();
                                       EXPECT_FALSE(presentedRoot());
                                     },
                                     [&] {
                                       // Needed when the back tap did not close the category;
                                       // after a normal round nothing is presented.
                                       if (presentedRoot())
                                         delegate->navController()->dismissModalViewControllerAnimated(false);
                                       UIDriver::finishAnimations();
                                       screen.reset();
                                       waitFor(httpQueueIdle);
                                     }};
  const Json reply = HostileReplies::realReply(*service, table);
  HostileReplies::runTable(*service, table, ReplyMutations::make(reply, {.maxCases = 80}));
}

}  // namespace
