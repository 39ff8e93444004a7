// The share sheet's Dravo button against the demo service: past the login
// gate, the share screen opens 0.4 s later with the sheet's comic and origin
// (and reports the sent share under that origin's event), or in repost mode
// the repost screen with the post; a refused login opens nothing. Also the
// sheet's turn with the status bar's orientation.

#include <cmath>

#include "ShareScreenTestSupport.h"

#include "catalogue/detail/SummaryViewController.h"
#include "community/microblog/DravoReferViewController.h"

namespace {

class ShareSheetDravoTest : public ShareScreenTest {
 protected:
  // The screen the sheet presented over the host (inside its navigation controller).
  UIViewController::Ptr presentedScreen() const {
    auto nav = std::dynamic_pointer_cast<UINavigationController>(host->presentedViewController());
    return nav ? nav->topViewController() : nullptr;
  }
  // Presses the Dravo button and lets the delayed opening run.
  void pressDravoAndWait() {
    press(SharePlatformListViewController::kDravoTag);
    UIDriver::wait(SharePlatformListViewController::kDravoOpenDelaySeconds + 0.01);
    UIDriver::finishAnimations();
  }
  static double angleOf(const CGAffineTransform& t) { return std::atan2(t.b, t.a); }
};

TEST_F(ShareSheetDravoTest, TheShareScreenOpensWithTheSheetsComicAndOriginAndReportsUnderIt) {
  struct Case {
    const char* what;
    int sourcePage;
    const char* event;
  };
  const Case cases[] = {
      {"from a comment list", 5, "Com_Shared"},
      {"from a detail page", 2, "Sum_Shared"},
  };
  logIn();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prepareComic("描述");
    sheet->setSourcePage(c.sourcePage);
    sheet->setShareImgUrl("http://" + webHost() + "/images/cover/1001.jpg");
    sheet->setPrevVC(host);
    showSheet();
    press(SharePlatformListViewController::kDravoTag);
    // The sheet goes and the opener is restored at once; the window takes
    // no touches until the screen opens 0.4 s later.
    EXPECT_FALSE(sheet->isShown());
    EXPECT_NEAR(host->view()->alpha(), 1.0, 1e-6);
    EXPECT_FALSE(window->isUserInteractionEnabled());
    UIDriver::wait(SharePlatformListViewController::kDravoOpenDelaySeconds - 0.05);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    UIDriver::wait(0.06);
    UIDriver::finishAnimations();
    EXPECT_TRUE(window->isUserInteractionEnabled());
    auto share = std::dynamic_pointer_cast<ShareViewController>(presentedScreen());
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->sourcePage(), c.sourcePage);
    EXPECT_EQ(share->comicId(), kComic);
    EXPECT_EQ(share->chapterId(), kChapter);
    EXPECT_EQ(share->authorId(), "91001");
    EXPECT_EQ(share->comicName(), "星河旅人");
    EXPECT_EQ(share->shareImgUrl(), "http://" + webHost() + "/images/cover/1001.jpg");
    EXPECT_EQ(events({"Click_Share"}).back(), std::make_pair(std::string("Click_Share"), std::string("分享到Dravo")));

    // Sent from that screen, the share reports under the sheet's origin.
    ASSERT_TRUE(UIDriver::typeText("推荐"));
    ASSERT_TRUE(UIDriver::pressReturn());
    ASSERT_TRUE(clock.runUntil([&] { return !share->isSending(); }));
    EXPECT_EQ(sharedEvents().back().first, c.event);
    UIDriver::wait(ShareViewController::kCloseDelaySeconds + 0.01);
    UIDriver::finishAnimations();
    EXPECT_EQ(host->presentedViewController(), nullptr);
    UIDriver::wait(2);
  }
  EXPECT_EQ(shareRequests().size(), 2u);
}

TEST_F(ShareSheetDravoTest, TheDetailPagesOwnSheetOpensTheShareScreenWithOrigin2) {
  logIn();
  auto summary = SummaryViewController::initWithBookName("星河旅人", kComic);
  auto nav = UIBGNavigationController::initWithRootViewController(summary);
  window->setRootViewController(nav);
  UIDriver::finishAnimations();
  ASSERT_TRUE(clock.runUntil([&] { return !summary->isRequesting(); }));
  idle();
  summary->shareEvent();
  UIDriver::finishAnimations();
  auto opened = std::dynamic_pointer_cast<SharePlatformListViewController>(summary->sharePlatformList());
  ASSERT_NE(opened, nullptr);
  UIDriver::tap(opened->buttonWithTag(SharePlatformListViewController::kDravoTag));
  UIDriver::wait(SharePlatformListViewController::kDravoOpenDelaySeconds + 0.01);
  UIDriver::finishAnimations();
  auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
  ASSERT_NE(presented, nullptr);
  auto share = std::dynamic_pointer_cast<ShareViewController>(presented->topViewController());
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->sourcePage(), 2);
  EXPECT_EQ(share->comicId(), kComic);
  EXPECT_EQ(share->comicName(), "星河旅人");
  EXPECT_FALSE(share->chapterId().empty());
  nav->dismissViewControllerAnimated(false);
  UIDriver::finishAnimations();
  window->setRootViewController(host);
}

