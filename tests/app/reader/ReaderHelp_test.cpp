// The help overlay: shown by itself until it has been seen, switched by a
// swipe longer than 40 points, a single page for imported comics, and the
// landscape pictures.

#include <filesystem>

#include "ReaderScreenTest.h"
#include "common/ThemeManager.h"

namespace {

class ReaderHelpTest : public ReaderScreenTest {
 protected:
  void SetUp() override {
    ReaderScreenTest::SetUp();
    // Removed after the base set-up, so that nothing stored by then can keep the overlay from
    // opening by itself.
    NSUserDefaults::standardUserDefaults().removeObjectForKey(ShowHelpViewDefaultsKey);
  }
  static UIImage::Ptr themed(const char* name) { return ThemeManager::sharedInstance().imageNamed(name); }
  // Drags sideways from the middle of the overlay, to the left when dx is negative, and lets the
  // animation end so the checks see a settled state.
  void swipe(const HelpViewController::Ptr& help, double dx) {
    const CGPoint c = UIDriver::centerOf(help->view());
    UIDriver::pan(help->view(), c, {c.x + dx, c.y});
    UIDriver::finishAnimations();
  }
};

// Either stored value is enough to keep the overlay away: "yes" under one key, or a help type of 2
// under the other. A help type of 1 still opens it.
TEST_F(ReaderHelpTest, OpensByItselfUntilItHasBeenSeen) {
  struct Case {
    const char* name;
    const char* showHelpView;  // nullptr: absent
    int helpType;              // -1: absent
    bool opens;
  };
  const Case cases[] = {{"nothing stored", nullptr, -1, true},
                        {"an older help type", nullptr, 1, true},
                        {"help type seen", nullptr, 2, false},
                        {"help seen", "yes", -1, false}};
  auto& defaults = NSUserDefaults::standardUserDefaults();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both keys are cleared in every round, because closing the overlay in an earlier round has
    // stored both.
    defaults.removeObjectForKey(ShowHelpViewDefaultsKey);
    defaults.removeObjectForKey(HelpTypeDefaultsKey);
    if (c.showHelpView) defaults.setString(c.showHelpView, ShowHelpViewDefaultsKey);
    if (c.helpType >= 0) defaults.setInteger(c.helpType, HelpTypeDefaultsKey);
    auto reader = openOnline(props());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->helpViewController() != nullptr, c.opens);
    if (c.opens) {
      auto overlay = reader->helpViewController()->view();
      EXPECT_EQ(overlay->superview(), reader->view());
      // The page may arrive meanwhile and show the menus: the overlay stays above them.
      EXPECT_EQ(reader->view()->subviews().back(), overlay) << "over the page and the bars";
      // One tap closes the overlay and stores both values, whichever of them was missing before.
      UIDriver::tap(overlay);
      UIDriver::finishAnimations();
      EXPECT_EQ(reader->helpViewController(), nullptr);
      EXPECT_EQ(defaults.stringForKey(ShowHelpViewDefaultsKey), "yes");
      EXPECT_EQ(defaults.integerForKey(HelpTypeDefaultsKey), 2);
    }
    reader.reset();
    closeEverything();
    resetNavigation();
  }

  // Seen: later readers open without it, the help button still shows it.
  auto reader = openAndShow();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->helpViewController(), nullptr);
  UIDriver::tap(reader->myHelpBtn());
  ASSERT_NE(reader->helpViewController(), nullptr);
  EXPECT_EQ(reader->view()->subviews().back(), reader->helpViewController()->view());
  // Opening the help hides both bars, so it lies over the page alone.
  EXPECT_TRUE(reader->myTopView()->isHidden() && reader->myBtmView()->isHidden());
}

