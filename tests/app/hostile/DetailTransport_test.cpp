// The detail page against a reply that trickles a byte a second, and
// against pictures that trickle and would hold every slot of the shared
// queue: the page says it failed within its request's deadline and a pull
// afterwards shows the real reply; slow pictures never hold its reply back.

#include <chrono>
#include <optional>

#include "../catalogue/detail/SummaryPageSupport.h"
#include "TransportBounds.h"
#include "net/HttpClient.h"
#include "net/HttpRequestKind.h"
#include "net/RemoteImageLoader.h"

namespace {

class DetailTransportTest : public SummaryPageTest {
 protected:
  void TearDown() override {
    TransportBounds::clearRewrite(*service_);
    SummaryPageTest::TearDown();
  }
  // Shows the page of comic 1001 and waits up to `seconds` for its fetch;
  // answers the seconds the fetch took.
  double showPage(double seconds) {
    const auto started = std::chrono::steady_clock::now();
    page = SummaryViewController::initWithBookName("名字", "1001");
    nav = UIBGNavigationController::initWithRootViewController(page);
    window->setRootViewController(nav);
    EXPECT_TRUE(clock.runUntil([&] { return !page->isRequesting(); }, seconds));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    settle();
    return took;
  }
  bool errorBackgroundShown() const {
    return page->view()->viewWithTag(SummaryViewController::kErrorBackgroundTag) != nullptr;
  }
  bool noticeShown() {
    clock.advance(NetworkFailedNotice::kShowDelay + 0.1);
    return NetworkFailedNotice::shared().isShowing();
  }
  static double dataDeadline() { return HttpKindBounds::of(HttpRequestKind::Data).deadlineSeconds; }
};

TEST_F(DetailTransportTest, AReplyThatTricklesFailsWithinItsDeadlineAndAPullShowsTheRealOne) {
  TransportBounds::trickleReplies(*service_, "/qz/comic");
  OutsideBounds::reset();
  std::optional<FailureLineCheck::Capture> capture(std::in_place);
  const double seconds = showPage(dataDeadline() + 15);
  EXPECT_EQ(TransportBounds::failureLines(*capture, "comic detail 1001", "timed out").size(), 1u);
  capture.reset();
  EXPECT_LE(seconds, dataDeadline() + 2);
  EXPECT_FALSE(page->isHaveData());
  EXPECT_TRUE(errorBackgroundShown());
  EXPECT_TRUE(noticeShown());
  TransportBounds::expectWithinBounds("a detail reply a byte a second");

  TransportBounds::clearRewrite(*service_);
  UIDriver::drag(page->tableView(), {CGPointMake(160, 40)}, {CGPointMake(160, 160)}, 10, 0.3, 0.05);
  clock.advance(RefreshTableHeaderView::kEnterLoadingSeconds + 0.05);
  EXPECT_TRUE(page->isRequesting());
  waitForFetch();
  EXPECT_TRUE(page->isHaveData());
  EXPECT_FALSE(errorBackgroundShown());
  EXPECT_EQ(page->manager()->bookId(), "1001");
}

TEST_F(DetailTransportTest, FourTricklingPicturesDoNotHoldBackTheDetailReply) {
  // Four pictures that would take hours, as covers of another screen.
  auto requester = std::make_shared<RemoteImageRequester>();
  for (int i = 0; i < 4; ++i) {
    RemoteImageLoader::shared().downloadWithURL(TransportBounds::tricklePictureUrl(*service_, std::to_string(i)),
                                                requester, RemoteImageRetryFailed);
  }
  ASSERT_TRUE(clock.runUntil([] { return HttpClient::shared().runningCount() >= 3; }));

  OutsideBounds::reset();
  const double seconds = showPage(dataDeadline());
  EXPECT_LT(seconds, dataDeadline());
  EXPECT_TRUE(page->isHaveData());
  EXPECT_FALSE(errorBackgroundShown());
  TransportBounds::expectWithinBounds("four trickling pictures");

  RemoteImageLoader::shared().cancelForRequester(requester);
  EXPECT_TRUE(idle());
}

}  // namespace