TEST_F(ShareSheetDravoTest, RepostModeOpensTheRepostScreenWithThePost) {
  logIn();
  prepareComic("一条好帖子");
  sheet->setIsToDistribute(true);
  sheet->setDravoId("3551000000000002");
  sheet->setAuthorId("漫画家");
  sheet->setDistributeContent("//@漫画家: 新的一话");
  showSheet();
  pressDravoAndWait();
  auto repost = std::dynamic_pointer_cast<DravoReferViewController>(presentedScreen());
  ASSERT_NE(repost, nullptr);
  EXPECT_EQ(repost->dravoId(), "3551000000000002");
  EXPECT_EQ(repost->dravoAuthor(), "漫画家");
  EXPECT_EQ(repost->dravoContent(), "//@漫画家: 新的一话");
  EXPECT_EQ(repost->textView()->text(), "//@漫画家: 新的一话");
}

TEST_F(ShareSheetDravoTest, LoggedOutTheScreenWaitsForTheLoginAndARefusalOpensNothing) {
  prepareComic("描述");
  showSheet();
  press(SharePlatformListViewController::kDravoTag);
  EXPECT_FALSE(sheet->isShown());
  EXPECT_EQ(loginPagesShown, 1);
  cancelLogin();
  UIDriver::wait(1);
  UIDriver::finishAnimations();
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_TRUE(window->isUserInteractionEnabled());

  showSheet();
  press(SharePlatformListViewController::kDravoTag);
  EXPECT_EQ(loginPagesShown, 2);
  finishLogin();
  UIDriver::wait(SharePlatformListViewController::kDravoOpenDelaySeconds + 0.01);
  UIDriver::finishAnimations();
  EXPECT_NE(std::dynamic_pointer_cast<ShareViewController>(presentedScreen()), nullptr);
  EXPECT_TRUE(window->isUserInteractionEnabled());
}

TEST_F(ShareSheetDravoTest, TheWindowTakesTouchesAgainWhenTheSheetGoesBeforeTheScreenOpens) {
  logIn();
  prepareComic("描述");
  showSheet();
  press(SharePlatformListViewController::kDravoTag);
  EXPECT_FALSE(window->isUserInteractionEnabled());
  sheet.reset();
  UIDriver::wait(SharePlatformListViewController::kDravoOpenDelaySeconds + 0.01);
  EXPECT_TRUE(window->isUserInteractionEnabled());
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(ShareSheetDravoTest, TheSheetTurnsWithTheStatusBar) {
  // The sheet covers the screen but the status bar (320 x 480, the bar 20
  // points along the turned sheet's top edge) and is turned to read the
  // right way up.
  struct Case {
    UIInterfaceOrientation orientation;
    double angle;
    CGSize size;
    CGPoint center;
  };
  const double pi = std::acos(-1.0);
  const Case cases[] = {
      {UIInterfaceOrientationPortrait, 0, {320, 460}, {160, 250}},
      {UIInterfaceOrientationPortraitUpsideDown, pi, {320, 460}, {160, 230}},
      {UIInterfaceOrientationLandscapeRight, pi / 2, {480, 300}, {150, 240}},  // 3: top (the bar) on the right
      {UIInterfaceOrientationLandscapeLeft, -pi / 2, {480, 300}, {170, 240}},  // 4: top (the bar) on the left
  };
  auto check = [&](const Case& c) {
    auto own = sheet->view();
    EXPECT_NEAR(std::remainder(angleOf(own->transform()) - c.angle, 2 * pi), 0, 1e-9);
    EXPECT_EQ(own->bounds().size, c.size);
    EXPECT_EQ(own->center(), c.center);
    // The panel and its buttons stay together at the bottom of the sheet.
    auto panel = sheet->buttonWithTag(SharePlatformListViewController::kCancelTag)->superview();
    const CGRect frame = panel->frame();
    EXPECT_DOUBLE_EQ(frame.size.width, 300);
    EXPECT_DOUBLE_EQ(CGRectGetMidX(frame), c.size.width / 2);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(frame), c.size.height - 10);
  };
  auto app = UIApplication::sharedApplication();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    // Shown in that orientation.
    app->setStatusBarOrientation(c.orientation);
    prepareComic("描述");
    showSheet();
    check(c);
    // Turned back to portrait while shown: animated over 0.3 s.
    app->setStatusBarOrientation(UIInterfaceOrientationPortrait);
    if (c.orientation != UIInterfaceOrientationPortrait) {
      bool animated = false;
      for (const auto& key : sheet->view()->layer()->animationKeys()) {
        auto animation = sheet->view()->layer()->animationForKey(key);
        if (animation && std::abs(animation->duration() - SharePlatformListViewController::kRotateSeconds) < 1e-9)
          animated = true;
      }
      EXPECT_TRUE(animated);
    }
    UIDriver::finishAnimations();
    check(cases[0]);
    sheet->hide();
    UIDriver::finishAnimations();
  }
}

}  // namespace
