// The roast-comment overlay of the page view on the virtual clock: bubbles
// one after another, those off the visible image hidden without a pause,
// the switch, following the image, taps, and delete at the demo service.

#include "RoastTestSupport.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "common/ThemeManager.h"
#include "widgets/BottomStatusBar.h"

namespace {

class RoastOverlayTest : public RoastPageTest {
 protected:
  // The sample's first page: 25 comments, the fifth and tenth of the first
  // group below the image.
  void openFirstPage() {
    openOnline("100101", 0);
    ASSERT_TRUE(waitForFetch());
    ASSERT_EQ(view->textArray().size(), 10u);
  }
  std::size_t bubbles() const { return view->tcViews().size(); }
  // A single tap is taken once the double tap has failed.
  void tapPage(CGPoint p) {
    UIDriver::tap(view, p);
    UIDriver::wait(0.5);
  }
};

TEST_F(RoastOverlayTest, BubblesFollowOneAnotherAndOffImageOnesCostNoPause) {
  openFirstPage();
  EXPECT_EQ(bubbles(), 0u);
  clock.advance(2.49);
  EXPECT_EQ(bubbles(), 0u) << "the first bubble waits 2.5 s after the reply";
  clock.advance(0.02);
  ASSERT_EQ(bubbles(), 1u);
  auto first = view->tcViews()[0];
  EXPECT_EQ(first->tag(), CartoonPlayView::kTCViewTag);
  EXPECT_EQ(NSObjectRefTag::weakRefTagAs<TCItem>(first), view->textArray()[0]);
  EXPECT_LT(first->layer()->presentationLayer()->opacity(), 1.0);
  clock.advance(0.3);
  EXPECT_DOUBLE_EQ(first->layer()->presentationLayer()->opacity(), 1.0) << "faded in over 0.3 s";
  // One each second; the fifth lies below the image: hidden, and the sixth
  // follows at once.
  clock.advance(0.7);
  EXPECT_EQ(bubbles(), 2u);
  clock.advance(1.0);
  clock.advance(1.0);
  EXPECT_EQ(bubbles(), 4u);
  clock.advance(1.0);
  ASSERT_EQ(bubbles(), 6u);
  EXPECT_TRUE(view->tcViews()[4]->isHidden());
  EXPECT_FALSE(view->tcViews()[5]->isHidden());
  clock.advance(10);
  EXPECT_EQ(bubbles(), 10u);
  EXPECT_EQ(visibleBubbles(), 8);

  // Moving the image shows the hidden ones again in whole-page mode.
  view->changeTCViewFrame(1.0);
  EXPECT_EQ(visibleBubbles(), 10);
}

TEST_F(RoastOverlayTest, SwitchingOnShowsTheFirstAtOnceAndOffCancelsTheRest) {
  openFirstPage();
  view->showTCView(false);
  clock.advance(5);
  EXPECT_EQ(bubbles(), 0u);
  view->showTCView(true);
  ASSERT_TRUE(waitForFetch());
  EXPECT_EQ(bubbles(), 1u) << "at once after switch-on";
  clock.advance(1.0);
  EXPECT_EQ(bubbles(), 2u);
  view->showTCView(false);
  EXPECT_EQ(bubbles(), 0u);
  clock.advance(10);
  EXPECT_EQ(bubbles(), 0u) << "switching off cancels the pending steps";
}

TEST_F(RoastOverlayTest, FrameModeTestsBubblesAgainstTheFrame) {
  NSUserDefaults::standardUserDefaults().setInteger(1, "comicReadMode");
  openOnline("100101", 1);  // three frames stacked top to bottom
  ASSERT_TRUE(waitForFetch());
  clock.advance(2.5);
  clock.advance(3);
  ASSERT_EQ(view->pageList()[1].drawState, PageDrawStateFrames);
  const CGRect frame = view->getFrameRect();
  const CGSize size = view->bounds().size;
  const CGRect area = CGRectMake((size.width - frame.size.width) / 2, (size.height - frame.size.height) / 2,
                                 frame.size.width, frame.size.height);
  ASSERT_FALSE(view->tcViews().empty());
  view->changeTCViewFrame(1.0);
  for (const auto& bubble : view->tcViews()) EXPECT_EQ(bubble->isHidden(), !bubble->arrowInside(area));
}

TEST_F(RoastOverlayTest, TapsSelectTheTopmostVisibleBubbleAndOwnOnesDelete) {
  logIn();
  openOnline("100101", 1);  // the own, a friend's and a stranger's comment
  ASSERT_TRUE(waitForFetch());
  clock.advance(2.5 + 2.0);
  ASSERT_EQ(bubbles(), 3u);
  auto own = view->tcViews()[0];
  ASSERT_TRUE(own->isSelfTC());
  own->setFrame(CGRectMake(40, 60, 80, 40));
  auto other = view->tcViews()[2];
  other->setFrame(CGRectMake(60, 70, 80, 40));  // overlaps, and is on top

  tapPage(CGPointMake(70, 80));
  EXPECT_TRUE(other->isSelect());
  EXPECT_FALSE(own->isSelect());
  auto menu = view->tcMenuButton();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->backgroundImageForState(UIControlStateNormal), ThemeManager::sharedInstance().imageNamed("tcForwardIcon"));

  // A tap on no bubble deselects all and removes the menu.
  tapPage(CGPointMake(230, 330));
  EXPECT_FALSE(other->isSelect());
  EXPECT_EQ(view->tcMenuButton(), nullptr);

  // A hidden bubble is never selected.
  other->setHidden(true);
  tapPage(CGPointMake(50, 70));
  ASSERT_TRUE(own->isSelect());
  EXPECT_FALSE(other->isSelect());
  menu = view->tcMenuButton();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->backgroundImageForState(UIControlStateNormal), ThemeManager::sharedInstance().imageNamed("tcDeleteIcon"));
  recorder->clear();

  // Any answer but "success" keeps the bubble and the total.
  setSwitch("tc_delete_mode", "fail");
  UIDriver::tap(menu);
  EXPECT_EQ(BottomStatusBar::shared()->text(), "正在删除吐槽...");
  EXPECT_EQ(view->tcMenuButton(), nullptr);
  ASSERT_TRUE(waitFor([&] { return BottomStatusBar::shared()->state() == BottomStatusBarError; }));
  EXPECT_EQ(BottomStatusBar::shared()->text(), "吐槽删除失败");
  EXPECT_EQ(bubbles(), 3u);
  EXPECT_EQ(view->totalTcCount(), 3);

  setSwitch("tc_delete_mode", "");
  tapPage(CGPointMake(50, 70));
  UIDriver::tap(view->tcMenuButton());
  ASSERT_TRUE(waitFor([&] { return BottomStatusBar::shared()->state() == BottomStatusBarSuccess; }));
  EXPECT_EQ(BottomStatusBar::shared()->text(), "吐槽删除成功");
  EXPECT_EQ(bubbles(), 2u);
  EXPECT_EQ(view->textArray().size(), 2u);
  EXPECT_EQ(view->totalTcCount(), 2);
  EXPECT_TRUE(recorder->has("setTCLabel:2"));
  const auto deletes = roastRequests("/qz/delete_tc");
  ASSERT_EQ(deletes.size(), 2u);
  EXPECT_EQ(fieldNames(deletes[1]), (std::vector<std::string>{"phone_mark", "source", "itemId", "uid"}));
  EXPECT_EQ(field(deletes[1], "itemId"), "10100201");
  EXPECT_EQ(field(deletes[1], "uid"), kDemoAccount);
}

}  // namespace
