/*
 * Masks, tints and composites bitmaps one 32-bit pixel at a time, with alpha in the top byte.
 * scalePixel fades a pixel and over lays one on another; the public functions loop over images
 * with these two. paintShapeShadow first copies the shape's alpha into a float plane as large as
 * the canvas, blurs that, then tints it. Both painters composite onto what the canvas already
 * holds, so a shadow must be painted before the shape that lies on it.
 */
#include "QuoralSDK/Additions/BitmapEffects.h"

#include <algorithm>
#include <cmath>

namespace BitmapEffects {

namespace {

// Adding 127 before the division rounds to the nearest value: 255 at factor 128 gives 32767 / 255
// = 128, and factor 255 returns the channel unchanged. Alpha is scaled with the colours, which
// keeps the pixel premultiplied.
uint32_t scalePixel(uint32_t p, uint32_t factor /* 0..255 */) {
  auto ch = [&](int shift) { return ((((p >> shift) & 0xFFu) * factor + 127) / 255) << shift; };
  return ch(24) | ch(16) | ch(8) | ch(0);
}

uint32_t over(uint32_t src, uint32_t dst) {
  const uint32_t inverse = 255 - (src >> 24);
  auto ch = [&](int shift) {
    const uint32_t v = ((src >> shift) & 0xFFu) + (((dst >> shift) & 0xFFu) * inverse + 127) / 255;
    // The clamp stops a sum above 255 from spilling into the neighbouring channel, which can
    // happen when a colour is larger than its alpha.
    return std::min<uint32_t>(v, 255) << shift;
  };
  return ch(24) | ch(16) | ch(8) | ch(0);
}

// One horizontal then one vertical running-sum pass of a box of radius r.
void boxBlur(std::vector<float>& plane, int w, int h, int r) {
  if (r <= 0) return;
  std::vector<float> line;
  auto pass = [&](int count, int length, auto index) {
    line.resize(size_t(length));
    for (int c = 0; c < count; ++c) {
      double sum = 0;
      const double norm = 1.0 / (2 * r + 1);
      // Samples beyond the ends count as 0, so the blur fades out towards the canvas edges.
      auto at = [&](int i) { return (i < 0 || i >= length) ? 0.0 : double(plane[index(c, i)]); };
      for (int i = -r; i <= r; ++i) sum += at(i);
      for (int i = 0; i < length; ++i) {
        // Results go to a separate line because the sliding window still needs the unblurred
        // values behind it. With r = 1, the values 0 0 3 0 0 become 0 1 1 1 0.
        line[size_t(i)] = float(sum * norm);
        // Moves the window one step by adding the entering sample and removing the leaving one, so
        // the cost per pixel does not grow with r.
        sum += at(i + r + 1) - at(i - r);
      }
      for (int i = 0; i < length; ++i) plane[index(c, i)] = line[size_t(i)];
    }
  };
  pass(h, w, [w](int row, int i) { return size_t(row) * size_t(w) + size_t(i); });
  pass(w, h, [w](int col, int i) { return size_t(i) * size_t(w) + size_t(col); });
}

}  // namespace

CGImageRef applyMask(const CGImage& image, const CGImage& mask) {
  const int w = image.width(), h = image.height();
  std::vector<uint32_t> out(image.pixelVector());
  for (int y = 0; y < h; ++y) {
    // Picks the nearest mask row by proportion: for an image 4 high and a mask 2 high, rows 0 and
    // 1 read mask row 0, rows 2 and 3 read row 1.
    const int my = std::min(mask.height() - 1, y * mask.height() / h);
    for (int x = 0; x < w; ++x) {
      const int mx = std::min(mask.width() - 1, x * mask.width() / w);
      // One colour byte is enough, as the channels of a grey pixel are equal.
      const uint32_t grey = (mask.pixels()[size_t(my) * size_t(mask.width()) + size_t(mx)] >> 16) & 0xFFu;
      auto& p = out[size_t(y) * size_t(w) + size_t(x)];
      p = scalePixel(p, grey);
    }
  }
  return CGImage::create(w, h, std::move(out), true);
}

void paintShapeShadow(Canvas& canvas, const CGImage& shape, int x, int y, double blur, const UIColor::Ptr& color) {
  std::vector<float> plane(canvas.pixels.size(), 0.f);
  for (int sy = 0; sy < shape.height(); ++sy) {
    const int cy = y + sy;
    if (cy < 0 || cy >= canvas.height) continue;
    for (int sx = 0; sx < shape.width(); ++sx) {
      const int cx = x + sx;
      if (cx < 0 || cx >= canvas.width) continue;
      plane[size_t(cy) * size_t(canvas.width) + size_t(cx)] =
          float(shape.pixels()[size_t(sy) * size_t(shape.width()) + size_t(sx)] >> 24) / 255.f;
    }
  }
  // Three box passes come close to a Gaussian of about blur / 2.
  const int radius = std::isfinite(blur) && blur > 0 ? std::max(1, int(std::lround(blur / 2))) : 0;
  // A zero, negative or non-finite blur gives radius 0, and boxBlur then returns at once. A blur
  // of 5 gives lround(2.5) = 3.
  for (int i = 0; i < 3; ++i) boxBlur(plane, canvas.width, canvas.height, radius);
  const uint32_t tint = color ? color->argb32Premultiplied() : 0xFF000000u;
  for (size_t i = 0; i < plane.size(); ++i) {
    const auto factor = uint32_t(std::lround(std::clamp(plane[i], 0.f, 1.f) * 255.f));
    if (factor) canvas.pixels[i] = over(scalePixel(tint, factor), canvas.pixels[i]);
  }
}

void paintOver(Canvas& canvas, const CGImage& image, int x, int y) {
  for (int sy = 0; sy < image.height(); ++sy) {
    const int cy = y + sy;
    if (cy < 0 || cy >= canvas.height) continue;
    for (int sx = 0; sx < image.width(); ++sx) {
      const int cx = x + sx;
      if (cx < 0 || cx >= canvas.width) continue;
      auto& dst = canvas.pixels[size_t(cy) * size_t(canvas.width) + size_t(cx)];
      dst = over(image.pixels()[size_t(sy) * size_t(image.width()) + size_t(sx)], dst);
    }
  }
}

}  // namespace BitmapEffects