TEST_F(ReaderHelpTest, OnlyASwipeLongerThanFortyPointsSwitchesThePage) {
  auto reader = openOnline(props());
  ASSERT_TRUE(reader && reader->helpViewController());
  auto help = reader->helpViewController();
  // The overlay starts on its second page; the first is reached by a swipe to the left.
  EXPECT_TRUE(help->firstPage()->isHidden());
  EXPECT_FALSE(help->secondPage()->isHidden());
  EXPECT_EQ(help->indicator()->image(), themed("cartoon_help_tip2"));

  swipe(help, 40);
  EXPECT_TRUE(help->firstPage()->isHidden()) << "40 points is not enough";
  // A swipe to the left of 60 points shows the first page, and the same distance to the right goes
  // back to the second. The indicator's picture changes along with them.
  swipe(help, -60);
  EXPECT_FALSE(help->firstPage()->isHidden());
  EXPECT_TRUE(help->secondPage()->isHidden());
  EXPECT_EQ(help->indicator()->image(), themed("cartoon_help_tip1"));
  // The indicator must end up above the page just shown, or that page would cover it.
  EXPECT_EQ(help->view()->subviews().back(), help->indicator());
  swipe(help, 60);
  EXPECT_FALSE(help->secondPage()->isHidden());
  EXPECT_EQ(help->indicator()->image(), themed("cartoon_help_tip2"));

  UIDriver::tap(help->view());
  UIDriver::finishAnimations();
  EXPECT_EQ(reader->helpViewController(), nullptr) << "a tap on the second page closes it too";
  EXPECT_TRUE(reader->cartoonPlayView()->hideMenu()) << "closing the overlay leaves the menus hidden";
}

TEST_F(ReaderHelpTest, AnImportedComicShowsOnlyTheSecondPageAndCannotSwipe) {
  const auto image = home() / "import" / "0.png";
  writeFile(image, pagePng(320, 460));
  auto reader = CartoonViewController::create();
  ASSERT_TRUE(reader);
  reader->setBookId("local_x.zip");
  reader->showImportComic({image.string()}, 1);
  UIDriver::finishAnimations();
  auto help = reader->helpViewController();
  ASSERT_TRUE(help);
  // The first page and the indicator are hidden from the start, as there is no second picture to
  // switch to.
  EXPECT_TRUE(help->firstPage()->isHidden());
  EXPECT_TRUE(help->indicator()->isHidden());
  EXPECT_FALSE(help->secondPage()->isHidden());
  swipe(help, 100);
  EXPECT_TRUE(help->firstPage()->isHidden());
  EXPECT_FALSE(help->secondPage()->isHidden());
  UIDriver::tap(help->view());
  // The pointer is cleared by the tap itself, with no animation to wait for.
  EXPECT_EQ(reader->helpViewController(), nullptr);
}

TEST_F(ReaderHelpTest, LandscapeUsesTheWidePicturesAndMovesTheIndicator) {
  auto reader = openOnline(props());
  ASSERT_TRUE(reader && reader->helpViewController());
  auto help = reader->helpViewController();
  EXPECT_EQ(help->firstPage()->image(), themed("cartoon_help1"));
  // Portrait is 320 points wide, so the indicator ends at 270 + 22 = 292, 28 points from the right
  // edge.
  EXPECT_EQ(help->indicator()->frame(), CGRectMake(270, 40, 22, 9));
  // Device and interface landscape are mirrored in UIKit: the device turned left gives the
  // interface orientation called right. Setting the device's orientation is followed by the call
  // that makes the controllers take it up.
  UIDevice::currentDevice().setOrientation(UIDeviceOrientationLandscapeLeft);
  UIViewController::attemptRotationToDeviceOrientation();
  UIDriver::finishAnimations();
  // Asserted, because the checks below mean nothing if the screen has not turned.
  ASSERT_EQ(UIApplication::sharedApplication()->statusBarOrientation(), UIInterfaceOrientationLandscapeRight);
  EXPECT_EQ(help->firstPage()->image(), themed("cartoon_help1_heng"));
  EXPECT_EQ(help->secondPage()->image(), themed("cartoon_help2_heng"));
  // On the 480-point width the right end is 430 + 22 = 452, again 28 points from the edge, while y
  // goes from 40 to 65.
  EXPECT_EQ(help->indicator()->frame(), CGRectMake(430, 65, 22, 9));
}

}  // namespace
