/*
 * Follows the network failure notice through its life on a clock moved by hand: a report, a wait
 * of half a second, the slide in, the rest and the slide out. Reports go in through Utils, and the
 * results are read from the one shared notice and its view in the test's window. Notice and
 * application are shared by all tests, so both are reset before and after each one.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "common/NetworkFailedNotice.h"
#include "common/Utils.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "ui/UIWindow.h"

namespace {

class NetworkFailedNoticeTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    NetworkFailedNotice::shared().resetForTesting();
    UIApplication::sharedApplication()->resetForTesting();
    window_ = UIWindow::create({0, 0, 320, 480});
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    NetworkFailedNotice::shared().resetForTesting();
    UIApplication::sharedApplication()->resetForTesting();
    window_.reset();
    KLTest::TearDown();
  }
  bool onScreen() const {
    // The view may be null, so it is tested before its parent is looked at.
    auto view = NetworkFailedNotice::shared().view();
    return view && view->superview() == window_;
  }
  static NetworkFailedNotice& notice() { return NetworkFailedNotice::shared(); }

  UIWindow::Ptr window_;
};

// Times from the report: in at 0.5, at rest from 0.8, out from 2.3, gone at 2.6. The clock stops
// just before or after these points.
TEST_F(NetworkFailedNoticeTest, ShowsAfterHalfASecondRestsAndLeaves) {
  Utils::notifyNetworkConnectFailed();
  clock.advance(0.49);
  EXPECT_FALSE(notice().isShowing());
  EXPECT_FALSE(onScreen());

  clock.advance(0.02);  // 0.51
  ASSERT_TRUE(notice().isShowing());
  ASSERT_TRUE(onScreen());
  auto view = notice().view();
  EXPECT_EQ(view->tag(), 9301);  // from the layout file
  CGRect frame = view->frame();
  EXPECT_NEAR(frame.origin.x, 320 - frame.size.width, 1e-6);
  // The middle of the notice sits 0.382 of the way down, at 183.36 of 480, with its right side
  // against the window's edge.
  EXPECT_NEAR(frame.origin.y, 0.382 * 480 - 0.5 * frame.size.height, 1e-6);

  clock.advance(0.3 + 1.5 - 0.02);  // 2.29: slide-in over, still resting
  EXPECT_FALSE(notice().isHiding());
  clock.advance(0.03);  // 2.32: sliding out
  EXPECT_TRUE(notice().isHiding());
  EXPECT_TRUE(onScreen());
  clock.advance(0.3);  // 2.62: gone
  EXPECT_FALSE(onScreen());
  EXPECT_FALSE(notice().isShowing());
  EXPECT_FALSE(notice().isHiding());
}

TEST_F(NetworkFailedNoticeTest, ACallWhileShowingDoesNothing) {
  Utils::notifyNetworkConnectFailed();
  clock.advance(1.0);
  ASSERT_TRUE(notice().isShowing());
  Utils::notifyNetworkConnectFailed();
  // Now at 2.7. A second call that prolonged the rest would still have the notice up.
  clock.advance(1.7);  // the first cycle ends at 2.6
  EXPECT_FALSE(notice().isShowing());
  clock.advance(1.0);
  EXPECT_FALSE(onScreen());
}

TEST_F(NetworkFailedNoticeTest, TwoCallsApartScheduleTwoShowingsThatShowOnce) {
  Utils::notifyNetworkConnectFailed();
  clock.advance(0.1);
  Utils::notifyNetworkConnectFailed();
  // The second showing is due at 0.6, so this stop lies between the two.
  clock.advance(0.45);  // 0.55: the first showing is up
  ASSERT_TRUE(notice().isShowing());
  CGRect resting = notice().view()->frame();
  clock.advance(0.1);  // 0.65: the second found it on screen and left it alone
  EXPECT_EQ(notice().view()->frame(), resting);
  EXPECT_EQ(window_->subviews().size(), 1u);
  clock.advance(2.0);  // 2.65: one cycle, then nothing
  EXPECT_FALSE(notice().isShowing());
  EXPECT_FALSE(onScreen());
}

TEST_F(NetworkFailedNoticeTest, LandscapeGeometryAndRotation) {
  UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight);
  Utils::notifyNetworkConnectFailed();
  clock.advance(0.6);
  ASSERT_TRUE(notice().isShowing());
  auto view = notice().view();
  double w = view->bounds().size.width, h = view->bounds().size.height;
  CGAffineTransform t = view->transform();
  EXPECT_NEAR(t.b, 1.0, 1e-9);  // +90 degrees
  // The window keeps its portrait axes of 320 by 480 and the view is turned, so its height runs
  // along x. The reader's top is at x = 320, and 0.382 down from there is 0.618 * 320 = 197.76.
  EXPECT_NEAR(view->frame().origin.x, 0.618 * 320 - 0.5 * h, 1e-6);
  EXPECT_NEAR(view->frame().origin.y, 480 - w, 1e-6);

  // Turned while resting: moved at once to the place of the new orientation.
  UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft);
  // The interface turns against the device, so device right goes with interface left.
  UIDevice::currentDevice().setOrientation(UIDeviceOrientationLandscapeRight);
  EXPECT_NEAR(view->transform().b, -1.0, 1e-9);
  EXPECT_NEAR(view->frame().origin.x, 0.382 * 320 - 0.5 * h, 1e-6);
  EXPECT_NEAR(view->frame().origin.y, 0, 1e-6);
  // The device is shared too and this fixture does not reset it, so the test puts it back itself.
  UIDevice::currentDevice().setOrientation(UIDeviceOrientationPortrait);
}

}  // namespace
