/*
 * Builds bitmaps and reads them back, either one pixel at a time or as a cropped copy. Filling and
 * cropping both end in create, whose size check lets later reads index rows without checking the
 * buffer again.
 */
#include "graphics/CGImage.h"

#include <algorithm>
#include <cmath>

CGImage::CGImage(int width, int height, std::vector<uint32_t> pixels, bool hasAlpha)
    : width_(width), height_(height), hasAlpha_(hasAlpha), pixels_(std::move(pixels)) {}

CGImage::Ptr CGImage::create(int width, int height, std::vector<uint32_t> pixels, bool hasAlpha) {
  if (width <= 0 || height <= 0) return nullptr;
  if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return nullptr;
  return std::make_shared<CGImage>(width, height, std::move(pixels), hasAlpha);
}

CGImage::Ptr CGImage::createFilled(int width, int height, uint32_t argbPremultiplied, bool hasAlpha) {
  // Checked before the vector is built, since a negative size cast to size_t would ask for a huge
  // allocation.
  if (width <= 0 || height <= 0) return nullptr;
  return create(width, height, std::vector<uint32_t>(size_t(width) * size_t(height), argbPremultiplied), hasAlpha);
}

RGBA8 CGImage::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const uint32_t p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
  const uint8_t a = p >> 24;
  // Also keeps the division below from dividing by zero.
  if (a == 0) return {};
  // Adding a / 2 rounds to nearest: c = 64 with a = 128 gives 16384 / 128 = 128. The cap handles a
  // channel larger than its alpha.
  auto un = [a](uint32_t c) { return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
  return {un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF), a};
}

CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, CGRect rect) {
  if (!image) return nullptr;
  rect = CGRectStandardize(rect);
  // Integral: the smallest whole-pixel rect containing rect.
  const double x0 = std::floor(rect.origin.x), y0 = std::floor(rect.origin.y);
  // Rounds the far edges, not the size: x = 0.5 with width 2 ends at 2.5, so columns 0 to 2 are
  // kept, three rather than two.
  const double x1 = std::ceil(rect.origin.x + rect.size.width), y1 = std::ceil(rect.origin.y + rect.size.height);
  const CGRect clipped = CGRectIntersection(CGRectMake(x0, y0, x1 - x0, y1 - y0),
                                            CGRectMake(0, 0, image->width(), image->height()));
  if (CGRectIsEmpty(clipped)) return nullptr;
  const int cx = int(clipped.origin.x), cy = int(clipped.origin.y);
  const int cw = int(clipped.size.width), ch = int(clipped.size.height);
  std::vector<uint32_t> out(size_t(cw) * size_t(ch));
  for (int row = 0; row < ch; ++row) {
    const uint32_t* src = image->pixels() + size_t(cy + row) * size_t(image->width()) + size_t(cx);
    std::copy(src, src + cw, out.begin() + size_t(row) * size_t(cw));
  }
  return CGImage::create(cw, ch, std::move(out), image->hasAlpha());
}
