// Hostile replies through the plaza's grid.

#include "../shell/ShellTestSupport.h"
#include "HostileReplyTable.h"
#include "HttpQueueIdle.h"
#include "community/plaza/PlazaViewController.h"

namespace {

// Refreshes one plaza screen again and again, with an altered reply each time, and then checks
// that the bottom bar still leaves the plaza and returns to it. The plaza is looked up from the
// root controller at each use and not held by the fixture, so the app must be launched and the
// Plaza channel opened before the Screen's callbacks run.
class HostilePlazaTest : public ShellTest {
 protected:
  PlazaViewController::Ptr plaza() const {
    return root()->channelScreen<PlazaViewController>(MainViewController::Plaza);
  }
  void tapChannel(int channel) {
    UIDriver::tap(root()->bottomNavBarVC()->buttonAtIndex(channel));
    UIDriver::finishAnimations();
  }
  void settlePlaza() {
    // The table view must exist too, as a plaza that has not started asking could otherwise pass
    // for a settled one.
    EXPECT_TRUE(clock.runUntil([&] { return plaza()->plazaTableView() && !plaza()->plazaIsRequesting(); }, 10));
    UIDriver::finishAnimations();
  }
  HostileReplies::Screen screen() {
    return {"/qz/type_square/",
            [this] {
              plaza()->performRefreshContent();
              settlePlaza();
            },
            [this] {
              // The bottom bar still switches channels.
              tapChannel(MainViewController::BookStore);
              // No window means the plaza really left the display, so the return below is a true
              // round trip.
              EXPECT_EQ(plaza()->view()->window(), nullptr);
              tapChannel(MainViewController::Plaza);
              EXPECT_TRUE(plaza()->isViewLoaded() && plaza()->view()->window());
            },
            [this] { clock.runUntil(httpQueueIdle); }};
  }
};

TEST_F(HostilePlazaTest, EveryMutatedReplyLeavesThePlazaAnswering) {
  launch();
  tapChannel(MainViewController::Plaza);
  ASSERT_TRUE(plaza());
  settlePlaza();
  const Json reply = HostileReplies::realReply(*service, screen());
  HostileReplies::runTable(*service, screen(), ReplyMutations::make(reply, {.maxCases = 120}));
}

}  // namespace
