// A scroll view's offset and its content inset, as a pull-to-refresh header
// uses them: the inset holds the header in view while loading, and taking
// the inset away again brings the offset back into range.

#include <gtest/gtest.h>

#include "InteractionTestSupport.h"

namespace {

constexpr CGFloat kHeaderHeight = 60;
constexpr CGFloat kTriggerDistance = 65;

// Starts "loading" when released far enough above the top, as a refresh
// header does, and keeps the header shown with a top inset.
class PullToLoad : public UIScrollViewDelegate {
 public:
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool) override {
    if (scrollView.contentOffset().y > -kTriggerDistance) return;
    loading = true;
    scrollView.setContentInset(UIEdgeInsetsMake(kHeaderHeight, 0, 0, 0));
  }
  bool loading = false;
};

class ScrollInsetTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    scroll = UIScrollView::create(CGRectMake(0, 0, 320, 480));
    scroll->setContentSize(CGSizeMake(320, 2000));
    pull = std::make_shared<PullToLoad>();
    scroll->setDelegate(pull);
    window->addSubview(scroll);
  }
  // Pulls the content down from the top by `distance` finger points and lets go.
  void pullDown(CGFloat distance) {
    UIDriver::pan(window, {160, 100}, {160, 100 + distance}, 10, 0.3, 0.2);
    UIDriver::wait(1);
  }
  // Loading ends: the inset goes back to zero in an animation.
  void finishLoading() {
    pull->loading = false;
    UIView::animateWithDuration(0.3, [this] { scroll->setContentInset(UIEdgeInsetsZero); });
  }
  UIScrollView::Ptr scroll;
  std::shared_ptr<PullToLoad> pull;
};

}  // namespace

TEST_F(ScrollInsetTest, FinishedLoadingTakesTheHeaderOutOfViewWithoutATouch) {
  pullDown(300);
  ASSERT_TRUE(pull->loading);
  EXPECT_EQ(scroll->contentOffset().y, -kHeaderHeight);  // the header rests in view

  finishLoading();
  EXPECT_EQ(scroll->contentOffset().y, 0);
  UIDriver::finishAnimations();
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_EQ(scroll->clampedContentOffset(scroll->contentOffset()), scroll->contentOffset());
}

TEST_F(ScrollInsetTest, AnInsetChangeMovesTheOffsetOnlyWhenItFallsOutOfRangeAndNoFingerHoldsIt) {
  scroll->setDelegate({});  // no loading here: the insets are set by hand
  // Scrolled into the middle, a new inset leaves the offset alone.
  scroll->setContentOffset(CGPointMake(0, 500));
  scroll->setContentInset(UIEdgeInsetsMake(kHeaderHeight, 0, 40, 0));
  scroll->setContentInset(UIEdgeInsetsZero);
  EXPECT_EQ(scroll->contentOffset().y, 500);

  // Resting at the bottom inset, removing it pulls the offset to the new end.
  scroll->setContentInset(UIEdgeInsetsMake(0, 0, 40, 0));
  scroll->setContentOffset(scroll->maximumContentOffset());
  EXPECT_EQ(scroll->contentOffset().y, 2000 + 40 - 480);
  scroll->setContentInset(UIEdgeInsetsZero);
  EXPECT_EQ(scroll->contentOffset().y, 2000 - 480);

  // While the finger still holds the content above the top, the inset does
  // not move it; the release springs it back into range.
  scroll->setContentOffset(CGPointZero);
  scroll->setContentInset(UIEdgeInsetsMake(kHeaderHeight, 0, 0, 0));
  auto touches = UIDriver::touchDown(window, {{160, 100}});
  for (int y = 120; y <= 400; y += 20) {
    UIDriver::wait(0.02);
    UIDriver::touchMove(touches, {{160, CGFloat(y)}});
  }
  ASSERT_TRUE(scroll->isDragging());
  const CGFloat held = scroll->contentOffset().y;
  ASSERT_LT(held, -kHeaderHeight);
  scroll->setContentInset(UIEdgeInsetsZero);
  EXPECT_EQ(scroll->contentOffset().y, held);
  UIDriver::wait(0.2);
  UIDriver::touchUp(touches);
  UIDriver::wait(1);
  EXPECT_EQ(scroll->contentOffset().y, 0);
}
