// The still-picture viewer (zoom by double tap and pinch, saving) and the
// GIF viewer (loading states, fitting, failures, saving the downloaded
// bytes), each in its own navigation controller as the window's root.

#include <cmath>
#include <filesystem>

#include "DravoPictureSupport.h"
#include "common/NetworkFailedNotice.h"
#include "community/microblog/DravoPlayerViewController.h"
#include "community/microblog/GIFPlayViewController.h"
#include "graphics/UIImage.h"
#include "services/PhotoAlbum.h"
#include "shell/UIBGNavigationController.h"

namespace fs = std::filesystem;

namespace {

// Drives the two viewers with simulated touches and a test clock, then reads back geometry, alerts
// and saved files. openStill hands over a picture that is already decoded, while openGIF hands
// over an address, so a switch that shapes the service's answer has to be set before the viewer
// opens. Both go through show, which makes a fresh navigation controller the window's root, so a
// second call in one test replaces the viewer before it. After a touch, settle runs the zoom to
// its end; a download is waited for with clock.runUntil.
class PictureViewersTest : public DravoPictureTest {
 protected:
  void TearDown() override {
    // Drops this fixture's hold on the navigation controller first, so that the controller is not
    // kept alive from here while the base class takes its own part down.
    nav.reset();
    DravoPictureTest::TearDown();
  }
  void show(const UIViewController::Ptr& controller) {
    nav = UIBGNavigationController::initWithRootViewController(controller);
    window->setRootViewController(nav);
    UIDriver::finishAnimations();
  }
  DravoPlayerViewController::Ptr openStill(const std::string& name) {
    auto image = UIImage::imageWithData(pictureBytes(name));
    // An ASSERT can't stand in a function that returns a value, so a failed decode is only
    // recorded here and the null picture still goes on to create.
    EXPECT_NE(image, nullptr);
    auto player = DravoPlayerViewController::create(image);
    show(player);
    return player;
  }
  GIFPlayViewController::Ptr openGIF(const std::string& name, UIImage::Ptr preview = nullptr) {
    auto viewer = GIFPlayViewController::create(pictureUrl(name), std::move(preview));
    show(viewer);
    return viewer;
  }
  // Ends zoom animations (run-loop timers) and view animations.
  void settle() {
    // The clock runs first, so that view animations begun by a timer within this second are
    // finished by the next line as well.
    clock.advance(1.0);
    UIDriver::finishAnimations();
  }
  // Where a point of the picture is on the zoom view's screen area.
  static CGPoint onScreen(const MRZoomScrollView::Ptr& zoom, CGPoint inPicture) {
    // Coordinates inside a scroll view count from the start of its content, so the offset has to
    // come off to get the place on screen. At scale 2 the picture's x of 120 lies at 240 in the
    // content; with an offset of 80 it shows at 160.
    const CGPoint inBounds = zoom->imageView()->convertPointToView(inPicture, zoom);
    return {inBounds.x - zoom->contentOffset().x, inBounds.y - zoom->contentOffset().y};
  }
  static std::vector<fs::path> savedPhotos() {
    std::vector<fs::path> files;
    // Iterating over a folder that doesn't exist throws, so an album not yet created counts as
    // holding no photos. The order of the entries is unspecified; callers use the count or the
    // single entry.
    if (fs::exists(PhotoAlbum::albumPath()))
      for (const auto& entry : fs::directory_iterator(PhotoAlbum::albumPath())) files.push_back(entry.path());
    return files;
  }

  UIBGNavigationController::Ptr nav;
};

TEST_F(PictureViewersTest, AShortPictureFillsTheWidthCentredAndDoubleTapsZoomAboutTheTapAndBack) {
  auto player = openStill("short.jpg");  // 640 x 160
  auto zoom = player->zoomView();
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->tag(), DravoPlayerViewController::kZoomViewTag);
  EXPECT_EQ(zoom->frame(), CGRectMake(0, 0, 320, 480 - 60));
  EXPECT_DOUBLE_EQ(zoom->minimumZoomScale(), 1);
  EXPECT_DOUBLE_EQ(zoom->maximumZoomScale(), 2);
  // The width decides the scale: 320 / 640 halves the picture to 320 x 80, and the 340 points of
  // height left over are split into 170 above and below.
  EXPECT_EQ(zoom->imageView()->frame(), CGRectMake(0, (420 - 80) / 2.0, 320, 80));

