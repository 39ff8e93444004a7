// Drawing into image and bitmap contexts: colours land on the expected
// pixels under scale, transforms, clips, alpha, paths and images.
#include "graphics/CGContext.h"

#include <gtest/gtest.h>

#include <cmath>

#include "GraphicsTestSupport.h"
#include "graphics/UIImage.h"

namespace {
// Draws with the body into a fresh image context and returns its bitmap.
template <typename Body>
CGImageRef render(CGSize size, double scale, Body body, bool opaque = false) {
  // Begin makes the new context current and End takes it off again, so the two must stay paired.
  // The image has to be taken before End. Bodies that call drawInRect can ignore their argument,
  // since that call draws into the current context.
  UIGraphicsBeginImageContextWithOptions(size, opaque, scale);
  body(UIGraphicsGetCurrentContext());
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // Null means that no image could be made. The bitmap is measured in pixels, so a test at scale 2
  // must double its point coordinates before calling pixelAt.
  return image ? image->CGImage() : nullptr;
}
}  // namespace

TEST(CGContext, ImageContextHasScaledPixelsAndStartsClear) {
  UIGraphicsBeginImageContextWithOptions({10, 5}, false, 2);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  ASSERT_TRUE(image);
  // The context is 10 x 5 points at scale 2, which gives 20 x 10 pixels, while size() still
  // answers in points.
  EXPECT_EQ(image->pixelWidth(), 20);
  EXPECT_EQ(image->pixelHeight(), 10);
  EXPECT_EQ(image->size(), CGSizeMake(10, 5));
  EXPECT_EQ(image->CGImage()->pixelAt(3, 3), RGBA8{});
  EXPECT_FALSE(UIGraphicsGetCurrentContext());
}

TEST(CGContext, ContextsNestPerThreadAndEndOnlyPopsImageContexts) {
  UIGraphicsBeginImageContextWithOptions({4, 4}, false, 1);
  auto outer = UIGraphicsGetCurrentContext();
  UIGraphicsBeginImageContextWithOptions({2, 2}, false, 1);
  EXPECT_NE(UIGraphicsGetCurrentContext(), outer);
  UIGraphicsEndImageContext();
  EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
  // Creating a bitmap context does not make it current; the push does.
  auto pushed = CGBitmapContextCreate(3, 3);
  UIGraphicsPushContext(pushed);
  EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());  // a pushed context is not an image context
  UIGraphicsEndImageContext();                                 // ignored: the top is not an image context
  EXPECT_EQ(UIGraphicsGetCurrentContext(), pushed);
  // Contexts come off in the reverse order of going on, each by its own counterpart: Pop for the
  // pushed one, then End for the outer image context.
  UIGraphicsPopContext();
  UIGraphicsEndImageContext();
  EXPECT_FALSE(UIGraphicsGetCurrentContext());
  // Bad sizes still balance and draw nothing.
  UIGraphicsBeginImageContextWithOptions({0, 10}, false, 1);
  CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 1, 1));
  EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
  UIGraphicsEndImageContext();
  EXPECT_FALSE(UIGraphicsGetCurrentContext());
}

TEST(CGContext, FillsLandOnThePixelsOfTheRectAtScale) {
  const auto bitmap = render({20, 20}, 2, [](const CGContextRef& c) {
    CGContextSetFillColorWithColor(c, UIColor::redColor());
    CGContextFillRect(c, CGRectMake(5, 5, 10, 5));
  });
  ASSERT_TRUE(bitmap);
  // Points 5 to 15 across and 5 to 10 down become pixels 10 to 29 and 10 to 19. The first two
  // checks hit the opposite corners of that block, and the next two lie one pixel outside it.
  EXPECT_EQ(bitmap->pixelAt(10, 10), (RGBA8{255, 0, 0, 255}));  // point (5,5)
  EXPECT_EQ(bitmap->pixelAt(29, 19), (RGBA8{255, 0, 0, 255}));  // point (14.5, 9.5)
  EXPECT_EQ(bitmap->pixelAt(9, 10), RGBA8{});
  EXPECT_EQ(bitmap->pixelAt(10, 20), RGBA8{});
}

