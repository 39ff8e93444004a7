#pragma once
// CGImage: an immutable bitmap in pixels, the storage under every UIImage.
//
// Pixels are 32-bit premultiplied ARGB in native byte order (0xAARRGGBB as a
// uint32_t), rows top to bottom, no padding: exactly Cairo's
// CAIRO_FORMAT_ARGB32 with stride width * 4, so a Cairo surface can read it in
// place.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Geometry.h"

// One unpremultiplied 8-bit RGBA pixel, for inspection.
struct RGBA8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const RGBA8&) const = default;
};

class CGImage {
 public:
  using Ptr = std::shared_ptr<CGImage>;

  // A bitmap of width x height (both >= 1) taking the pixels (width * height
  // values). Returns nullptr for an empty size or a pixel count mismatch.
  static Ptr create(int width, int height, std::vector<uint32_t> pixels, bool hasAlpha = true);
  // A bitmap filled with one premultiplied ARGB value.
  static Ptr createFilled(int width, int height, uint32_t argbPremultiplied, bool hasAlpha = true);

  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerRow() const { return width_ * 4; }
  // False when every pixel is known to be opaque (decoded JPEGs, opaque contexts).
  bool hasAlpha() const { return hasAlpha_; }
  const uint32_t* pixels() const { return pixels_.data(); }
  const std::vector<uint32_t>& pixelVector() const { return pixels_; }

  // The pixel at (x, y), unpremultiplied; transparent black outside the bitmap.
  RGBA8 pixelAt(int x, int y) const;

  CGImage(int width, int height, std::vector<uint32_t> pixels, bool hasAlpha);

 private:
  int width_ = 0, height_ = 0;
  bool hasAlpha_ = true;
  std::vector<uint32_t> pixels_;
};

using CGImageRef = std::shared_ptr<CGImage>;

inline size_t CGImageGetWidth(const CGImageRef& image) { return image ? size_t(image->width()) : 0; }
inline size_t CGImageGetHeight(const CGImageRef& image) { return image ? size_t(image->height()) : 0; }

// The part of the bitmap inside rect (in pixels), intersected with the bitmap
// and made integral; nullptr when nothing is left.
CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, CGRect rect);
