// Scroll views: layout on every offset change, deceleration, paging, zoom.

#include <gtest/gtest.h>

#include <cmath>

#include "TestEnvironment.h"
#include "ui/UIScrollView.h"

namespace {

// Counts layout passes in place of doing them: the override does not call the base class, so its
// own layout work is skipped in these tests.
class CountingScrollView : public UIScrollView {
 public:
  using UIScrollView::UIScrollView;
  void layoutSubviews() override { ++layouts; }
  int layouts = 0;
};

// Scroll callbacks are only counted, because their number depends on the animation steps; the
// begin and end callbacks go into an ordered list that can be compared exactly. Zooming has no
// target until a test sets zoomView.
class RecordingDelegate : public UIScrollViewDelegate {
 public:
  void scrollViewDidScroll(UIScrollView&) override { ++scrolls; }
  void scrollViewWillBeginDragging(UIScrollView&) override { events.emplace_back("willBeginDragging"); }
  void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
    events.emplace_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(UIScrollView&) override { events.emplace_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(UIScrollView&) override { events.emplace_back("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(UIScrollView&) override { events.emplace_back("didEndScrollingAnimation"); }
  std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override { return zoomView; }
  void scrollViewDidEndZooming(UIScrollView&, const std::shared_ptr<UIView>&, double scale) override {
    endZoomScales.push_back(scale);
  }
  int scrolls = 0;
  std::vector<std::string> events;
  std::shared_ptr<UIView> zoomView;
  std::vector<double> endZoomScales;
};

class ControlsScrollTest : public KLTest {
 protected:
  // The fixture keeps its own reference to the delegate, so it lives as long as the test and can
  // be inspected throughout.
  void SetUp() override {
    KLTest::SetUp();
    scroll = UIView::makeView<CountingScrollView>(CGRectMake(0, 0, 320, 480));
    delegate = std::make_shared<RecordingDelegate>();
    scroll->setDelegate(delegate);
  }
  std::shared_ptr<CountingScrollView> scroll;
  std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(ControlsScrollTest, EveryOffsetChangeLaysOutAndReportsTheScroll) {
  scroll->setContentSize({320, 2000});
  // Taken as a baseline because set-up and the content size may already have caused layouts.
  const int before = scroll->layouts;
  scroll->setContentOffset({0, 100});
  // The offset is the origin of the bounds, which is what shifts the subviews.
  EXPECT_EQ(scroll->bounds().origin, CGPointMake(0, 100));
  EXPECT_EQ(scroll->layouts, before + 1);
  EXPECT_EQ(delegate->scrolls, 1);
  scroll->setContentOffset({0, 100});  // unchanged: nothing happens
  EXPECT_EQ(delegate->scrolls, 1);

  // The animated call moves nothing by itself; the offset changes only as the clock advances. It
  // is midway after 0.15 seconds and has arrived by 0.45.
  scroll->setContentOffset({0, 400}, true);
  EXPECT_EQ(scroll->contentOffset().y, 100);
  clock.advance(0.15);
  EXPECT_GT(scroll->contentOffset().y, 100);
  EXPECT_LT(scroll->contentOffset().y, 400);
  clock.advance(0.3);
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 400));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"didEndScrollingAnimation"}));
  // The unanimated change accounted for one layout, so more than three means the animation laid
  // out at least three times on its way.
  EXPECT_GT(scroll->layouts, before + 3);
}

