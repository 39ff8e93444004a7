// Hostile replies through the detail page.

#include "../catalogue/detail/SummaryPageSupport.h"
#include "HostileReplyTable.h"
#include "LongTextBounds.h"

namespace {

// Feeds the detail page changed replies, one case at a time, and expects each to leave a page
// whose back button still dismisses it. Every case opens a fresh host and page and closes them
// again, so no case starts from another's screen.
class HostileDetailTest : public SummaryPageTest {
 protected:
  HostileReplies::Screen screen() {
    return {"/qz/comic",
            [this] {
              host = std::make_shared<UIViewController>();
              window->setRootViewController(host);
              page = SummaryViewController::initWithBookName("名字", "1001");
              nav = UIBGNavigationController::initWithRootViewController(page);
              host->presentModalViewController(nav, false);
              UIDriver::finishAnimations();
              waitForFetch();
            },
            [this] {
              // The check looks only at the host, so it holds whatever the reply put on the page,
              // even a failure.
              tap(page->backButton());
              EXPECT_EQ(host->presentedViewController(), nullptr);
            },
            [this] {
              if (host->presentedViewController()) host->dismissModalViewControllerAnimated(false);
              UIDriver::finishAnimations();
              window->setRootViewController(nullptr);
              page.reset();
              nav.reset();
              host.reset();
              idle();
            }};
  }

  UIViewController::Ptr host;
};

TEST_F(HostileDetailTest, EveryMutatedReplyLeavesTheDetailPageAnswering) {
  const Json reply = HostileReplies::realReply(*service_, screen());
  // The table stops at the first fatal failure, and each case must have had its reply changed at
  // least once, or it fails.
  HostileReplies::runTable(*service_, screen(), ReplyMutations::make(reply, {.maxCases = 80}));
}

TEST_F(HostileDetailTest, LongTextsKeepTheDetailPageWithinBounds) {
  const Json reply = HostileReplies::realReply(*service_, screen());
  // Unlike the mutation table, this one lifts the rewrite before the tap.
  LongTexts::runBoundedTable(*service_, screen(), LongTexts::cases(reply, {"name", "chapter_name_q"}));
}

}  // namespace
