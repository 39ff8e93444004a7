// Text drawn under rotation and with shadows, checked by the ink it leaves at
// scale 2; the cache of images shrunk to their drawn size; PNG screenshots.
#include <gtest/gtest.h>

#include <cmath>

#include "GraphicsTestSupport.h"
#include "graphics/CGContext.h"
#include "graphics/ImageCodec.h"
#include "graphics/NSStringDrawing.h"
#include "graphics/ScaledImageCache.h"
#include "graphics/UIImage.h"

namespace {

constexpr double kScale = 2;
const char* const kText = "旋转文字 Rotated text";

template <typename Body>
CGImageRef renderShadowed(CGSize size, Body body) {
  UIGraphicsBeginImageContextWithOptions(size, false, kScale);
  body(UIGraphicsGetCurrentContext());
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image ? image->CGImage() : nullptr;
}

// Ink statistics over pixels that pass `is` (weighted by alpha).
struct Ink {
  double total = 0, cx = 0, cy = 0;
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};
template <typename Pred>
Ink inkOf(const CGImage& image, Pred is) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const RGBA8 p = image.pixelAt(x, y);
      if (!is(p)) continue;
      ink.total += p.a;
      ink.cx += p.a * (x + 0.5);
      ink.cy += p.a * (y + 0.5);
      ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
    }
  if (ink.total > 0) ink.cx /= ink.total, ink.cy /= ink.total;
  return ink;
}
bool anyInk(const RGBA8& p) { return p.a > 0; }

// Draws kText centred on (150, 150) turned by `degrees` about that point.
CGImageRef turnedText(double degrees) {
  return renderShadowed({300, 300}, [&](const CGContextRef& c) {
    CGContextTranslateCTM(c, 150, 150);
    CGContextRotateCTM(c, degrees * M_PI / 180);
    CGContextSetFillColorWithColor(c, UIColor::blackColor());
    UIGraphicsPushContext(c);
    NSStringDrawing::drawInRect(kText, CGRectMake(-110, -12, 220, 24), UIFont::systemFontOfSize(17),
                                NSLineBreakByTruncatingTail, NSTextAlignmentCenter);
    UIGraphicsPopContext();
  });
}

TEST(TextRendering, TurnedTextHasTheSameInkAsUprightTextTurned) {
  const auto upright = turnedText(0);
  const Ink flat = inkOf(*upright, anyInk);
  ASSERT_GT(flat.total, 255 * 300);
  for (const double degrees : {15.0, 30.0, -30.0, 90.0}) {
    SCOPED_TRACE(degrees);
    const auto turned = turnedText(degrees);
    const Ink ink = inkOf(*turned, anyInk);
    // Nothing is cut away: the amount of ink stays within a few per cent.
    EXPECT_NEAR(ink.total / flat.total, 1.0, 0.04);
    // And it sits where the upright ink lands when turned about the centre.
    const double a = degrees * M_PI / 180, dx = flat.cx - 300, dy = flat.cy - 300;
    EXPECT_NEAR(ink.cx, 300 + dx * std::cos(a) - dy * std::sin(a), 1.5);
    EXPECT_NEAR(ink.cy, 300 + dx * std::sin(a) + dy * std::cos(a), 1.5);
    // Its length along the turned baseline is the upright width.
    double lo = 1e9, hi = -1e9;
    for (int y = 0; y < turned->height(); ++y)
      for (int x = 0; x < turned->width(); ++x)
        if (turned->pixelAt(x, y).a > 128) {
          const double along = (x + 0.5 - 300) * std::cos(a) + (y + 0.5 - 300) * std::sin(a);
          lo = std::min(lo, along), hi = std::max(hi, along);
        }
    EXPECT_NEAR(hi - lo, flat.maxX - flat.minX, 4);
  }
}

// Black text with a red shadow, offset and blur in points.
CGImageRef shadowedText(CGSize offset, double blur) {
  return renderShadowed({200, 60}, [&](const CGContextRef& c) {
    CGContextSetShadowWithColor(c, offset, blur, UIColor::redColor());
    CGContextSetFillColorWithColor(c, UIColor::blackColor());
    UIGraphicsPushContext(c);
    NSStringDrawing::drawAtPoint("Shadow 阴影", {30, 15}, UIFont::boldSystemFontOfSize(20));
    UIGraphicsPopContext();
  });
}
bool reddish(const RGBA8& p) { return p.a > 0 && p.r > 150 && p.g < 90; }
bool blackish(const RGBA8& p) { return p.a > 200 && p.r < 60 && p.g < 60; }