TEST(CGContext, TransformsClipsAndStateRestore) {
  const auto bitmap = render({40, 40}, 1, [](const CGContextRef& c) {
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, 20, 0);
    // The scale applies inside the translated space, so the 5-unit square covers 20 to 30 across.
    // With the two calls swapped, the shift would double to 40 and push the square off the
    // 40-pixel canvas.
    CGContextScaleCTM(c, 2, 2);
    CGContextSetFillColorWithColor(c, UIColor::blueColor());
    CGContextFillRect(c, CGRectMake(0, 0, 5, 5));  // device (20,0)-(30,10)
    CGContextRestoreGState(c);
    // Restored: black fill, no transform.
    CGContextSaveGState(c);
    CGContextClipToRect(c, CGRectMake(0, 20, 10, 10));
    // No colour is set here: the fill relies on the restore above having brought back the default
    // black. It asks for the whole canvas, and the clip cuts it down to 10 x 10 pixels.
    CGContextFillRect(c, CGRectMake(0, 0, 40, 40));
    CGContextRestoreGState(c);
  });
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixelAt(25, 5), (RGBA8{0, 0, 255, 255}));
  EXPECT_EQ(bitmap->pixelAt(19, 5), RGBA8{});
  EXPECT_EQ(bitmap->pixelAt(5, 25), (RGBA8{0, 0, 0, 255}));
  EXPECT_EQ(bitmap->pixelAt(15, 25), RGBA8{});  // outside the clip
  EXPECT_EQ(bitmap->pixelAt(5, 15), RGBA8{});
}

TEST(CGContext, RotationAndConcatenationMatchTheTransformHelpers) {
  const auto bitmap = render({40, 40}, 1, [](const CGContextRef& c) {
    CGContextConcatCTM(c, CGAffineTransformMakeTranslation(20, 20));
    CGContextRotateCTM(c, M_PI / 2);  // +x now points down
    CGContextSetFillColorWithColor(c, UIColor::greenColor());
    // A local point (x, y) lands on (20 - y, 20 + x), so this rect covers 18 to 22 across and 25
    // to 35 down. Its centre is the pixel (20, 30) checked below; without the rotation, (30, 20)
    // would be painted instead.
    CGContextFillRect(c, CGRectMake(5, -2, 10, 4));
    // Rotating turns the axes about the translated origin, so the translation part stays at 20.
    EXPECT_NEAR(CGContextGetCTM(c).tx, 20, 1e-9);
  });
  EXPECT_EQ(bitmap->pixelAt(20, 30), (RGBA8{0, 255, 0, 255}));
  EXPECT_EQ(bitmap->pixelAt(30, 20), RGBA8{});
}

TEST(CGContext, AlphaAndTranslucentColoursBlend) {
  const auto bitmap = render({10, 10}, 1, [](const CGContextRef& c) {
    CGContextSetFillColorWithColor(c, UIColor::whiteColor());
    CGContextFillRect(c, CGRectMake(0, 0, 10, 10));
    CGContextSetAlpha(c, 0.5);
    CGContextSetFillColorWithColor(c, UIColor::blackColor());
    CGContextFillRect(c, CGRectMake(0, 0, 5, 10));
    // The context's alpha multiplies the colour's own. Left at 0.5, it would bring the red down to
    // a quarter and give green and blue near 191 instead of 128.
    CGContextSetAlpha(c, 1);
    CGContextSetFillColorWithColor(c, UIColor::colorWithRGBA(1, 0, 0, 0.5));
    CGContextFillRect(c, CGRectMake(5, 0, 5, 10));
  }, true);
  // Half black over white is 255 x 0.5 = 127.5, so the tolerance of 2 leaves room for rounding and
  // for 8-bit steps.
  EXPECT_TRUE(near(bitmap->pixelAt(2, 5), 128, 128, 128, 255, 2));
  EXPECT_TRUE(near(bitmap->pixelAt(7, 5), 255, 128, 128, 255, 2));
  // The last argument to render asked for an opaque context, and its image reports no alpha.
  EXPECT_FALSE(bitmap->hasAlpha());
}

