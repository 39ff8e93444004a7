// Screenshots of a screen with turned and shadowed text and a scaled page:
// the PNG holds exactly the rendered pixels, and turned labels keep all
// their text.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HostTestSupport.h"
#include "graphics/UIImage.h"
#include "host/HostRenderer.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace {

class HostRenderFidelity : public HostTest {};

// Dark pixels inside a screen rect (points).
// Clears a hole in what lies under it: black on an opaque screen.
class Hole : public UIView {
 public:
  using UIView::UIView;
  void drawRect(CGRect) override {
    CGContextClearRect(UIGraphicsGetCurrentContext(), CGRectMake(10, 10, 40, 40));
  }
};

// The screen drawn into a context of its own, made for this one render.
std::vector<uint32_t> renderedAfresh() {
  auto context = CGContext::createImageContext(HostRenderer::screenSize(), true, HostRenderer::screenScale());
  HostRenderer::renderScreenInContext(context);
  return context->makeImage()->pixelVector();
}

int darkIn(const CGImageRef& image, CGRect r) {
  int n = 0;
  for (int y = int(r.origin.y * 2); y < int(CGRectGetMaxY(r) * 2); ++y)
    for (int x = int(r.origin.x * 2); x < int(CGRectGetMaxX(r) * 2); ++x)
      if (image->pixelAt(x, y).r < 110) ++n;
  return n;
}

TEST_F(HostRenderFidelity, TheScreenshotIsTheRenderedScreenAndTurnedLabelsKeepTheirText) {
  auto window = showWindow();
  // The same label upright and turned 30 degrees, each alone in its half.
  UILabel::Ptr labels[2];
  for (int i = 0; i < 2; ++i) {
    labels[i] = UILabel::create(CGRectMake(20, 60 + 160 * i, 280, 30));
    labels[i]->setText("漫画 Comic 旋转");
    labels[i]->setFont(UIFont::boldSystemFontOfSize(22));
    labels[i]->setTextAlignment(NSTextAlignmentCenter);
    labels[i]->setBackgroundColor(UIColor::clearColor());
    window->addSubview(labels[i]);
  }
  labels[1]->setTransform(CGAffineTransformMakeRotation(M_PI / 6));
  auto page = UIImageView::create(CGRectMake(100, 400, 40, 60));
  std::vector<uint32_t> px(800 * 1200, 0xFF3366CCu);
  page->setImage(UIImage::imageWithCGImage(CGImage::create(800, 1200, std::move(px), false)));
  page->setContentMode(UIViewContentModeScaleAspectFit);
  window->addSubview(page);

  const auto rendered = HostRenderer::renderScreen();
  ASSERT_NE(rendered, nullptr);
  const std::string path = (home() / "screen.png").string();
  ASSERT_TRUE(HostRenderer::renderKeyWindowToPNG(path).ok());
  const auto written = UIImage::imageWithContentsOfFile(path);
  ASSERT_NE(written, nullptr);
  ASSERT_EQ(written->CGImage()->width(), 640);
  EXPECT_EQ(written->CGImage()->pixelVector(), rendered->pixelVector());

  // The turned label has as much text as the upright one (nothing cut into bands).
  const int upright = darkIn(rendered, CGRectMake(0, 20, 320, 110));
  const int turned = darkIn(rendered, CGRectMake(0, 150, 320, 170));
  ASSERT_GT(upright, 500);
  EXPECT_NEAR(double(turned) / upright, 1.0, 0.06);
  // The page is drawn, shrunk, in its own colour.
  const RGBA8 p = rendered->pixelAt(240, 860);
  EXPECT_NEAR(p.r, 0x33, 2);
  EXPECT_NEAR(p.b, 0xCC, 2);
}

TEST_F(HostRenderFidelity, EachScreenshotStartsFromABlackScreenWhateverCameBefore) {
  // Screens one after another: red all over, then a half-clear window over
  // a hole, then the window hidden. Nothing of an earlier screen may show,
  // and a cleared hole is black as on a new opaque screen.
  auto window = showWindow();
  window->setBackgroundColor(UIColor::redColor());
  const std::string path = (home() / "screen.png").string();
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    if (step == 1) {
      window->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 1, 0.5));
      auto hole = UIView::makeView<Hole>(CGRectMake(100, 100, 60, 60));
      hole->setBackgroundColor(UIColor::greenColor());
      window->addSubview(hole);
    }
    if (step == 2) window->setHidden(true);
    const auto fresh = renderedAfresh();
    const auto rendered = HostRenderer::renderScreen();
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(rendered->pixelVector(), fresh);
    EXPECT_FALSE(rendered->hasAlpha());
    ASSERT_TRUE(HostRenderer::renderKeyWindowToPNG(path).ok());
    const auto written = UIImage::imageWithContentsOfFile(path);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->CGImage()->pixelVector(), fresh);
    // Inside the hole on the second screen, and anywhere on the third: black.
    if (step > 0) {
      const RGBA8 p = rendered->pixelAt(260, 260);
      EXPECT_EQ(p.a, 255);
      EXPECT_EQ(p.r + p.g + p.b, 0);
    }
  }
}

}  // namespace
