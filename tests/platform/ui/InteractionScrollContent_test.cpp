// A scroll view is asked before touches reach a view in its content, and
// can keep them from it.

#include <gtest/gtest.h>

#include "InteractionTestSupport.h"

namespace {

class ScrollContentTest : public InteractionTest {};

// Counts the touches that begin on it.
class TouchCountingView : public UIView {
 public:
  using UIView::UIView;
  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override {
    ++began;
    UIView::touchesBegan(touches, event);
  }
  int began = 0;
};

// Answers as told and records what it was asked about.
class GateScrollView : public UIScrollView {
 public:
  using UIScrollView::UIScrollView;
  bool touchesShouldBegin(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event,
                          const UIView::Ptr& view) override {
    asked.push_back(view);
    lastX = touches.empty() ? -1 : touches.front()->locationInView(sharedView()).x;
    EXPECT_EQ(event->type(), UIEventTypeTouches);
    return answer;
  }
  std::vector<UIView::Ptr> asked;
  double lastX = -1;
  bool answer = true;
};

TEST_F(ScrollContentTest, TheNearestScrollViewDecidesWhetherContentGetsATouch) {
  auto scroll = UIView::makeView<GateScrollView>(CGRectMake(0, 0, 200, 100));
  scroll->setContentSize(CGSizeMake(400, 100));
  auto content = UIView::makeView<TouchCountingView>(CGRectMake(0, 0, 400, 100));
  scroll->addSubview(content);
  window->addSubview(scroll);
  scroll->setContentOffset(CGPointMake(50, 0));

  UIDriver::tap(content, CGPointMake(120, 50));
  ASSERT_EQ(scroll->asked.size(), 1u);
  EXPECT_EQ(scroll->asked.front(), content);
  EXPECT_DOUBLE_EQ(scroll->lastX, 120);  // in the scroll view's (content) coordinates
  EXPECT_EQ(content->began, 1);

  scroll->answer = false;
  UIDriver::tap(content, CGPointMake(120, 50));
  EXPECT_EQ(scroll->asked.size(), 2u);
  EXPECT_EQ(content->began, 1);  // kept from the content

  // A plain scroll view lets touches through.
  auto plain = UIScrollView::create(CGRectMake(0, 200, 200, 100));
  auto inside = UIView::makeView<TouchCountingView>(CGRectMake(0, 0, 200, 100));
  plain->addSubview(inside);
  window->addSubview(plain);
  UIDriver::tap(inside);
  EXPECT_EQ(inside->began, 1);
}

}  // namespace
