// Hostile replies through the boutique feed and the post comment list.

#include "../community/microblog/BoutiqueTestSupport.h"
#include "HostileReplyTable.h"
#include "LongTextBounds.h"

namespace {

using ReplyMutations::Mutation;

// Puts altered copies of a real reply through two screens, the boutique feed and a post's comment
// list. Each fixture packs a request path and three callbacks into a Screen: one makes the screen
// ask, one shows that it still responds to the user, and one takes it down and resets the service.
// The tests use that Screen twice, first to get the real reply and then to run the cases made from
// it. The callbacks work on fixture members, so a Screen must not outlive its test.
class HostileBoutiqueTest : public BoutiqueTest {
 protected:
  HostileReplies::Screen screen() {
    return {"/qz/get_mid_norepeat/", [this] { openFeed(); },
            [this] {
              // The refresh button asks the feed again.
              const std::size_t before = feedRequests().size();
              tap(feed->refreshBtn());
              waitForFeed();
              // Exactly one more request: a tap that did nothing would leave the count at before,
              // and one that asked twice would make it before + 2.
              EXPECT_EQ(feedRequests().size(), before + 1);
            },
            [this] {
              host->dismissViewControllerAnimated(false);
              UIDriver::finishAnimations();
              feed.reset();
              feedNav.reset();
              idle();
              apiGet("/test/boutique/reset");
            }};
  }
  std::vector<Mutation> cases() {
    const Json reply = HostileReplies::realReply(*service_, screen());
    return ReplyMutations::make(reply, {.maxCases = 120});
  }
};

TEST_F(HostileBoutiqueTest, EveryMutatedReplyLeavesTheFeedAnswering) {
  const auto table = cases();
  HostileReplies::runTable(*service_, screen(), table);
}

TEST_F(HostileBoutiqueTest, LongUserNameKeepsTheFeedWithinBounds) {
  const Json reply = HostileReplies::realReply(*service_, screen());
  LongTexts::runBoundedTable(*service_, screen(), LongTexts::cases(reply, {"name"}));
}

// A post's text is measured without a height limit and drawn by a Core Text
// label in its row.
TEST_F(HostileBoutiqueTest, LongPostTextKeepsTheFeedWithinBounds) {
  const Json reply = HostileReplies::realReply(*service_, screen());
  LongTexts::runBoundedTable(*service_, screen(), LongTexts::cases(reply, {"text"}));
}

class HostileDravoCommentsTest : public DravoScreenTest {
 protected:
  HostileReplies::Screen screen() {
    return {"/2/comments/show.json", [this] { openList(kPostWith25); },
            [this] {
              tap(list->backButton());
              // Back has to take the modal list down, which shows that the list still handles taps
              // after the altered reply.
              EXPECT_EQ(host->presentedViewController(), nullptr);
            },
            [this] {
              host->dismissViewControllerAnimated(false);
              UIDriver::finishAnimations();
              list.reset();
              listNav.reset();
              idle();
              dravoGet("/test/dravo_requests/clear");
            }};
  }
};

TEST_F(HostileDravoCommentsTest, EveryMutatedReplyLeavesTheListAnswering) {
  logIn();
  const Json reply = HostileReplies::realReply(*service_, screen());
  HostileReplies::runTable(*service_, screen(), ReplyMutations::make(reply, {.maxCases = 120}));
}

}  // namespace