TEST_F(ControlsScrollTest, FlingDeceleratesOnTheVirtualClockAndStopsAtTheEdge) {
  scroll->setContentSize({320, 2000});
  // The first argument is the finger's movement and the second its velocity. Moving the finger up
  // by 100 raises the offset by 100.
  scroll->simulateDrag({0, -100}, {0, -1000});
  EXPECT_EQ(scroll->contentOffset().y, 100);
  EXPECT_TRUE(scroll->isDecelerating());
  EXPECT_FALSE(scroll->isDragging());
  clock.advance(5);
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_GT(scroll->contentOffset().y, 400);  // momentum carried it well past the drag
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"willBeginDragging", "didEndDragging(decelerate)",
                                                        "willBeginDecelerating", "didEndDecelerating"}));

  // A hard fling never leaves the content range.
  scroll->simulateDrag({0, -100}, {0, -50000});
  clock.advance(5);
  // The largest offset is the content height less the view height, 1520, and the fling has to rest
  // exactly there.
  EXPECT_EQ(scroll->contentOffset().y, 2000 - 480);

  // Dragged past the top and released still: it springs back.
  scroll->setContentOffset({0, 0});
  scroll->simulateDrag({0, 60});
  // Past the edge the offset follows the finger for the full 60 points; only the release starts
  // the return.
  EXPECT_EQ(scroll->contentOffset().y, -60);
  clock.advance(1);
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ControlsScrollTest, PagingSnapsToPages) {
  scroll->setContentSize({320 * 4, 480});
  scroll->setPagingEnabled(true);
  struct Case {
    // Pages are 320 points wide; drag and velocity are horizontal, and negative values lead to
    // later pages.
    double startPage, drag, velocity, expectedPage;
  };
  // Without velocity the nearest page wins: 100 / 320 is about 0.31 and returns, 200 / 320 is
  // about 0.63 and advances. The 700-point drag from page 1 reaches offset 1020, beyond page 3,
  // yet ends on page 2 because the limit counts from the starting page. Four pages make 3 the
  // last.
  const Case cases[] = {
      {0, -100, 0, 0},      // a short slow drag returns
      {0, -200, 0, 1},      // past the middle: next page
      {1, -50, -800, 2},    // a flick turns a page
      {2, 50, 800, 1},      // backwards
      {1, -700, -5000, 2},  // never more than one page per flick
      {3, -300, -900, 3},   // no page beyond the last
  };
  for (const auto& c : cases) {
    // Each row sets its own starting offset, so it does not depend on where the one before came to
    // rest.
    scroll->setContentOffset({c.startPage * 320, 0});
    scroll->simulateDrag({c.drag, 0}, {c.velocity, 0});
    clock.advance(1);
    EXPECT_EQ(scroll->contentOffset().x, c.expectedPage * 320) << "from " << c.startPage << " drag " << c.drag;
    EXPECT_FALSE(scroll->isDecelerating());
  }
}

TEST_F(ControlsScrollTest, PinchKeepsThePointUnderTheFingersAndSpringsBackToTheLimit) {
  auto content = UIView::create(CGRectMake(0, 0, 320, 480));
  scroll->addSubview(content);
  scroll->setContentSize({320, 480});
  delegate->zoomView = content;
  scroll->setMinimumZoomScale(1);
  scroll->setMaximumZoomScale(3);

  const CGPoint fingers{100, 150};
  // Must be taken before the pinch, as it records which content point lies under the fingers at
  // scale 1.
  const CGPoint underFingers = content->convertPointFromView(fingers, scroll);
  scroll->simulatePinch(2, fingers);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentSize(), CGSizeMake(640, 960));
  // The scroll view's coordinates move with its offset, so the offset is added to the fixed finger
  // position before converting. At scale 2 the content point (100, 150) lies at (200, 300), which
  // takes an offset of (100, 150).
  const CGPoint screenNow{fingers.x + scroll->contentOffset().x, fingers.y + scroll->contentOffset().y};
  const CGPoint stillUnder = content->convertPointFromView(screenNow, scroll);
  EXPECT_NEAR(stillUnder.x, underFingers.x, 1e-6);
  EXPECT_NEAR(stillUnder.y, underFingers.y, 1e-6);
  EXPECT_EQ(delegate->endZoomScales, (std::vector<double>{2}));

  // Beyond the maximum it springs back after the pinch.
  scroll->simulatePinch(2, {160, 240});
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4);
  clock.advance(1);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3);
  // Clamping must leave the offset unchanged, meaning that the spring back also ended within the
  // content range.
  EXPECT_EQ(scroll->contentOffset(), scroll->clampedContentOffset(scroll->contentOffset()));
  EXPECT_EQ(delegate->endZoomScales.back(), 3);
}

TEST_F(ControlsScrollTest, ZoomToRectFillsTheViewWithTheRect) {
  auto content = UIView::create(CGRectMake(0, 0, 320, 480));
  scroll->addSubview(content);
  delegate->zoomView = content;
  // Leaves room for the scale of 2 that the rect below needs.
  scroll->setMaximumZoomScale(4);
  scroll->zoomToRect(CGRectMake(80, 120, 160, 240), false);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
  // The scale is 320 / 160 = 2, and equally 480 / 240. The rect's origin scales with the content,
  // so (80, 120) becomes the offset (160, 240).
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(160, 240));
  scroll->setZoomScale(1, true);
  clock.advance(1);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
  // At scale 1 the content is exactly as large as the view, so no offset other than zero remains.
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
}

}  // namespace
