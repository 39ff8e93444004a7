// Hostile replies through the search results.

#include "../catalogue/store/StoreTestSupport.h"
#include "HostileReplyTable.h"
#include "LongTextBounds.h"
#include "HttpQueueIdle.h"
#include "catalogue/search/PlazaSearchResultController.h"
#include "catalogue/search/SearchManager.h"
#include "common/RefreshTableHeaderView.h"
#include "shell/UIBGNavigationController.h"

namespace {

// Opens the search results for one fixed keyword in each case, lets the reply and the refresh
// header settle, then leaves through the back button. The screen and the count of back calls are
// members because the open, use and close callbacks share them. The shared search manager is reset
// on both sides of a test, so that no state in it passes from one test to another.
class HostileSearchTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    SearchManager::resetSharedManager();
    launch();
  }
  void TearDown() override {
    UIDriver::finishAnimations();
    screen.reset();
    SearchManager::resetSharedManager();
    StoreTest::TearDown();
  }
  // One round ends the animations, waits for the request and moves the clock just past the
  // header's finish delay. The second round catches whatever that clock step set off.
  void settleSearch() {
    for (int round = 0; round < 2; ++round) {
      UIDriver::finishAnimations();
      EXPECT_TRUE(waitFor([&] { return !screen->isRequesting(); }));
      UIDriver::finishAnimations();
      clock.advance(RefreshTableHeaderView::kFinishDelaySeconds + 0.01);
    }
    UIDriver::finishAnimations();
  }
  HostileReplies::Screen table() {
    return {"/qz/s_c/",
            [this] {
              // Zeroed for each case, because the check below expects exactly one call; without
              // this the second case would count 2.
              backs = 0;
              screen = PlazaSearchResultController::initWithNibName("PlazaSearchResultController", "林晓");
              screen->setSearchResultDelegate([this] { ++backs; });
              delegate->navController()->presentModalViewController(
                  UIBGNavigationController::initWithRootViewController(screen), true);
              settleSearch();
            },
            [this] {
              UIDriver::tap(screen->backBtn());
              UIDriver::finishAnimations();
              EXPECT_EQ(backs, 1);
              EXPECT_EQ(delegate->navController()->presentedViewController(), nullptr);
            },
            [this] {
              // Normally the back tap has already closed the screen. This covers a case in which
              // it is still presented, which would otherwise be in the way of the next one.
              if (delegate->navController()->presentedViewController())
                delegate->navController()->dismissModalViewControllerAnimated(false);
              UIDriver::finishAnimations();
              screen.reset();
              waitFor(httpQueueIdle);
            }};
  }

  PlazaSearchResultController::Ptr screen;
  int backs = 0;
};

TEST_F(HostileSearchTest, EveryMutatedReplyLeavesTheResultsAnswering) {
  const Json reply = HostileReplies::realReply(*service, table());
  HostileReplies::runTable(*service, table(), ReplyMutations::make(reply, {.maxCases = 120}));
}

TEST_F(HostileSearchTest, LongTextsKeepTheResultsWithinBounds) {
  const Json reply = HostileReplies::realReply(*service, table());
  LongTexts::runBoundedTable(*service, table(), LongTexts::cases(reply, {"read_num", "name"}));
}

}  // namespace
