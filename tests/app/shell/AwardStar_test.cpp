// The rating overlay: pictures by type, the never-again counter, the
// keyboard dismissal and the panel switch on rotation.

#include <gtest/gtest.h>

#include "QuoralSDK/QKConfig.h"
#include "ShellTestSupport.h"
#include "ui/UIImageView.h"

namespace {

class AwardStarTest : public ShellTest {};

TEST_F(AwardStarTest, EveryButtonStoresNeverAgainAndCloses) {
  launch();
  for (int tag : {200, 210, 300, 310}) {
    QKConfig::setIntegerValue(1, BaseCounterKey);
    AwardStarViewController::displayVCWithType(0);
    auto overlay = AwardStarViewController::current();
    ASSERT_TRUE(overlay);
    auto button = std::dynamic_pointer_cast<UIButton>(overlay->view()->viewWithTag(tag));
    ASSERT_TRUE(button) << tag;
    overlay->buttonAction(*button);
    UIDriver::pressAlertButton(0);
    UIDriver::finishAnimations();
    EXPECT_EQ(QKConfig::readIntegerWithKey(BaseCounterKey), 2147483647) << tag;
    EXPECT_FALSE(AwardStarViewController::current()) << tag;
  }
}

TEST_F(AwardStarTest, TypeOneShowsTheUpdatePicturesAndRotationSwitchesPanels) {
  launch();
  AwardStarViewController::displayVCWithType(1);
  auto overlay = AwardStarViewController::current();
  ASSERT_TRUE(overlay);
  auto portraitImage = std::dynamic_pointer_cast<UIImageView>(overlay->view()->viewWithTag(401));
  ASSERT_TRUE(portraitImage && portraitImage->image());
  EXPECT_EQ(portraitImage->image(), UIImage::imageNamed("update_rating_alert_portrait_bg"));
  EXPECT_FALSE(overlay->view()->viewWithTag(100)->isHidden());
  UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight);
  EXPECT_TRUE(overlay->view()->viewWithTag(100)->isHidden());
  EXPECT_FALSE(overlay->view()->viewWithTag(101)->isHidden());
}

TEST_F(AwardStarTest, ShowingPostsTheResignNoticeFirst) {
  launch();
  int posted = 0;
  bool overlayOnWindowAtPost = true;
  auto token = NSNotificationCenter::defaultCenter().addObserver("ForceResignFirstResponderNotifyKey",
                                                                  [&](const NSNotification&) {
                                                                    ++posted;
                                                                    overlayOnWindowAtPost =
                                                                        AwardStarViewController::current() &&
                                                                        AwardStarViewController::current()->view()->window();
                                                                  });
  AwardStarViewController::displayVCWithType(0);
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(overlayOnWindowAtPost);
}

}  // namespace
