// Turning the device while the reader shows a page: the page, its image and
// the roast-comment controls are laid out for the turned window at once.

#include "RoastScreenTest.h"
#include "ui/UIOrientation.h"

namespace {

class ReaderTurningTest : public RoastScreenTest {
 protected:
  static void turn(UIDeviceOrientation side) {
    UIDevice::currentDevice().setOrientation(side);
    UIViewController::attemptRotationToDeviceOrientation();
    UIDriver::finishAnimations();
  }
  static bool inside(CGRect inner, CGRect outer) {
    constexpr double kSlack = 0.01;  // fitted frames carry rounding
    return inner.origin.x >= outer.origin.x - kSlack && inner.origin.y >= outer.origin.y - kSlack &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) + kSlack &&
           CGRectGetMaxY(inner) <= CGRectGetMaxY(outer) + kSlack;
  }
};

TEST_F(ReaderTurningTest, TheShownPageAndTheRoastMenuTakeTheTurnedWidthAtOnce) {
  auto reader = openWithControls();
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->tcSwitchOn()) << "the roast switch starts on";
  auto page = reader->cartoonPlayView();
  auto menu = reader->myTCMenuView();
  ASSERT_FALSE(menu->isHidden());

  for (auto side : {UIDeviceOrientationLandscapeLeft, UIDeviceOrientationPortrait, UIDeviceOrientationLandscapeRight}) {
    SCOPED_TRACE(static_cast<int>(side));
    turn(side);
    ASSERT_EQ(reader->cartoonPlayView(), page) << "still the same page, no next page drawn";
    const CGRect window = reader->view()->bounds();
    EXPECT_EQ(page->frame().size.width, window.size.width);
    EXPECT_EQ(page->frame().size.height, window.size.height);
    // The page image is fitted and centred in the turned window.
    const CGRect image = page->myImgView()->frame();
    EXPECT_NEAR(CGRectGetMidX(image), window.size.width / 2, 0.5);
    EXPECT_TRUE(inside(image, page->frame()));
    // The roast menu and its switch lie wholly over the page.
    EXPECT_TRUE(inside(menu->frame(), page->frame())) << menu->frame().origin.x << "," << menu->frame().origin.y;
    EXPECT_TRUE(inside(reader->myTCMenuControlBtn()->superview()->frame(), page->frame()));
  }
}

// A reader that first appears while the interface is already turned (the
// screen it was opened from was left in landscape) lays its page out for
// the wide window at once, not for portrait.
TEST_F(ReaderTurningTest, AReaderOpenedInLandscapeShowsItsPageForLandscape) {
  UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight);
  auto reader = openWithControls();
  ASSERT_TRUE(reader);
  UIDriver::finishAnimations();
  auto page = reader->cartoonPlayView();
  EXPECT_EQ(page->frame().size.width, 480);
  EXPECT_EQ(page->frame().size.height, 300);
  const CGRect image = page->myImgView()->frame();
  EXPECT_NEAR(CGRectGetMidX(image), 240, 0.5) << "the page centred in the wide window";
  EXPECT_TRUE(inside(image, page->frame()));
  EXPECT_TRUE(inside(reader->myTCMenuView()->frame(), page->frame()));
  turn(UIDeviceOrientationPortrait);
  EXPECT_EQ(page->frame().size.width, 320);
}

}  // namespace
