// Rendering a view tree into an image context.

#include "CoreTestSupport.h"
#include "graphics/CGContext.h"
#include "ui/UIView.h"

namespace {

// Renders small view trees through their layers into an image and checks single pixels. The
// context has scale 1, so a point in the root's coordinates is the pixel of the same number.
// Sampled points lie inside or outside a shape on purpose, to show that it was drawn, hidden,
// clipped, turned or moved.
class CoreRender : public CoreUITest {
 protected:
  CGImageRef render(const UIView::Ptr& view) {
    auto context = CGContext::createImageContext(view->bounds().size, false, 1);
    view->layer()->renderInContext(context);
    return context->makeImage();
  }
};

class Cross : public UIView {
 public:
  using UIView::UIView;
  // Fills just the first 2 by 2 points of the rect through the current graphics context. The rest
  // of the view stays unpainted and lets what is behind it show, which the sample at (3, 33)
  // relies on.
  void drawRect(CGRect rect) override {
    auto c = UIGraphicsGetCurrentContext();
    CGContextSetFillColorWithColor(c, UIColor::yellowColor());
    CGContextFillRect(c, CGRectMake(rect.origin.x, rect.origin.y, 2, 2));
  }
};

TEST_F(CoreRender, BackgroundsSubviewsAndDrawRectLandAtTheirPixels) {
  auto root = UIView::create(CGRectMake(0, 0, 40, 40));
  root->setBackgroundColor(UIColor::redColor());
  auto blue = UIView::create(CGRectMake(10, 10, 10, 10));
  blue->setBackgroundColor(UIColor::blueColor());
  root->addSubview(blue);
  auto hidden = UIView::create(CGRectMake(0, 0, 5, 5));
  hidden->setBackgroundColor(UIColor::greenColor());
  hidden->setHidden(true);
  root->addSubview(hidden);
  auto clip = UIView::create(CGRectMake(30, 30, 5, 5));
  // The green subview is larger than this view, so (32, 32) must be green while (37, 37), inside
  // the subview but past the edge at 35, stays red.
  clip->setClipsToBounds(true);
  auto overflow = UIView::create(CGRectMake(0, 0, 10, 10));  // reaches 40,40 but is clipped at 35
  overflow->setBackgroundColor(UIColor::greenColor());
  clip->addSubview(overflow);
  root->addSubview(clip);
  auto drawn = UIView::makeView<Cross>(CGRectMake(0, 30, 4, 4));
  root->addSubview(drawn);

  auto image = render(root);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixelAt(2, 2), (RGBA8{255, 0, 0, 255}));      // hidden view not drawn
  EXPECT_EQ(image->pixelAt(15, 15), (RGBA8{0, 0, 255, 255}));
  EXPECT_EQ(image->pixelAt(32, 32), (RGBA8{0, 255, 0, 255}));
  EXPECT_EQ(image->pixelAt(37, 37), (RGBA8{255, 0, 0, 255}));    // clipped
  EXPECT_EQ(image->pixelAt(0, 30), (RGBA8{255, 255, 0, 255}));   // drawRect
  EXPECT_EQ(image->pixelAt(3, 33), (RGBA8{255, 0, 0, 255}));
}

TEST_F(CoreRender, TransformsAlphaAndRunningAnimationsShowInTheImage) {
  auto root = UIView::create(CGRectMake(0, 0, 40, 40));
  root->setBackgroundColor(UIColor::whiteColor());
  auto bar = UIView::create(CGRectMake(10, 18, 20, 4));
  bar->setBackgroundColor(UIColor::blackColor());
  root->addSubview(bar);
  // The 20 by 4 bar turns about (20, 20) and now covers x 18 to 22 and y 10 to 30.
  bar->setTransform(CGAffineTransformMakeRotation(M_PI / 2));  // now vertical through 20,20
  auto image = render(root);
  EXPECT_EQ(image->pixelAt(20, 12), (RGBA8{0, 0, 0, 255}));
  EXPECT_EQ(image->pixelAt(12, 20), (RGBA8{255, 255, 255, 255}));

  bar->setTransform(CGAffineTransformIdentity);
  bar->setAlpha(0.5);
  image = render(root);
  const RGBA8 grey = image->pixelAt(12, 20);
  // Half black over white is 127.5, hence the tolerance. The image stays opaque because the white
  // root lies behind the bar.
  EXPECT_NEAR(grey.r, 128, 2);
  EXPECT_EQ(grey.a, 255);

  // Mid-animation the renderer shows the presentation position.
  bar->setAlpha(1);
  // The centre travels from y 20 to y 40. Sampling halfway tells three cases apart: at the start
  // the bar would cover (20, 20), at its final place 38 to 42, and only the running position
  // covers (20, 30).
  UIView::animateWithDuration(1, 0, UIViewAnimationOptionCurveLinear,
                              [&] { bar->setCenter({20, 40}); }, nullptr);
  clock.advance(0.5);  // centre y 30: the bar covers 28..32
  image = render(root);
  EXPECT_EQ(image->pixelAt(20, 30), (RGBA8{0, 0, 0, 255}));
  EXPECT_EQ(image->pixelAt(20, 20), (RGBA8{255, 255, 255, 255}));
}

}  // namespace
