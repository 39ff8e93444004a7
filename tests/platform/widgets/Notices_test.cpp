/*
 * Drives the shared status bar and the pointing tip inside a 320 by 480 window, checking state,
 * geometry and removal while a virtual clock is moved by hand. The bar is one object used by
 * several tests, so the fixture resets it around each of them and the orientation test also resets
 * it between its cases. A tip is created per test and tells a counting delegate when the user was
 * the one who dismissed it. Timed notices are checked in two stages: first the state changes at
 * the deadline, then the view leaves the window once the fade is over.
 */
#include <cmath>

#include "WidgetsTestSupport.h"
#include "widgets/PopTipView.h"

namespace {
class NoticesTest : public WidgetsTest {};

TEST_F(NoticesTest, StatusBarNoticesGoAwayByThemselvesAfterTheirDuration) {
  struct Case {
    const char* name;
    std::function<void(BottomStatusBar&)> show;
    BottomStatusBarState state;
    double duration;
  };
  const std::vector<Case> cases = {
      {"success", [](BottomStatusBar& b) { b.showSuccess("已加入书架"); }, BottomStatusBarSuccess, 1.5},
      {"error", [](BottomStatusBar& b) { b.showError("网络连接失败", 2.0); }, BottomStatusBarError, 2.0},
      {"timed progress", [](BottomStatusBar& b) { b.showProgress("ScanFileBegin", 1.5); }, BottomStatusBarProgress, 1.5},
  };
  auto bar = BottomStatusBar::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.show(*bar);
    EXPECT_EQ(bar->state(), c.state);
    EXPECT_EQ(bar->superview(), window);
    EXPECT_EQ(bar->frame().origin.y, 480 - BottomStatusBar::kHeight) << "at the bottom of the window";
    // The two steps straddle the deadline: for a duration of 1.5 the clock stands at 1.45 with the
    // notice still up, then at 1.55 with the state hidden.
    clock.advance(c.duration - 0.05);
    EXPECT_EQ(bar->state(), c.state);
    clock.advance(0.1);
    EXPECT_EQ(bar->state(), BottomStatusBarHidden);
    clock.advance(BottomStatusBar::kFadeDuration + 0.05);
    EXPECT_EQ(bar->superview(), nullptr) << "removed once faded out";
  }
}

TEST_F(NoticesTest, AProgressNoticeStaysAndANewNoticeIsNotCutShortByAnOldTimer) {
  auto bar = BottomStatusBar::shared();
  // No duration is given here, so the notice has to outlast the thirty seconds below.
  bar->showProgress("正在发送吐槽...");
  clock.advance(30);
  EXPECT_EQ(bar->state(), BottomStatusBarProgress);

  bar->showError("发送失败", 1.5);  // t = 0
  clock.advance(1.0);
  bar->showSuccess("吐槽删除成功", 1.5);  // t = 1.0, due at 2.5
  clock.advance(0.8);                      // t = 1.8: the first timer would have fired at 1.5
  EXPECT_EQ(bar->state(), BottomStatusBarSuccess);
  EXPECT_EQ(bar->text(), "吐槽删除成功");
  // t = 2.6, just past 2.5: the second notice still ends at its own deadline.
  clock.advance(0.8);
  EXPECT_EQ(bar->state(), BottomStatusBarHidden);

  bar->showSuccess("x");
  bar->dismiss();
  bar->showError("y");  // shown again during the fade-out: the fade must not remove it
  // The default duration of an error must be longer than this half second, because the state is
  // still expected to be error.
  clock.advance(0.5);
  EXPECT_EQ(bar->superview(), window);
  EXPECT_EQ(bar->state(), BottomStatusBarError);
}

// Counts only what the tip reports as the user's doing, so a timed dismissal must leave it at 0
// and a tap must make it 1.
struct TipDelegate : PopTipViewDelegate {
  int dismissedByUser = 0;
  void popTipViewWasDismissedByUser(const std::shared_ptr<PopTipView>&) override { ++dismissedByUser; }
};

TEST_F(NoticesTest, PopTipPointsAtItsTargetAndGoesAwayAfterItsTime) {
  auto field = UIView::create(CGRectMake(20, 300, 200, 30));
  window->addSubview(field);
  auto tip = PopTipView::create("吐槽内容不能为空。");
  auto delegate = std::make_shared<TipDelegate>();
  tip->setDelegate(delegate);
  tip->presentPointingAtView(field, window, true);
  tip->autoDismissAnimated(true, 2.0);

  EXPECT_EQ(tip->superview(), window);
  // The field spans x 20 to 220 with its top at 300, so the arrow belongs at x = 20 + 200 / 2 =
  // 120, and the tip's lower edge meets the field at y = 300.
  EXPECT_EQ(tip->pointDirection(), PopTipPointDirectionDown) << "room above the field";
  EXPECT_DOUBLE_EQ(tip->arrowPoint().x, 120);
  EXPECT_DOUBLE_EQ(tip->arrowPoint().y, 300);
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(tip->frame()), 300);
  clock.advance(1.9);
  EXPECT_TRUE(tip->isPresented());
  clock.advance(0.2);
  EXPECT_FALSE(tip->isPresented());
  clock.advance(PopTipView::kFadeDuration + 0.05);
  EXPECT_EQ(tip->superview(), nullptr);
  // The one subview left is the field itself.
  EXPECT_EQ(window->subviews().size(), 1u) << "the tap catcher went too";
  EXPECT_EQ(delegate->dismissedByUser, 0) << "a timed dismissal is not the user's";
}