  // The tap is off the middle on purpose. Zooming about it brings x = 120 to 160 on screen,
  // whereas zooming about the picture's centre would leave it at 240 - 160 = 80.
  UIDriver::doubleTap(zoom->imageView(), CGPointMake(120, 40));
  settle();
  EXPECT_DOUBLE_EQ(zoom->zoomScale(), 2);
  const CGPoint tapped = onScreen(zoom, {120, 40});
  EXPECT_NEAR(tapped.x, 160, 0.5) << "the tapped point comes to the middle";
  EXPECT_NEAR(zoom->imageView()->center().y, 210, 0.5) << "still shorter than the view: centred";
  EXPECT_NEAR(zoom->imageView()->frame().size.height, 160, 0.5);

  // A second double tap at another point must still end at scale 1 with the picture in the middle,
  // so the way back doesn't depend on where the tap falls.
  UIDriver::doubleTap(zoom->imageView(), CGPointMake(60, 20));
  settle();
  EXPECT_DOUBLE_EQ(zoom->zoomScale(), 1);
  EXPECT_NEAR(zoom->imageView()->center().x, 160, 0.5);
  EXPECT_NEAR(zoom->imageView()->center().y, 210, 0.5);
}

TEST_F(PictureViewersTest, APinchEndsRecentred) {
  auto player = openStill("short.jpg");
  auto zoom = player->zoomView();
  ASSERT_NE(zoom, nullptr);
  UIDriver::pinch(zoom, CGPointMake(200, 210), 80, 120);
  settle();
  // The bounds are loose: the pinch must have had a clear effect and must not end above the
  // maximum of 2, but the exact scale is left open.
  EXPECT_GT(zoom->zoomScale(), 1.2);
  EXPECT_LE(zoom->zoomScale(), 2);
  const CGSize content = zoom->contentSize();
  EXPECT_NEAR(zoom->imageView()->center().y, 210, 0.5);
  // Once zoomed, the content is wider than the view, so the horizontal middle is that of the
  // content: at scale 1.5 it would be 480 wide with its centre at 240. The height stays below 420
  // even at scale 2, hence the fixed 210 above.
  EXPECT_NEAR(zoom->imageView()->center().x, content.width / 2, 0.5);
}

TEST_F(PictureViewersTest, SavingAStillPictureReportsAccessDeniedOrSuccess) {
  struct Case {
    bool denied;
    std::string title, message, button;
    std::size_t saved;
  };
  // The order matters, because the album is not emptied between passes: the denied case expects no
  // files and so has to run before the one that saves.
  const std::vector<Case> cases = {
      {true, "保存图片被阻止了", "请到系统\"系统>隐私>照片\"中开启\"KoluLumeta\"的访问权限", "好", 0},
      {false, "保存成功", "图片已保存到系统相册", "确定", 1},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.title);
    overrideSetting("KLPhotoAlbumAccessDenied", item.denied ? "1" : "0");
    auto player = openStill("wide.jpg");
    ASSERT_NE(player->saveButton(), nullptr);
    UIDriver::tap(player->saveButton());
    clock.drain();
    UIDriver::finishAnimations();
    auto alert = UIAlertView::topVisibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), item.title);
    EXPECT_EQ(alert->message(), item.message);
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), item.button);
    EXPECT_EQ(savedPhotos().size(), item.saved);
    // Pressing the button takes the alert away, so the next pass can't mistake it for its own.
    EXPECT_TRUE(UIDriver::pressAlertButton(0));
  }
}

