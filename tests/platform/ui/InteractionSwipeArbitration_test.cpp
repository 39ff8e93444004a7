// Swipe recognizers of a screen and the scroll views inside it: a scroll
// view that takes a stroke as its drag wins it, elsewhere the swipe fires.

#include <gtest/gtest.h>

#include "InteractionTestSupport.h"

namespace {

class SwipeArbitrationTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    screen = UIView::create(window->bounds());
    window->addSubview(screen);
    // A paging banner that scrolls sideways only.
    banner = UIScrollView::create(CGRectMake(0, 0, 320, 150));
    banner->setContentSize(CGSizeMake(960, 150));
    banner->setPagingEnabled(true);
    screen->addSubview(banner);
    // A list that scrolls up and down only.
    list = UIScrollView::create(CGRectMake(0, 150, 320, 200));
    list->setContentSize(CGSizeMake(320, 1000));
    screen->addSubview(list);
    plain = UIView::create(CGRectMake(0, 350, 320, 130));
    screen->addSubview(plain);
  }
  // A recognizer for `directions` on the screen, counting its swipes.
  std::shared_ptr<UISwipeGestureRecognizer> addSwipe(unsigned directions, int* count) {
    auto swipe = UISwipeGestureRecognizer::create(this, [count](UIGestureRecognizer&) { ++*count; });
    swipe->setDirection(directions);
    screen->addGestureRecognizer(swipe);
    return swipe;
  }
  UIView::Ptr screen;
  UIScrollView::Ptr banner;
  UIScrollView::Ptr list;
  UIView::Ptr plain;
};

}  // namespace

TEST_F(SwipeArbitrationTest, AScrollViewThatDragsTheStrokeWinsItOverTheScreensSwipe) {
  int sideways = 0, vertical = 0;
  addSwipe(UISwipeGestureRecognizerDirectionLeft | UISwipeGestureRecognizerDirectionRight, &sideways);
  addSwipe(UISwipeGestureRecognizerDirectionUp | UISwipeGestureRecognizerDirectionDown, &vertical);
  struct Case {
    const char* name;
    UIView::Ptr on;
    UISwipeGestureRecognizerDirection direction;
    int sideways, vertical;
    CGFloat bannerX, listY;  // where the scroll views rest afterwards
  };
  const Case cases[] = {
      {"sideways on the banner pages it", banner, UISwipeGestureRecognizerDirectionLeft, 0, 0, 320, 0},
      {"and back", banner, UISwipeGestureRecognizerDirectionRight, 0, 0, 0, 0},
      {"up on the banner, which cannot scroll that way", banner, UISwipeGestureRecognizerDirectionUp, 0, 1, 0, 0},
      {"sideways on the list, which cannot scroll that way", list, UISwipeGestureRecognizerDirectionLeft, 1, 0, 0, 0},
      {"up on the list scrolls it", list, UISwipeGestureRecognizerDirectionUp, 0, 0, 0, -1},
      {"sideways outside any scroll view", plain, UISwipeGestureRecognizerDirectionRight, 1, 0, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sideways = vertical = 0;
    UIDriver::swipe(c.on, c.direction);
    UIDriver::wait(2);
    EXPECT_EQ(sideways, c.sideways);
    EXPECT_EQ(vertical, c.vertical);
    EXPECT_EQ(banner->contentOffset().x, c.bannerX);
    if (c.listY < 0) EXPECT_GT(list->contentOffset().y, 0);
    else EXPECT_EQ(list->contentOffset().y, c.listY);
  }
}

TEST_F(SwipeArbitrationTest, ASwipeOnTheScrollViewItselfAlsoLosesToItsDrag) {
  int swipes = 0;
  auto swipe = UISwipeGestureRecognizer::create(this, [&swipes](UIGestureRecognizer&) { ++swipes; });
  swipe->setDirection(UISwipeGestureRecognizerDirectionLeft);
  banner->addGestureRecognizer(swipe);
  UIDriver::swipe(banner, UISwipeGestureRecognizerDirectionLeft);
  UIDriver::wait(2);
  EXPECT_EQ(swipes, 0);
  EXPECT_EQ(banner->contentOffset().x, 320);
  // The next stroke is judged afresh: a vertical one on the banner is no drag of it.
  swipe->setDirection(UISwipeGestureRecognizerDirectionDown);
  UIDriver::swipe(banner, UISwipeGestureRecognizerDirectionDown);
  EXPECT_EQ(swipes, 1);
}
