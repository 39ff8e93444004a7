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
  bar->showProgress("正在发送吐槽...");
  clock.advance(30);
  EXPECT_EQ(bar->state(), BottomStatusBarProgress);

  bar->showError("发送失败", 1.5);  // t = 0
  clock.advance(1.0);
  bar->showSuccess("吐槽删除成功", 1.5);  // t = 1.0, due at 2.5
  clock.advance(0.8);                      // t = 1.8: the first timer would have fired at 1.5
  EXPECT_EQ(bar->state(), BottomStatusBarSuccess);
  EXPECT_EQ(bar->text(), "吐槽删除成功");
  clock.advance(0.8);
  EXPECT_EQ(bar->state(), BottomStatusBarHidden);

  bar->showSuccess("x");
  bar->dismiss();
  bar->showError("y");  // shown again during the fade-out: the fade must not remove it
  clock.advance(0.5);
  EXPECT_EQ(bar->superview(), window);
  EXPECT_EQ(bar->state(), BottomStatusBarError);
}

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
  EXPECT_EQ(window->subviews().size(), 1u) << "the tap catcher went too";
  EXPECT_EQ(delegate->dismissedByUser, 0) << "a timed dismissal is not the user's";
}

TEST_F(NoticesTest, PopTipNearTheTopPointsUpAndATapAnywhereDismissesIt) {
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

  UIDriver::tap(other);
  clock.advance(1);
  EXPECT_FALSE(tip->isPresented());
  EXPECT_EQ(tip->superview(), nullptr);
  EXPECT_EQ(delegate->dismissedByUser, 1);
}
}  // namespace