TEST_F(PictureViewersTest, TheGIFViewerSavesTheDownloadedBytesOnceDecoded) {
  // Someone has to be logged in for the header check below to mean anything; without an account,
  // missing account headers would prove nothing.
  LoginState::setProvider(std::make_shared<FixedLoginState>("1001", "secret-token"));
  auto viewer = openGIF("anim.gif");
  ASSERT_NE(viewer->saveButton(), nullptr);
  EXPECT_FALSE(viewer->saveButton()->isEnabled());
  ASSERT_TRUE(clock.runUntil([&] { return viewer->gifView() != nullptr; }));
  EXPECT_TRUE(viewer->saveButton()->isEnabled());
  UIDriver::finishAnimations();
  EXPECT_DOUBLE_EQ(viewer->gifView()->alpha(), 1);
  EXPECT_TRUE(viewer->gifView()->isPlaying());
  EXPECT_TRUE(viewer->bgImageView()->isHidden());
  EXPECT_TRUE(viewer->loadingText()->isHidden());
  const Json log = pictureLog();
  ASSERT_EQ(log.size(), 1u);
  for (const char* name : {"client-uid", "client-token", "Cookie"}) EXPECT_FALSE(hasHeader(log[0], name)) << name;

  UIDriver::tap(viewer->saveButton());
  clock.drain();
  UIDriver::finishAnimations();
  auto alert = UIAlertView::topVisibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "保存成功");
  const auto saved = savedPhotos();
  ASSERT_EQ(saved.size(), 1u);
  // Comparing with the served bytes rules out saving a picture encoded again from the decoded
  // frames, which could look the same and still differ.
  EXPECT_EQ(readFile(saved[0]), pictureBytes("anim.gif")) << "byte for byte the download";
}

TEST_F(PictureViewersTest, WithoutAPreviewTheGIFViewerPlaysTheLoadingAnimationWithTheCaptionCentred) {
  // Slows the answer down, so that the frames are measured while the viewer is still loading.
  setSwitch("big.gif", "paceMs=200");
  auto viewer = openGIF("big.gif");
  auto loading = viewer->bgImageView();
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->animationImages().size(), 15u);
  EXPECT_NEAR(loading->animationDuration(), 15 * 0.07, 1e-9);
  EXPECT_TRUE(loading->isAnimating());
  EXPECT_TRUE(viewer->loadingView()->isHidden());
  const CGRect view = viewer->view()->bounds();
  const CGRect caption = viewer->loadingText()->frame();
  EXPECT_DOUBLE_EQ(CGRectGetMidX(caption), CGRectGetMidX(view));
  EXPECT_DOUBLE_EQ(CGRectGetMidX(loading->frame()), CGRectGetMidX(view));
  // The gap between animation and caption is one caption height, which is why the next check
  // counts the caption twice. With a view 480 high, an animation of 100 and a caption of 20, the
  // block is 140 high, so the animation starts at (480 - 140) / 2 - 20 = 150 and the caption at
  // 270.
  EXPECT_DOUBLE_EQ(caption.origin.y, CGRectGetMaxY(loading->frame()) + caption.size.height);
  EXPECT_DOUBLE_EQ(loading->frame().origin.y,
                   (view.size.height - (loading->frame().size.height + 2 * caption.size.height)) / 2 - 20);
}

TEST_F(PictureViewersTest, AGIFViewerWithAPreviewFitsItAndSpins) {
  auto preview = UIImage::imageWithData(pictureBytes("wide.jpg"));  // 640 x 480
  setSwitch("anim.gif", "paceMs=200");
  auto viewer = openGIF("anim.gif", preview);
  const CGSize view = viewer->view()->bounds().size;
  EXPECT_FALSE(viewer->loadingView()->isHidden());
  EXPECT_TRUE(viewer->loadingView()->isAnimating());
  // The very same image object is shown, not a scaled copy; only the frame is fitted. In a view of
  // 320 x 480 the area would be 240 x 352, and 640 x 480 would shrink by 0.375 to 240 x 180.
  EXPECT_EQ(viewer->bgImageView()->image(), preview);
  EXPECT_EQ(viewer->bgImageView()->frame().size,
            GIFPlayViewController::fitSize({640, 480}, {view.width - 80, view.height - 128}));
}