TEST(TextRendering, ShadowsFallByTheirOffsetAndSpreadByTheirBlur) {
  const Ink text = inkOf(*shadowedText({0, 0}, 0), blackish);
  ASSERT_GT(text.total, 0);
  for (const CGSize offset : {CGSize{3, 4}, CGSize{0, -1}, CGSize{-5, 2}}) {
    SCOPED_TRACE(offset.width * 100 + offset.height);
    const auto image = shadowedText(offset, 0);
    const Ink shadow = inkOf(*image, reddish);
    ASSERT_GT(shadow.total, 0);
    // The shadow's visible ink is the text's, moved by the offset (whatever of
    // it the text itself does not cover): its outer edges move with it.
    if (offset.width > 0) {
      EXPECT_NEAR(shadow.maxX, text.maxX + offset.width * kScale, 1);
    }
    if (offset.width < 0) {
      EXPECT_NEAR(shadow.minX, text.minX + offset.width * kScale, 1);
    }
    if (offset.height > 0) {
      EXPECT_NEAR(shadow.maxY, text.maxY + offset.height * kScale, 1);
    }
    if (offset.height < 0) {
      EXPECT_NEAR(shadow.minY, text.minY + offset.height * kScale, 1);
    }
    // The text itself stays where it was, on top.
    EXPECT_NEAR(inkOf(*image, blackish).cx, text.cx, 1.5);
  }
  // A blur spreads the shadow past the sharp one and softens it.
  const auto sharp = shadowedText({3, 4}, 0), blurred = shadowedText({3, 4}, 4);
  const Ink s = inkOf(*sharp, [](const RGBA8& p) { return p.a > 0 && p.r > p.g + 40; });
  const Ink b = inkOf(*blurred, [](const RGBA8& p) { return p.a > 0 && p.r > p.g + 40; });
  EXPECT_GT(b.maxX, s.maxX + 2);
  EXPECT_GT(b.maxY, s.maxY + 2);
  EXPECT_LT(blurred->pixelAt(b.maxX - 1, (b.minY + b.maxY) / 2).a, 128);
  // No shadow colour: nothing but the text.
  EXPECT_EQ(inkOf(*renderShadowed({200, 60}, [](const CGContextRef& c) {
              CGContextSetShadowWithColor(c, {3, 3}, 2, nullptr);
              UIGraphicsPushContext(c);
              NSStringDrawing::drawAtPoint("Shadow", {30, 15}, UIFont::boldSystemFontOfSize(20));
              UIGraphicsPopContext();
            }),
                  reddish)
                .total,
            0);
}

TEST(ScaledImages, ShrunkCopiesAreKeptPerSizeWithinTheBudgetAndDropWithTheirImage) {
  auto& cache = ScaledImageCache::shared();
  cache.removeAll();
  const size_t savedLimit = cache.byteLimit();
  auto page = makeGradient(400, 600);
  const auto a = cache.scaled(page, 100, 150);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width(), 100);
  EXPECT_EQ(a->height(), 150);
  EXPECT_EQ(cache.scaled(page, 100, 150), a);          // kept for the same size
  EXPECT_NE(cache.scaled(page, 120, 180), a);          // another size, another copy
  EXPECT_EQ(cache.scaled(page, 400, 600), nullptr);    // not smaller: drawn as it is
  EXPECT_EQ(cache.entryCount(), 2u);
  // The shrunk pixels average the source's (a smooth gradient stays smooth).
  const RGBA8 mid = a->pixelAt(50, 75), src = page->pixelAt(200, 300);
  EXPECT_TRUE(near(mid, src.r, src.g, src.b, 255, 12));

  // Over the budget the least recently used go first.
  EXPECT_EQ(cache.scaled(page, 100, 150), a);  // now the most recently used
  cache.setByteLimit(100 * 150 * 4 + 10);
  EXPECT_EQ(cache.entryCount(), 1u);
  EXPECT_EQ(cache.scaled(page, 100, 150), a);
  EXPECT_LE(cache.byteCount(), cache.byteLimit());
  // A bitmap that is gone takes its copies with it.
  page.reset();
  auto other = makeGradient(300, 300);
  cache.setByteLimit(savedLimit);
  cache.scaled(other, 30, 30);
  EXPECT_EQ(cache.entryCount(), 1u);
  cache.removeAll();
  EXPECT_EQ(cache.byteCount(), 0u);
}

TEST(ScaledImages, DrawingALargeImageSmallLooksTheSameEveryTime) {
  const auto page = UIImage::imageWithCGImage(makeGradient(800, 1200), 1);
  auto draw = [&] {
    return renderShadowed({100, 150}, [&](const CGContextRef&) { page->drawInRect(CGRectMake(0, 0, 100, 150)); });
  };
  ScaledImageCache::shared().removeAll();
  const auto first = draw(), second = draw();
  EXPECT_EQ(first->pixelVector(), second->pixelVector());
  const RGBA8 p = first->pixelAt(100, 150), src = page->CGImage()->pixelAt(400, 600);
  EXPECT_TRUE(near(p, src.r, src.g, src.b, 255, 12));
}

TEST(PNGEncoding, OpaqueAndTranslucentBitmapsRoundTripExactly) {
  for (const bool alpha : {false, true}) {
    SCOPED_TRACE(alpha);
    std::vector<uint32_t> px(64 * 48);
    for (size_t i = 0; i < px.size(); ++i) {
      const uint32_t a = alpha ? uint32_t(i % 3 == 0 ? 255 : i % 3 == 1 ? 0 : 128) : 255;
      const uint32_t c = uint32_t(i * 7 % 256) * a / 255;
      px[i] = (a << 24) | (c << 16) | ((c / 2) << 8) | (a == 0 ? 0 : a / 3);
    }
    const auto source = CGImage::create(64, 48, px, alpha);
    const Data png = ImageCodec::encodePNG(*source);
    ASSERT_FALSE(png.empty());
    const auto back = ImageCodec::decodePNG(png);
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const RGBA8 a = source->pixelAt(x, y), b = back->pixelAt(x, y);
        ASSERT_TRUE(near(b, a.r, a.g, a.b, a.a, a.a == 255 ? 0 : 2)) << x << "," << y;
      }
  }
}

}  // namespace
