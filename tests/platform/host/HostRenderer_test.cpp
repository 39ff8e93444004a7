// The screen renderer and the headless screenshots: what lands at which
// pixel of the PNG (scale 2), read back from the file.

#include <gtest/gtest.h>

#include <filesystem>

#include "HostTestSupport.h"
#include "graphics/UIImage.h"
#include "host/HeadlessDriver.h"
#include "host/HostRenderer.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace {

namespace fs = std::filesystem;

class HostRendererTest : public HostTest {
 protected:
  // Renders to a PNG in the test's home and reads it back.
  CGImageRef screenshot() {
    const std::string path = (home() / "shots" / "screen.png").string();
    auto status = HostRenderer::renderKeyWindowToPNG(path);
    EXPECT_TRUE(status.ok()) << (status.ok() ? "" : status.error().message);
    auto image = UIImage::imageWithContentsOfFile(path);
    EXPECT_NE(image, nullptr);
    EXPECT_FALSE(fs::exists(path + ".part"));
    return image ? image->CGImage() : nullptr;
  }
  // The pixel under a screen point.
  static RGBA8 at(const CGImageRef& image, double x, double y) {
    return image->pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
  }
  static UIView::Ptr box(CGRect frame, UIColor::Ptr color) {
    auto view = UIView::create(frame);
    view->setBackgroundColor(std::move(color));
    return view;
  }
};

constexpr RGBA8 kWhite{255, 255, 255, 255};
constexpr RGBA8 kRed{255, 0, 0, 255};
constexpr RGBA8 kGreen{0, 255, 0, 255};
constexpr RGBA8 kBlue{0, 0, 255, 255};
constexpr RGBA8 kBlack{0, 0, 0, 255};

TEST_F(HostRendererTest, ColouredViewsClipsRotationAndAlphaLandAtTheirPixels) {
  auto window = showWindow();
  window->addSubview(box(CGRectMake(20, 40, 100, 100), UIColor::redColor()));

  // Rotated a quarter turn about its centre (170, 90): 100 x 20 becomes 20 x 100.
  auto bar = box(CGRectMake(120, 80, 100, 20), UIColor::blueColor());
  bar->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
  window->addSubview(bar);

  // A 50 x 50 clipping box whose green child reaches 100 x 100.
  auto clip = box(CGRectMake(20, 200, 50, 50), nullptr);
  clip->setClipsToBounds(true);
  clip->addSubview(box(CGRectMake(0, 0, 100, 100), UIColor::greenColor()));
  window->addSubview(clip);

  // Black at alpha 0.5 over white: middle grey.
  auto faded = box(CGRectMake(200, 200, 60, 60), UIColor::blackColor());
  faded->setAlpha(0.5);
  window->addSubview(faded);

  // A hidden view draws nothing.
  auto hidden = box(CGRectMake(200, 300, 60, 60), UIColor::redColor());
  hidden->setHidden(true);
  window->addSubview(hidden);

  auto image = screenshot();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width(), 640);
  EXPECT_EQ(image->height(), 960);

  EXPECT_EQ(at(image, 70, 90), kRed);
  EXPECT_EQ(at(image, 121, 90), kWhite);                 // just right of the red box
  EXPECT_EQ(at(image, 170, 50), kBlue);                  // the rotated bar, 40 above its centre
  EXPECT_EQ(at(image, 170, 130), kBlue);
  EXPECT_EQ(at(image, 125, 90), kWhite);                 // where the unrotated bar would be
  EXPECT_EQ(at(image, 45, 225), kGreen);
  EXPECT_EQ(at(image, 90, 225), kWhite);                 // clipped off
  EXPECT_EQ(at(image, 45, 275), kWhite);
  const RGBA8 grey = at(image, 230, 230);
  EXPECT_NEAR(grey.r, 128, 2);
  EXPECT_EQ(grey.r, grey.g);
  EXPECT_EQ(grey.a, 255);
  EXPECT_EQ(at(image, 230, 330), kWhite);
  // The status bar covers the top 20 points.
  EXPECT_LT(at(image, 5, 10).r, 40);
  EXPECT_EQ(at(image, 5, 21), kWhite);
}

TEST_F(HostRendererTest, RunningAnimationsAreDrawnAtTheirPresentationValues) {
  auto window = showWindow();
  auto mover = box(CGRectMake(0, 100, 40, 40), UIColor::redColor());
  window->addSubview(mover);
  UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear,
                              [&] { mover->setFrame(CGRectMake(200, 100, 40, 40)); }, nullptr);
  clock.advance(0.5);

  // Half way: the box is at x 100..140, neither at the start nor at the end.
  auto image = screenshot();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(at(image, 120, 120), kRed);
  EXPECT_EQ(at(image, 20, 120), kWhite);
  EXPECT_EQ(at(image, 220, 120), kWhite);
}

TEST_F(HostRendererTest, WindowsStackByLevelAndLabelsDrawTheirText) {
  auto window = showWindow();
  auto label = UILabel::create(CGRectMake(10, 300, 300, 40));
  label->setText("MMMMMMMM");
  label->setFont(UIFont::boldSystemFontOfSize(30));
  label->setTextColor(UIColor::blackColor());
  window->addSubview(label);

  // An alert-level window over part of the screen.
  auto alert = UIWindow::create(CGRectMake(100, 100, 50, 50));
  alert->setWindowLevel(UIWindowLevelAlert);
  alert->setBackgroundColor(UIColor::greenColor());
  alert->setHidden(false);

  auto image = screenshot();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(at(image, 125, 125), kGreen);
  EXPECT_EQ(at(image, 160, 125), kWhite);
  int dark = 0;
  for (int x = 10; x < 200; ++x) {
    if (at(image, x, 320).r < 100) ++dark;
  }
  EXPECT_GT(dark, 20) << "the label's text should cross its middle line";
}

TEST_F(HostRendererTest, WithoutWindowsTheScreenIsBlack) {
  UIApplication::sharedApplication()->setStatusBarHidden(true);
  auto image = screenshot();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(at(image, 160, 240), kBlack);
  EXPECT_EQ(at(image, 5, 5), kBlack);
}

TEST_F(HostRendererTest, HeadlessDriverWritesNumberedScreensAndOneAfterStartUp) {
  auto window = showWindow();
  window->addSubview(box(CGRectMake(0, 20, 320, 460), UIColor::blueColor()));
  const fs::path folder = home() / "screens";
  HeadlessDriver driver(folder.string());
  driver.scheduleStartupScreenshot(0.5);
  EXPECT_TRUE(driver.screenshots().empty());
  clock.advance(0.5);
  ASSERT_EQ(driver.screenshots().size(), 1u);
  EXPECT_EQ(driver.screenshots()[0], (folder / "001-startup.png").string());

  auto second = driver.takeScreenshot("../shelf view");
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(*second, (folder / "002-shelfview.png").string());
  auto image = UIImage::imageWithContentsOfFile(*second);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(at(image->CGImage(), 160, 240), kBlue);

  HeadlessDriver none("");
  EXPECT_FALSE(none.takeScreenshot().ok());
}

TEST_F(HostRendererTest, AnUnwritablePathIsAnError) {
  const fs::path blocker = home() / "file";
  { std::FILE* f = std::fopen(blocker.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  EXPECT_FALSE(HostRenderer::renderKeyWindowToPNG((blocker / "x.png").string()).ok());
}

}  // namespace
