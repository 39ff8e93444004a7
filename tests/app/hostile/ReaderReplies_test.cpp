// Hostile replies through the reader's roast comments and the end-of-chapter
// page.

#include "../reader/EndPageTest.h"
#include "HostileReplyTable.h"
#include "LongTextBounds.h"
#include "HttpQueueIdle.h"

namespace {

// Sends altered replies to the roast comments, asked for as a chapter opens, and to the end page
// that follows the last chapter. Each case opens its own reader and closeReader() takes it down.
// The open, use and close steps are separate callbacks that pass the screens on through the reader
// and endPage members.
class HostileReaderTest : public EndPageTest {
 protected:
  // Back from the reader through its menu's back button.
  void leavesThroughBack() { EXPECT_TRUE(leave(reader)); }
  // The order matters: the screens close first, then requests still under way finish and the clock
  // drains, and only then is the navigation reset. Late answers thus arrive before the next case
  // opens its reader.
  void closeReader() {
    reader.reset();
    closeEverything();
    clock.runUntil(httpQueueIdle);
    clock.drain();
    resetNavigation();
  }

  HostileReplies::Screen endScreen() {
    return {"/qz/beginAndEnd",
            [this] {
              reader = openLastChapter();
              // Stops this callback before slideIn() is given a null reader.
              ASSERT_NE(reader, nullptr);
              endPage = slideIn(reader);
              ASSERT_NE(endPage, nullptr);
              // The service has made its reply (it may still be on its way).
              EXPECT_TRUE(waitFor([&] { return !HostileReplies::serviceGet(*service, "/test/rewrite/original").empty(); }));
            },
            [this] {
              // Logged out, a vote opens the login gate.
              const int before = loginPagesShown;
              tap(tagged(endPage, EndRecommendViewController::kRedVoteTag));
              EXPECT_EQ(loginPagesShown, before + 1);
              // Cancelling the login closes the round with the user still logged out, so the vote
              // in the next case meets the gate again.
              auto context = AppContext::sharedContext();
              context->koludravoLogInDidCancel(*context->koludravo());
              UIDriver::wait(0.3);
            },
            [this] {
              endPage.reset();
              closeReader();
            }};
  }
  // The cap of 90 applies to the generated cases only; the long cover path is added afterwards, so
  // the table can hold 91.
  std::vector<ReplyMutations::Mutation> endCases() {
    const Json reply = HostileReplies::realReply(*service, endScreen());
    auto table = ReplyMutations::make(reply, {.maxCases = 90});
    // The covers' base path, 10 MB long.
    const auto covers = ReplyMutations::pointersOf(reply, "cover_base_path");
    EXPECT_FALSE(covers.empty());
    // EXPECT_FALSE records a failure but goes on, so this test is what keeps front() off an empty
    // list. The word's length is 10u << 20, that is 10 * 1,048,576 = 10,485,760.
    if (!covers.empty())
      ReplyMutations::addOnce(table,
          {"value", covers.front(), ReplyMutations::longWord(10u << 20), 0, covers.front() + " = 10 MB word"});
    return table;
  }

  CartoonViewController::Ptr reader;
  EndRecommendViewController::Ptr endPage;
};

TEST_F(HostileReaderTest, EveryMutatedRoastReplyLeavesTheReaderAnswering) {
  const HostileReplies::Screen screen{"/qz/get_tc",
                                      [this] {
                                        reader = openWithControls(1);
                                        ASSERT_NE(reader, nullptr);
                                      },
                                      [this] { leavesThroughBack(); }, [this] { closeReader(); }};
  const Json reply = HostileReplies::realReply(*service, screen);
  HostileReplies::runTable(*service, screen, ReplyMutations::make(reply, {.maxCases = 90}));
}

TEST_F(HostileReaderTest, EveryMutatedEndReplyLeavesTheEndPageAnswering) {
  const auto table = endCases();
  HostileReplies::runTable(*service, endScreen(), table);
}

TEST_F(HostileReaderTest, LongNamesKeepTheEndPageWithinBounds) {
  const Json reply = HostileReplies::realReply(*service, endScreen());
  LongTexts::runBoundedTable(*service, endScreen(), LongTexts::cases(reply, {"name"}));
}

}  // namespace
