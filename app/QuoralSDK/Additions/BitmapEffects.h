#pragma once
// Pixel work the image additions need beyond the drawing functions: masking
// a bitmap by a grey mask, and blurred coloured shadows of a shape, on
// premultiplied ARGB32 canvases (rows top to bottom).

#include <cstdint>
#include <vector>

#include "graphics/CGImage.h"
#include "graphics/UIColor.h"

namespace BitmapEffects {

// A canvas of width x height premultiplied ARGB32 pixels, transparent at first.
struct Canvas {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
  CGImageRef makeImage(bool hasAlpha = true) const { return CGImage::create(width, height, pixels, hasAlpha); }
};

// The image with each pixel scaled by the mask's grey level at the same
// place (white keeps, black clears); the mask is stretched to the image.
CGImageRef applyMask(const CGImage& image, const CGImage& mask);

// Paints `color` through the alpha of `shape` placed with its top left at
// (x, y), blurred by `blur` (pixels; 0 keeps it sharp), source-over onto the
// canvas. A null colour paints black.
void paintShapeShadow(Canvas& canvas, const CGImage& shape, int x, int y, double blur, const UIColor::Ptr& color);

// `image` source-over onto the canvas with its top left at (x, y).
void paintOver(Canvas& canvas, const CGImage& image, int x, int y);

}  // namespace BitmapEffects