TEST(CGContext, PathsFillStrokeAndEvenOddRule) {
  const auto bitmap = render({60, 60}, 1, [](const CGContextRef& c) {
    auto ring = CGPathCreateMutable();
    CGPathAddEllipseInRect(ring, nullptr, CGRectMake(0, 0, 60, 60));
    // Both ellipses are added the same way and so wind in the same direction. A nonzero winding
    // fill would paint the middle too; under the even-odd rule a point there is inside two
    // outlines and stays empty.
    CGPathAddEllipseInRect(ring, nullptr, CGRectMake(20, 20, 20, 20));
    CGContextAddPath(c, ring);
    CGContextSetFillColorWithColor(c, UIColor::redColor());
    CGContextEOFillPath(c);
    CGContextSetStrokeColorWithColor(c, UIColor::blueColor());
    CGContextSetLineWidth(c, 4);
    // Filling used up the ring, so this line starts a new path. Its 4-unit stroke is centred on y
    // = 2 and covers 0 to 4, over the red already drawn.
    CGContextMoveToPoint(c, 0, 2);
    CGContextAddLineToPoint(c, 60, 2);
    CGContextStrokePath(c);
  });
  EXPECT_EQ(bitmap->pixelAt(10, 30), (RGBA8{255, 0, 0, 255}));  // inside the ring
  EXPECT_EQ(bitmap->pixelAt(30, 30), RGBA8{});                   // the hole
  EXPECT_EQ(bitmap->pixelAt(30, 1), (RGBA8{0, 0, 255, 255}));    // the stroke
  EXPECT_EQ(bitmap->pixelAt(1, 58), RGBA8{});                    // outside the circle
}

TEST(CGContext, RoundedRectAndArcPaths) {
  auto path = CGPathCreateWithRoundedRect(CGRectMake(0, 0, 100, 50), 10, 10);
  EXPECT_EQ(CGPathGetBoundingBox(path), CGRectMake(0, 0, 100, 50));
  EXPECT_TRUE(CGPathContainsPoint(path, nullptr, {50, 25}, false));
  // The corner arc is centred on (10, 10) with radius 10, and (1, 1) lies about 12.7 away from
  // that centre.
  EXPECT_FALSE(CGPathContainsPoint(path, nullptr, {1, 1}, false));  // cut corner
  EXPECT_TRUE(CGPathContainsPoint(path, nullptr, {50, 1}, false));

  // A half circle counter-clockwise (increasing angle) from 0 to pi bulges towards +y.
  auto half = CGPathCreateMutable();
  CGPathAddArc(half, nullptr, 50, 50, 20, 0, M_PI, false);
  CGPathCloseSubpath(half);
  EXPECT_TRUE(CGPathContainsPoint(half, nullptr, {50, 60}, false));
  EXPECT_FALSE(CGPathContainsPoint(half, nullptr, {50, 40}, false));
  auto other = CGPathCreateMutable();
  // The same end angles with the flag reversed run through decreasing angles, so the bulge goes
  // towards -y. Closing the figure adds the diameter along y = 50.
  CGPathAddArc(other, nullptr, 50, 50, 20, 0, M_PI, true);
  CGPathCloseSubpath(other);
  EXPECT_TRUE(CGPathContainsPoint(other, nullptr, {50, 40}, false));
}

