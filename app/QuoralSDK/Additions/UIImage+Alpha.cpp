/*
 * Adds alpha to bitmaps and builds borders, shadows and coloured shapes in new bitmaps. The border
 * path runs through imageWithAlpha, a draw into a larger context and newBorderMask, whose black
 * and white picture then masks the drawn one. The shadow and colour methods paint on a
 * BitmapEffects canvas instead, the shadow first so that the picture covers it. No state is kept
 * between calls.
 */
#include "QuoralSDK/Additions/UIImage+Alpha.h"

#include <cmath>
#include <cstdlib>

#include "QuoralSDK/Additions/BitmapEffects.h"
#include "graphics/CGContext.h"

namespace UIImageAlpha {

namespace {

// Whole pixels of a length; NaN and infinities count as 0.
int wholePixels(double v) { return std::isfinite(v) ? int(std::lround(v)) : 0; }

}  // namespace

bool hasAlpha(const UIImage::Ptr& image) { return image && image->CGImage() && image->CGImage()->hasAlpha(); }

UIImage::Ptr imageWithAlpha(const UIImage::Ptr& image) {
  if (!image || !image->CGImage()) return nullptr;
  if (hasAlpha(image)) return image;
  const CGImage& bitmap = *image->CGImage();
  // The pixel words are handed on unchanged; just the alpha flag differs, so nothing is redrawn.
  return UIImage::imageWithCGImage(CGImage::create(bitmap.width(), bitmap.height(), bitmap.pixelVector(), true));
}

UIImage::Ptr transparentBorderImage(const UIImage::Ptr& image, unsigned borderSize) {
  auto source = imageWithAlpha(image);
  if (!source) return nullptr;
  // As a double, twice the border cannot wrap round the way unsigned arithmetic would. A 100 x 50
  // bitmap with border 4 needs a 108 x 58 context.
  const double border = borderSize;
  const int w = source->pixelWidth(), h = source->pixelHeight();
  auto context = CGBitmapContextCreate(int(w + 2 * border), int(h + 2 * border));
  if (!context) return nullptr;
  CGContextDrawImage(context, CGRectMake(border, border, w, h), source->CGImage());
  auto drawn = CGBitmapContextCreateImage(context);
  if (!drawn) return nullptr;
  // Sized from the drawn bitmap so that mask and picture match pixel for pixel.
  auto mask = newBorderMask(borderSize, CGSizeMake(drawn->width(), drawn->height()));
  if (!mask) return nullptr;
  return UIImage::imageWithCGImage(BitmapEffects::applyMask(*drawn, *mask));
}

CGImageRef newBorderMask(unsigned borderSize, CGSize size) {
  auto context = CGBitmapContextCreate(wholePixels(size.width), wholePixels(size.height), true);
  if (!context) return nullptr;
  // Black covers everything first, because the white has to land on top of it. For 108 x 58 with
  // border 4 the white part is 100 x 50 at (4, 4).
  CGContextSetRGBFillColor(context, 0, 0, 0, 1);
  CGContextFillRect(context, CGRectMake(0, 0, size.width, size.height));
  CGContextSetRGBFillColor(context, 1, 1, 1, 1);
  CGContextFillRect(context, CGRectMake(borderSize, borderSize, size.width - 2.0 * borderSize,
                                        size.height - 2.0 * borderSize));
  return CGBitmapContextCreateImage(context);
}

UIImage::Ptr imageWithShadow(const UIImage::Ptr& image, const UIColor::Ptr& color, CGSize offset, double blur) {
  if (!image || !image->CGImage()) return nullptr;
  const int dx = wholePixels(offset.width), dy = wholePixels(offset.height), b = wholePixels(blur);
  // Tested after rounding, so an offset of 0.4 without blur also answers the receiver.
  if (dx == 0 && dy == 0 && b <= 0) return image;
  const CGImage& bitmap = *image->CGImage();
  const int extraW = std::max(std::abs(dx), 2 * b), extraH = std::max(std::abs(dy), 2 * b);
  BitmapEffects::Canvas canvas(bitmap.width() + extraW, bitmap.height() + extraH);
  // Placement in the y-up space of a bitmap context, then turned to rows top down.
  const int x = std::max(b, dx < 0 ? -dx : 0), yUp = std::max(b, dy < 0 ? -dy : 0);
  // A positive dy means up, which is a smaller row number, hence top - dy below. With dy = -3 and
  // no blur the canvas is 3 rows taller, yUp is 3, top is 0 and the shadow starts at row 3.
  const int top = canvas.height - yUp - bitmap.height();
  BitmapEffects::paintShapeShadow(canvas, bitmap, x + dx, top - dy, b, color);
  BitmapEffects::paintOver(canvas, bitmap, x, top);
  return UIImage::imageWithCGImage(canvas.makeImage());
}

UIImage::Ptr maskWithColor(const UIImage::Ptr& image, const UIColor::Ptr& color) {
  // The black is never painted: zero offset and blur switch the shadow off.
  return maskWithColor(image, color, UIColor::blackColor(), CGSizeZero, 0);
}

UIImage::Ptr maskWithColor(const UIImage::Ptr& image, const UIColor::Ptr& color, const UIColor::Ptr& shadowColor,
                           CGSize shadowOffset, double shadowBlur) {
  if (!image || !image->CGImage()) return nullptr;
  const CGImage& bitmap = *image->CGImage();
  const double scale = image->scale();
  const CGSize size = image->size();
  // The tiny subtraction absorbs floating-point error: 22.0000000000001 stays 22 pixels instead of
  // becoming 23.
  const int canvasW = int(std::ceil((size.width + 10) * scale - 1e-9));
  const int canvasH = int(std::ceil((size.height + 10) * scale - 1e-9));
  if (canvasW < 1 || canvasH < 1) return nullptr;
  BitmapEffects::Canvas canvas(canvasW, canvasH);
  // An odd margin puts the spare pixel on the left and top: 11 spare pixels give x = 6.
  const int x = int(std::ceil((canvasW - bitmap.width()) / 2.0)), y = int(std::ceil((canvasH - bitmap.height()) / 2.0));
  // The shape: the receiver's alpha in the fill colour.
  const uint32_t fill = color ? color->argb32Premultiplied() : 0xFF000000u;
  std::vector<uint32_t> shapePixels(bitmap.pixelVector());
  // The fill is premultiplied already, so scaling all four channels by the pixel's alpha keeps the
  // result premultiplied. Adding 127 rounds to nearest: alpha 128 turns a channel of 100 into
  // (12800 + 127) / 255 = 50.
  for (auto& p : shapePixels) {
    const uint32_t a = p >> 24;
    auto ch = [&](int shift) { return ((((fill >> shift) & 0xFFu) * a + 127) / 255) << shift; };
    p = ch(24) | ch(16) | ch(8) | ch(0);
  }
  auto shape = CGImage::create(bitmap.width(), bitmap.height(), std::move(shapePixels), true);
  const bool hasShadow = shadowOffset.width != 0 || shadowOffset.height != 0 || shadowBlur > 0;
  if (hasShadow) {
    // Points become pixels through the scale, and y is added because rows run down here, unlike in
    // imageWithShadow.
    BitmapEffects::paintShapeShadow(canvas, *shape, x + wholePixels(shadowOffset.width * scale),
                                    y + wholePixels(shadowOffset.height * scale), shadowBlur * scale, shadowColor);
  }
  BitmapEffects::paintOver(canvas, *shape, x, y);
  return UIImage::imageWithCGImage(canvas.makeImage(), scale);
}

}  // namespace UIImageAlpha
