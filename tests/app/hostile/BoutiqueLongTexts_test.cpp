// A long user name in the boutique feed.

#include "../community/microblog/BoutiqueTestSupport.h"
#include "HostileReplyTable.h"
#include "LongTextBounds.h"

namespace {

class LongTextBoutiqueTest : public BoutiqueTest {
 protected:
  // Describes the feed by its request path and three steps: open it, prove that it still answers,
  // and close it.
  HostileReplies::Screen screen() {
    return {"/qz/get_mid_norepeat/", [this] { openFeed(); },
            [this] {
              // The refresh button asks the feed again.
              const std::size_t before = feedRequests().size();
              // The count is taken before the tap, so exactly one new request proves that the
              // button still works after the long name.
              tap(feed->refreshBtn());
              waitForFeed();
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
};

TEST_F(LongTextBoutiqueTest, LongUserNameKeepsTheFeedWithinBounds) {
  // A real reply is fetched first and serves as the pattern; the cases then lengthen its "name"
  // values.
  const Json reply = HostileReplies::realReply(*service_, screen());
  LongTexts::runBoundedTable(*service_, screen(), LongTexts::cases(reply, {"name"}));
}

}  // namespace