// Arcs to points added to the context one by one continue one figure: the
// rounded rectangle they make fills its middle, not only its corners.
TEST(CGContext, ArcsToPointsContinueTheCurrentFigure) {
  auto image = render(CGSizeMake(40, 20), 1, [](const CGContextRef& c) {
    // Starting in the middle of the right edge leaves every corner to an arc call. Each call draws
    // a straight line to where its arc begins: the first goes down to (40, 16) and then curves to
    // (36, 20).
    CGContextMoveToPoint(c, 40, 10);
    CGContextAddArcToPoint(c, 40, 20, 20, 20, 4);
    CGContextAddArcToPoint(c, 0, 20, 0, 10, 4);
    CGContextAddArcToPoint(c, 0, 0, 20, 0, 4);
    CGContextAddArcToPoint(c, 40, 0, 40, 10, 4);
    CGContextClosePath(c);
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillPath(c);
  });
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixelAt(20, 10).a, 255);
  EXPECT_EQ(image->pixelAt(20, 1).a, 255);
  // Even the inner corner of this pixel, (1, 1), is about 4.24 from the arc's centre at (4, 4),
  // beyond the radius of 4, so no partial coverage is expected.
  EXPECT_EQ(image->pixelAt(0, 0).a, 0);  // cut corner
  EXPECT_EQ(image->pixelAt(39, 19).a, 0);
}

TEST(CGContext, ImagesDrawUprightInTheirOwnCoordinateSystems) {
  // Top half red, bottom half blue.
  std::vector<uint32_t> px(4 * 4);
  // Pixels are packed as 0xAARRGGBB, row by row from the top, so the first 8 of the 16 are the
  // upper two rows.
  for (int i = 0; i < 16; ++i) px[size_t(i)] = i < 8 ? 0xFFFF0000u : 0xFF0000FFu;
  const auto image = UIImage::imageWithCGImage(CGImage::create(4, 4, px, false), 1);

  const auto uikit = render({8, 8}, 1, [&](const CGContextRef&) { image->drawInRect(CGRectMake(0, 0, 8, 8)); });
  EXPECT_EQ(uikit->pixelAt(4, 1), (RGBA8{255, 0, 0, 255}));
  EXPECT_EQ(uikit->pixelAt(4, 6), (RGBA8{0, 0, 255, 255}));

  // A bitmap context is y up: CGContextDrawImage keeps the picture upright in it.
  auto bitmapContext = CGBitmapContextCreate(8, 8);
  CGContextDrawImage(bitmapContext, CGRectMake(0, 0, 8, 8), image->CGImage());
  const auto bitmap = CGBitmapContextCreateImage(bitmapContext);
  // pixelAt counts rows from the top of the picture whichever way the context's y axis runs, so
  // the same two pixels are expected as above.
  EXPECT_EQ(bitmap->pixelAt(4, 1), (RGBA8{255, 0, 0, 255}));
  EXPECT_EQ(bitmap->pixelAt(4, 6), (RGBA8{0, 0, 255, 255}));
}

TEST(CGContext, ResizableImagesKeepTheirCapsWhenStretched) {
  // 10 x 10 image: a 2-pixel green frame around a red middle.
  std::vector<uint32_t> px(100, 0xFFFF0000u);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      if (x < 2 || y < 2 || x >= 8 || y >= 8) px[size_t(y * 10 + x)] = 0xFF00FF00u;
  // The insets fix a 2-pixel border on each side. In the 100 x 40 drawing only the 6 x 6 middle
  // stretches in both directions, to 96 x 36.
  const auto image = UIImage::imageWithCGImage(CGImage::create(10, 10, px, false), 1)
                         ->resizableImageWithCapInsets(UIEdgeInsetsMake(2, 2, 2, 2));
  const auto bitmap = render({100, 40}, 1, [&](const CGContextRef&) { image->drawInRect(CGRectMake(0, 0, 100, 40)); });
  EXPECT_EQ(bitmap->pixelAt(0, 20), (RGBA8{0, 255, 0, 255}));
  EXPECT_EQ(bitmap->pixelAt(1, 20), (RGBA8{0, 255, 0, 255}));
  EXPECT_EQ(bitmap->pixelAt(98, 39), (RGBA8{0, 255, 0, 255}));
  // A plain stretch would have made the frame 20 pixels wide; with caps the middle starts at 2.
  EXPECT_EQ(bitmap->pixelAt(4, 20).r, 255);
  // This checks the height in the same way: a plain stretch by 4 would make the top frame 8 pixels
  // high and turn row 5 green.
  EXPECT_EQ(bitmap->pixelAt(50, 5).r, 255);
}

