// Long texts in the detail page: its name and a chapter name.

#include "../catalogue/detail/SummaryPageSupport.h"
#include "HostileReplyTable.h"
#include "LongTextBounds.h"

namespace {

// Presents the detail page of comic 1001 over a bare host, so that a tap on back shows as the host
// presenting nothing. The real reply is fetched first, since the long texts are put in at places
// found in it.
class LongTextDetailTest : public SummaryPageTest {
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
              tap(page->backButton());
              EXPECT_EQ(host->presentedViewController(), nullptr);
            },
            [this] {
              // Fetching the real reply closes the screen without a tap, so the page can still be
              // presented here; after a back tap it is gone.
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

TEST_F(LongTextDetailTest, LongTextsKeepTheDetailPageWithinBounds) {
  const Json reply = HostileReplies::realReply(*service_, screen());
  // With both keys found this makes five cases: three for the name, and two for the chapter name,
  // as only the first key gets the piled marks.
  LongTexts::runBoundedTable(*service_, screen(), LongTexts::cases(reply, {"name", "chapter_name_q"}));
}

}  // namespace
