// The rating overlay: pictures by type, the never-again counter, the
// keyboard dismissal and the panel switch on rotation.

#include <algorithm>

#include <gtest/gtest.h>

#include "QuoralSDK/QKConfig.h"
#include "ShellTestSupport.h"
#include "foundation/NSBundle.h"
#include "ui/UIAlertView.h"
#include "ui/UIImageView.h"
#include "ui/UITextField.h"

namespace {

// The tests put the overlay up with displayVCWithType, or let the timer do it, then reach it
// through current() and find its parts by tag. Tag 100 is the portrait panel and 101 the landscape
// one, 401 is the portrait picture, and the buttons are 200 and 210 in portrait, 300 and 310 in
// landscape.
class AwardStarTest : public ShellTest {};

TEST_F(AwardStarTest, EveryButtonStoresNeverAgainAndCloses) {
  launch();
  for (int tag : {200, 210, 300, 310}) {
    // The 300 buttons stand on the landscape panel.
    UIApplication::sharedApplication()->setStatusBarOrientation(tag < 300 ? UIInterfaceOrientationPortrait
                                                                          : UIInterfaceOrientationLandscapeRight);
    // The button tried before left the counter at its final value. Without this reset, the check
    // at the end would pass even if the next button stored nothing.
    QKConfig::setIntegerValue(1, BaseCounterKey);
    AwardStarViewController::displayVCWithType(0);
    UIDriver::finishAnimations();
    auto overlay = AwardStarViewController::current();
    ASSERT_TRUE(overlay);
    auto button = std::dynamic_pointer_cast<UIButton>(overlay->view()->viewWithTag(tag));
    ASSERT_TRUE(button) << tag;
    UIDriver::tap(button);
    // The store page has no opener here: 200 and 300 say so in an alert.
    const bool opensStore = tag == 200 || tag == 300;
    auto alert = UIAlertView::topVisibleAlert();
    EXPECT_EQ(alert != nullptr, opensStore) << tag;
    if (alert) {
      EXPECT_EQ(alert->message(), NSLocalizedString("RateMeError")) << tag;
      UIDriver::pressAlertButton(0);
    }
    UIDriver::finishAnimations();
    // The largest 32-bit signed number marks "never again". It is stored even when the store page
    // could not be opened.
    EXPECT_EQ(QKConfig::readIntegerWithKey(BaseCounterKey), 2147483647) << tag;
    EXPECT_FALSE(AwardStarViewController::current()) << tag;
  }
}

TEST_F(AwardStarTest, AFirstStartShowsTheFirstTimeOverlayOnTheMainWindowAfter600Seconds) {
  launch();
  // 599 seconds and then one more pin the delay to its exact second.
  UIDriver::wait(599);
  EXPECT_FALSE(AwardStarViewController::current());
  UIDriver::wait(1);
  UIDriver::finishAnimations();
  auto overlay = AwardStarViewController::current();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->view()->window(), delegate->window());
  // Over the root screen (a notice of a request the 600 s outlived may lie
  // above it).
  const auto& layers = overlay->view()->superview()->subviews();
  // Later subviews lie above earlier ones, so a higher index means nearer the viewer.
  const auto at = [&](const UIView::Ptr& view) { return std::find(layers.begin(), layers.end(), view) - layers.begin(); };
  EXPECT_GT(at(overlay->view()), at(delegate->window()->rootViewController()->view()));
  auto portraitImage = std::dynamic_pointer_cast<UIImageView>(overlay->view()->viewWithTag(401));
  ASSERT_TRUE(portraitImage);
  EXPECT_EQ(portraitImage->image(), UIImage::imageNamed("rating_alert_portrait_bg"));
  EXPECT_FALSE(overlay->view()->viewWithTag(100)->isHidden());
  EXPECT_TRUE(overlay->view()->viewWithTag(101)->isHidden());
}

TEST_F(AwardStarTest, TypeOneShowsTheUpdatePicturesAndRotationSwitchesPanels) {
  launch();
  // The pictures and panels are checked without finishing animations, so they have to be set by
  // the time this call returns.
  AwardStarViewController::displayVCWithType(1);
  auto overlay = AwardStarViewController::current();
  ASSERT_TRUE(overlay);
  auto portraitImage = std::dynamic_pointer_cast<UIImageView>(overlay->view()->viewWithTag(401));
  ASSERT_TRUE(portraitImage && portraitImage->image());
  EXPECT_EQ(portraitImage->image(), UIImage::imageNamed("update_rating_alert_portrait_bg"));
  EXPECT_FALSE(overlay->view()->viewWithTag(100)->isHidden());
  // The same overlay switches its panels on the rotation; it is not shown anew.
  UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight);
  EXPECT_TRUE(overlay->view()->viewWithTag(100)->isHidden());
  EXPECT_FALSE(overlay->view()->viewWithTag(101)->isHidden());
}

TEST_F(AwardStarTest, ShowingEndsTextEditingAndPostsTheResignNoticeFirst) {
  launch();
  auto field = UITextField::create(CGRectMake(10, 30, 200, 30));
  delegate->window()->addSubview(field);
  UIDriver::tap(field);
  ASSERT_TRUE(field->isFirstResponder());
  int posted = 0;
  // Starts as true so that the check below fails if the notice is not posted at all.
  bool overlayOnWindowAtPost = true;
  auto token = NSNotificationCenter::defaultCenter().addObserver("ForceResignFirstResponderNotifyKey",
                                                                  [&](const NSNotification&) {
                                                                    ++posted;
                                                                    // Evaluated at the moment of posting: false when
                                                                    // there is no overlay yet, or when its view is not
                                                                    // on a window. This is what proves that the notice
                                                                    // comes first.
                                                                    overlayOnWindowAtPost =
                                                                        AwardStarViewController::current() &&
                                                                        AwardStarViewController::current()->view()->window();
                                                                  });
  AwardStarViewController::displayVCWithType(0);
  // The notice is posted inside the display call, as no clock runs before this check.
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(overlayOnWindowAtPost);
  EXPECT_FALSE(field->isFirstResponder());
}

}  // namespace