TEST(CGContext, ResizableImagePartsMeetWithoutSeamsAtFractionalPositions) {
  // An opaque 6 x 6 image with 2-pixel caps: stretched, every pixel inside
  // the drawn rect is fully covered, wherever the caps meet the middle.
  std::vector<uint32_t> px(36, 0xFF3366CCu);
  const auto image = UIImage::imageWithCGImage(CGImage::create(6, 6, px, false), 1)
                         ->resizableImageWithCapInsets(UIEdgeInsetsMake(2, 2, 2, 2));
  struct Case {
    double scale;
    CGRect rect;
  };
  // The fractions put the joins partway through a pixel. In the first row the left cap ends at
  // (0.3 + 2) x 2 = 4.6 pixels; blending 0.6 coverage with 0.4 there would give an alpha of 0.76,
  // which shows as a seam.
  const Case cases[] = {
      {2, CGRectMake(0.3, 0.3, 37.45, 9.2)},
      {2, CGRectMake(1.75, 2.25, 20.1, 11.35)},
      {1, CGRectMake(0.5, 0.4, 30.3, 8.6)},
      {3, CGRectMake(0.2, 0.9, 25.7, 7.15)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " x " << c.rect.origin.x << " w " << c.rect.size.width);
    const auto bitmap = render({40, 16}, c.scale, [&](const CGContextRef&) { image->drawInRect(c.rect); });
    ASSERT_TRUE(bitmap);
    // Whole device pixels strictly inside the rect.
    const int x0 = int(std::ceil(c.rect.origin.x * c.scale)), x1 = int(std::floor(CGRectGetMaxX(c.rect) * c.scale));
    // Rounding inwards leaves out edge pixels, which are rightly translucent because the rect
    // covers just part of them. In the first row x runs from ceil(0.6) = 1 up to, but not
    // including, floor(75.5) = 75.
    const int y0 = int(std::ceil(c.rect.origin.y * c.scale)), y1 = int(std::floor(CGRectGetMaxY(c.rect) * c.scale));
    // Seams are counted and compared once, so a failure reports one number per case instead of a
    // message for every pixel.
    int seams = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) seams += bitmap->pixelAt(x, y).a != 255 ? 1 : 0;
    EXPECT_EQ(seams, 0);
  }
}

TEST(CGContext, PatternColoursTileTheImage) {
  std::vector<uint32_t> px = {0xFFFFFFFFu, 0xFF000000u};  // 2 x 1: white, black
  const auto tile = UIImage::imageWithCGImage(CGImage::create(2, 1, px, false), 1);
  const auto bitmap = render({6, 2}, 1, [&](const CGContextRef& c) {
    CGContextSetFillColorWithColor(c, UIColor::colorWithPatternImage(tile));
    CGContextFillRect(c, CGRectMake(0, 0, 6, 2));
  });
  // Row 1 lies below the one-pixel-high tile, so the check covers repeats downwards as well as
  // across.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(bitmap->pixelAt(x, 1).r, x % 2 == 0 ? 255 : 0) << x;
}

TEST(CGContext, NullContextIsIgnored) {
  CGContextRef none;
  CGContextFillRect(none, CGRectMake(0, 0, 1, 1));
  CGContextSaveGState(none);
  CGContextDrawImage(none, CGRectMake(0, 0, 1, 1), nullptr);
  // This call takes no context and uses the current one. None is set here, provided that earlier
  // tests on this thread balanced their calls.
  UIRectFill(CGRectMake(0, 0, 1, 1));
  // A null context answers with the identity, so a caller can still use the result as a transform.
  EXPECT_EQ(CGContextGetCTM(none), CGAffineTransformIdentity);
}