TEST_F(NoticesTest, PopTipNearTheTopPointsUpAndATapAnywhereDismissesIt) {
  // Only 5 points are free above this field, so the tip must go below it, at y = 5 + 30 = 35. The
  // field's centre is x = 280, so a tip wider than 80 has to be shifted left to stay within 320.
  auto field = UIView::create(CGRectMake(250, 5, 60, 30));
  auto other = UIView::create(CGRectMake(0, 400, 100, 50));
  window->addSubview(field);
  window->addSubview(other);
  auto tip = PopTipView::create("请输入关键词");
  auto delegate = std::make_shared<TipDelegate>();
  tip->setDelegate(delegate);
  tip->presentPointingAtView(field, window, false);
  EXPECT_EQ(tip->pointDirection(), PopTipPointDirectionUp);
  EXPECT_DOUBLE_EQ(tip->frame().origin.y, 35);
  EXPECT_LE(CGRectGetMaxX(tip->frame()), 320) << "kept inside the container";

  // No timed dismissal was requested, and the tapped view has nothing to do with the tip, so the
  // dismissal has to come from a tap being caught anywhere in the window.
  UIDriver::tap(other);
  clock.advance(1);
  EXPECT_FALSE(tip->isPresented());
  EXPECT_EQ(tip->superview(), nullptr);
  EXPECT_EQ(delegate->dismissedByUser, 1);
}
// The bar lies along the bottom (or the top, under the system bar) of the
// interface as the user sees it: in landscape that is a long edge of the
// portrait window, the bar as long as the interface is wide and turned with
// it, so that its text reads upright. A bar on screen follows a turn.
TEST_F(NoticesTest, TheStatusBarLiesAlongTheInterfacesEdgeInEveryOrientation) {
  struct Case {
    const char* name;
    UIInterfaceOrientation orientation;
    BottomStatusBarPosition position;
    CGRect onWindow;         // the strip it covers, in the window's portrait points
    CGPoint textStartOnWindow;  // where the left end of its text line lies
  };
  // The window keeps its portrait size in every case. At the top the bar leaves 20 points for the
  // system bar: turned right, the interface's top is the window's right edge, so the strip covers
  // x 280 to 300. The text starts at the strip's own top left corner, which is why that case gives
  // x = 300 and not 280.
  const std::vector<Case> cases = {
      {"portrait, bottom", UIInterfaceOrientationPortrait, BottomStatusBarAtBottom, {{0, 460}, {320, 20}}, {0, 460}},
      {"portrait, top", UIInterfaceOrientationPortrait, BottomStatusBarAtTop, {{0, 20}, {320, 20}}, {0, 20}},
      // Turned left, the interface's bottom is the window's right edge and
      // its left side the window's bottom.
      {"left, bottom", UIInterfaceOrientationLandscapeLeft, BottomStatusBarAtBottom, {{300, 0}, {20, 480}}, {300, 480}},
      {"left, top", UIInterfaceOrientationLandscapeLeft, BottomStatusBarAtTop, {{20, 0}, {20, 480}}, {20, 480}},
      {"right, bottom", UIInterfaceOrientationLandscapeRight, BottomStatusBarAtBottom, {{0, 0}, {20, 480}}, {20, 0}},
      {"right, top", UIInterfaceOrientationLandscapeRight, BottomStatusBarAtTop, {{280, 0}, {20, 480}}, {300, 0}},
  };
  auto bar = BottomStatusBar::shared();
  auto app = UIApplication::sharedApplication();
  auto near = [](CGPoint a, CGPoint b) { return std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01; };
  // Turning before showing and turning while shown must end in the same geometry.
  for (const bool turnWhileShown : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (turnWhileShown ? ", turned while shown" : ""));
      bar->setPosition(c.position);
      if (turnWhileShown) {
        bar->showProgress("完整阅读一个漫画章节，积分+5");
        app->setStatusBarOrientation(c.orientation);
      } else {
        app->setStatusBarOrientation(c.orientation);
        bar->showProgress("完整阅读一个漫画章节，积分+5");
      }
      UIDriver::finishAnimations();
      // The frame is in the window's coordinates, so in landscape it is 20 wide and 480 high,
      // while the label below is measured in the bar's own unturned coordinates and keeps its
      // height.
      const CGRect frame = bar->frame();
      EXPECT_NEAR(frame.origin.x, c.onWindow.origin.x, 0.01);
      EXPECT_NEAR(frame.origin.y, c.onWindow.origin.y, 0.01);
      EXPECT_NEAR(frame.size.width, c.onWindow.size.width, 0.01);
      EXPECT_NEAR(frame.size.height, c.onWindow.size.height, 0.01);
      const CGPoint start = bar->convertPointToView(CGPointMake(0, 0), window);
      EXPECT_TRUE(near(start, c.textStartOnWindow)) << start.x << "," << start.y;
      EXPECT_EQ(bar->label()->frame().size.height, BottomStatusBar::kHeight);
      EXPECT_GT(bar->label()->frame().size.width, 150) << "the text has the interface's width to run in";
      // Each case has to start with a hidden bar in portrait; otherwise the next pass would not
      // show a turn away from portrait.
      bar->resetForTesting();
      app->setStatusBarOrientation(UIInterfaceOrientationPortrait);
    }
  }
  // The shared bar outlives this test, and the first test expects to find it at the bottom.
  bar->setPosition(BottomStatusBarAtBottom);
}

}  // namespace