TEST_F(PictureViewersTest, TheGIFViewerFitsPicturesLargerThanItsAreaAndKeepsSmallerOnes) {
  struct Case {
    CGSize picture, area, fitted;
  };
  // When both sides are too large the smaller ratio wins: for 480 x 640 these are 320 / 480 =
  // 0.667 and 328 / 640 = 0.5125, which gives 246 x 328. The row without a width checks that a
  // zero side comes back unchanged instead of ending in a division by zero.
  const std::vector<Case> cases = {
      {{100, 50}, {320, 328}, {100, 50}},              // smaller: its own size
      {{320, 328}, {320, 328}, {320, 328}},            // exactly the area
      {{640, 320}, {320, 328}, {320, 160}},            // too wide: to the width
      {{200, 800}, {320, 328}, {82, 328}},             // too tall: to the height
      {{480, 640}, {320, 328}, {246, 328}},            // both, taller in proportion
      {{0, 50}, {320, 328}, {0, 50}},                  // no width: nothing to scale
  };
  for (const auto& item : cases) {
    const CGSize fitted = GIFPlayViewController::fitSize(item.picture, item.area);
    EXPECT_NEAR(fitted.width, item.fitted.width, 1e-9) << item.picture.width << "x" << item.picture.height;
    EXPECT_NEAR(fitted.height, item.fitted.height, 1e-9) << item.picture.width << "x" << item.picture.height;
  }
  for (const char* name : {"big.gif", "anim.gif"}) {
    SCOPED_TRACE(name);
    auto viewer = openGIF(name);
    ASSERT_TRUE(clock.runUntil([&] { return viewer->gifView() != nullptr; }));
    const CGRect bounds = viewer->view()->bounds();
    const CGSize own = viewer->gifView()->imageSize();
    const CGRect frame = viewer->gifView()->frame();
    // The area leaves out 88 points of height, but the frame is centred in the whole view, so at
    // least 44 points stay free above and below.
    EXPECT_EQ(frame.size, GIFPlayViewController::fitSize(own, {bounds.size.width, bounds.size.height - 88}));
    EXPECT_DOUBLE_EQ(CGRectGetMidX(frame), CGRectGetMidX(bounds));
    EXPECT_DOUBLE_EQ(CGRectGetMidY(frame), CGRectGetMidY(bounds));
    // The comparison with fitSize would hold for a scaled picture too; this pins down that the
    // small one keeps its own size.
    if (std::string(name) == "anim.gif") {
      EXPECT_EQ(frame.size, own);
    }
  }
}

TEST_F(PictureViewersTest, AFailedGIFDownloadShowsTheErrorPictureAndOnlyANetworkFailureTheNotice) {
  struct Case {
    std::string name;
    std::string query;
    bool notice;
  };
  // Junk arrives as a complete answer and fails only when decoded, so it gives the error picture
  // without the notice. A bad status and a broken connection count as network failures.
  const std::vector<Case> cases = {
      {"404", "status=404", true},
      {"no image", "junk=1", false},
      {"broken off", "cutAfter=300&times=5", true},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    // The notice is shared by all passes: left showing after the 404 case, it would make the "no
    // image" case fail.
    NetworkFailedNotice::shared().resetForTesting();
    ASSERT_TRUE(service().get(DemoRole::DravoOpenApi, "/test/pictures/clear").ok());
    setSwitch("anim.gif", item.query);
    auto viewer = openGIF("anim.gif");
    // Without a preview the loading animation uses animationImages and leaves image null, so an
    // image here means that the download has failed.
    ASSERT_TRUE(clock.runUntil([&] { return viewer->bgImageView()->image() != nullptr; }));
    // The notice appears only after a delay. Checked earlier, its absence in the "no image" case
    // would prove nothing.
    clock.advance(NetworkFailedNotice::kShowDelay + 0.01);
    EXPECT_EQ(viewer->gifView(), nullptr);
    EXPECT_FALSE(viewer->saveButton()->isEnabled());
    EXPECT_TRUE(viewer->imageData().empty());
    EXPECT_FALSE(viewer->bgImageView()->isAnimating());
    EXPECT_EQ(viewer->bgImageView()->image()->size(), ThemeManager::sharedInstance().imageNamed("data_loading_error")->size());
    EXPECT_DOUBLE_EQ(CGRectGetMidX(viewer->bgImageView()->frame()), CGRectGetMidX(viewer->view()->bounds()));
    EXPECT_TRUE(viewer->loadingText()->isHidden());
    EXPECT_TRUE(viewer->loadingView()->isHidden());
    EXPECT_EQ(NetworkFailedNotice::shared().isShowing(), item.notice);
  }
}

TEST_F(PictureViewersTest, ClosingTheGIFViewerStopsThePicture) {
  auto viewer = openGIF("anim.gif");
  ASSERT_TRUE(clock.runUntil([&] { return viewer->gifView() != nullptr; }));
  UIDriver::finishAnimations();
  // Without this check, a picture that never played would pass the last line as well.
  ASSERT_TRUE(viewer->gifView()->isPlaying());
  viewer->closeButtonAction();
  // The test still holds the viewer, so the picture has to be stopped by the close action itself
  // and not by the viewer's destruction.
  EXPECT_FALSE(viewer->gifView()->isPlaying());
}

}  // namespace
