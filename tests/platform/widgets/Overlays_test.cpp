/*
 * Checks the progress overlay, which is attached to a chosen view, and the busy overlay, which
 * replaces its predecessor on the main window and is counted among the progress overlays. Hiding
 * runs through a delay and then a fade, and the tests stop the clock on either side of these to
 * see when an overlay stops showing, leaves its view and reports to its delegate.
 */
#include "WidgetsTestSupport.h"
#include "widgets/BusyHUD.h"
#include "widgets/ProgressHUD.h"

namespace {
class OverlaysTest : public WidgetsTest {};

// Holds the reported overlays by shared pointer, so one can still be compared after it has left
// its view.
struct HUDDelegate : ProgressHUDDelegate {
  std::vector<std::shared_ptr<ProgressHUD>> hidden;
  void hudWasHidden(const std::shared_ptr<ProgressHUD>& hud) override { hidden.push_back(hud); }
};

TEST_F(OverlaysTest, ProgressOverlayFadesInAndHidesAfterADelayThenTellsItsDelegate) {
  auto view = UIView::create(CGRectMake(0, 0, 320, 460));
  window->addSubview(view);
  auto delegate = std::make_shared<HUDDelegate>();
  auto hud = ProgressHUD::showHUDAddedTo(view, true);
  hud->setDelegate(delegate);
  hud->setRemoveFromSuperViewOnHide(true);
  hud->setMode(ProgressHUDModeText);
  hud->setLabelText("这是最后一页啦~");
  EXPECT_EQ(ProgressHUD::HUDForView(view), hud);
  clock.advance(ProgressHUD::kFadeDuration);
  EXPECT_DOUBLE_EQ(hud->alpha(), 1);
  EXPECT_TRUE(hud->isShowing());

  hud->hide(true, 1.0);
  clock.advance(0.9);
  EXPECT_TRUE(hud->isShowing());
  // This reaches 1.1 plus a full fade, past the delay of 1.0 and the fade that follows it.
  clock.advance(0.2 + ProgressHUD::kFadeDuration);
  EXPECT_FALSE(hud->isShowing());
  EXPECT_EQ(hud->superview(), nullptr);
  ASSERT_EQ(delegate->hidden.size(), 1u);
  EXPECT_EQ(delegate->hidden[0], hud);
}

TEST_F(OverlaysTest, ShowingAgainCancelsAPendingHideAndHideAllCountsOverlays) {
  auto view = UIView::create(CGRectMake(0, 0, 320, 460));
  window->addSubview(view);
  auto first = ProgressHUD::showHUDAddedTo(view, false);
  first->setRemoveFromSuperViewOnHide(true);
  first->hide(true, 0.5);
  clock.advance(0.55);   // fading out
  // The delay of 0.5 ran out at 0.55, so this interrupts a fade already under way; the two seconds
  // that follow give its completion time to arrive.
  first->show(false);    // shown again before the fade ends
  clock.advance(2);
  EXPECT_EQ(first->superview(), view) << "a stale fade-out must not remove a shown overlay";
  EXPECT_TRUE(first->isShowing());

  ProgressHUD::showHUDAddedTo(view, false);
  EXPECT_EQ(ProgressHUD::allHUDsForView(view).size(), 2u);
  // The result counts both overlays, the one shown again and the new one. With none left, the
  // single hide below finds nothing and returns false.
  EXPECT_EQ(ProgressHUD::hideAllHUDsForView(view, false), 2);
  EXPECT_TRUE(ProgressHUD::allHUDsForView(view).empty());
  EXPECT_FALSE(ProgressHUD::hideHUDForView(view, true));
}

TEST_F(OverlaysTest, BusyOverlayIsOneAtATimeOnTheMainWindow) {
  auto first = BusyHUD::show(nullptr, "加载中...");
  auto second = BusyHUD::show();
  EXPECT_EQ(first->superview(), nullptr) << "the earlier overlay is removed";
  EXPECT_EQ(second->superview(), window);
  EXPECT_EQ(ProgressHUD::allHUDsForView(window).size(), 1u);
  EXPECT_TRUE(BusyHUD::isShown());
  BusyHUD::stop();
  clock.advance(1);
  EXPECT_FALSE(BusyHUD::isShown());

  auto check = UIView::create(CGRectMake(0, 0, 37, 37));
  auto timed = BusyHUD::showAutoHide("完成", check, 1.5);
  EXPECT_EQ(timed->customView(), check);
  EXPECT_EQ(check->superview(), timed);
  clock.advance(1.4);
  EXPECT_TRUE(BusyHUD::isShown());
  // The clock is now at 1.9, which leaves 0.4 after the deadline for the fade.
  clock.advance(0.5);
  EXPECT_FALSE(BusyHUD::isShown());
}
}  // namespace
