// Headless screenshots of both picture viewers against the demo service's
// pictures, day and night: the still-picture viewer with a wide picture,
// and the GIF viewer loading without a preview and playing. The PNGs go to
// $KL_SCREENS_DIR when set (to look at them), else into the test's home.

#include "../../ScreenshotSupport.h"
#include "DravoPictureSupport.h"
#include "community/microblog/DravoPlayerViewController.h"
#include "community/microblog/GIFPlayViewController.h"
#include "shell/UIBGNavigationController.h"

namespace {

class PictureViewerScreenshotsTest : public DravoPictureTest {
 protected:
  void TearDown() override {
    nav.reset();
    DravoPictureTest::TearDown();
  }
  void show(const UIViewController::Ptr& controller) {
    nav = UIBGNavigationController::initWithRootViewController(controller);
    window->setRootViewController(nav);
    UIDriver::finishAnimations();
  }
  UIBGNavigationController::Ptr nav;
};

TEST_F(PictureViewerScreenshotsTest, BothViewers) {
  const auto folder = screenshotFolder(home());
  auto reply = service().get(DemoRole::DravoOpenApi, "/pic/bmiddle/wide.jpg");
  ASSERT_TRUE(reply.ok());
  auto still = UIImage::imageWithData(Data(reply->body.begin(), reply->body.end()));
  ASSERT_NE(still, nullptr);
  show(DravoPlayerViewController::create(still));
  shootDayAndNight(folder, "dravo-player");

  setSwitch("big.gif", "paceMs=5");
  auto viewer = GIFPlayViewController::create(pictureUrl("big.gif"), nullptr);
  show(viewer);
  shootDayAndNight(folder, "gif-viewer-loading");
  ASSERT_TRUE(clock.runUntil([&] { return viewer->gifView() != nullptr; }, 20));
  UIDriver::finishAnimations();
  shootDayAndNight(folder, "gif-viewer-playing");
  EXPECT_TRUE(std::filesystem::exists(folder / "gif-viewer-playing-night.png"));
}

}  // namespace
