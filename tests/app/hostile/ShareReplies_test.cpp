// Hostile replies through the share screen's send.

#include "../community/share/ShareScreenTestSupport.h"
#include "HostileReplyTable.h"
#include "LongTextBounds.h"

namespace {

// Sends a typed share in each case and lets the altered answer decide whether the screen closes or
// stays open. Either way the check ends with a back tap that must close it, and the last callback
// clears the screen, the request queue and the notices for the next case. The tests log in before
// they build the table, so the sends are made as a logged-in user.
class HostileShareTest : public ShareScreenTest {
 protected:
  HostileReplies::Screen table() {
    return {"/qz/share",
            [this] {
              openScreen();
              ASSERT_TRUE(UIDriver::typeText("值得一看"));
              UIDriver::tap(screen->sendButton());
              EXPECT_TRUE(clock.runUntil([&] { return !screen->isSending(); }));
              // Waits 0.1 seconds beyond the close delay, so a screen that closes itself after the
              // answer has begun to do so before screenShown() is asked.
              UIDriver::wait(ShareViewController::kCloseDelaySeconds + 0.1);
              UIDriver::finishAnimations();
            },
            [this] {
              // A screen the answer left open closes by its back button; one
              // it closed opens again and closes the same way.
              if (!screenShown()) openScreen();
              UIDriver::tap(screen->backButton());
              UIDriver::finishAnimations();
              EXPECT_FALSE(screenShown());
            },
            [this] {
              // Covers a case in which the back tap left the screen up; openScreen() in the next
              // case should find the host free.
              if (screenShown()) host->dismissModalViewControllerAnimated(false);
              UIDriver::finishAnimations();
              screen.reset();
              screenNav.reset();
              clock.runUntil(httpQueueIdle);
              UIDriver::wait(2);  // notices run out
            }};
  }
};

TEST_F(HostileShareTest, EveryMutatedReplyLeavesTheShareScreenAnswering) {
  logIn("2001000007");
  const Json reply = HostileReplies::realReply(*service_, table());
  HostileReplies::runTable(*service_, table(), ReplyMutations::make(reply, {.maxCases = 100}));
}

TEST_F(HostileShareTest, LongStatusMessageKeepsTheShareScreenWithinBounds) {
  logIn("2001000007");
  const Json reply = HostileReplies::realReply(*service_, table());
  LongTexts::runBoundedTable(*service_, table(), LongTexts::cases(reply, {"data"}));
}

}  // namespace
