#pragma once
// Finding a drawn caret in a rendered picture: the caret is the platform's
// blue bar (ui/TextCaret.h), so its pixels are told apart from text, page
// and theme colours by being strongly blue.

#include <algorithm>

#include "graphics/CGImage.h"
#include "graphics/Geometry.h"

namespace CaretPixels {

inline bool isCaretBlue(const RGBA8& p) { return p.b > 180 && p.r < 120 && p.g < 160 && p.a > 200; }

// Caret-blue pixels in `rect` (points) of a picture drawn at `scale`.
inline int countIn(const CGImageRef& image, CGRect rect, double scale = 1) {
  if (!image) return 0;
  const int x0 = std::max(0, int(rect.origin.x * scale)), y0 = std::max(0, int(rect.origin.y * scale));
  const int x1 = std::min(image->width(), int(CGRectGetMaxX(rect) * scale + 0.999));
  const int y1 = std::min(image->height(), int(CGRectGetMaxY(rect) * scale + 0.999));
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (isCaretBlue(image->pixelAt(x, y))) ++n;
  return n;
}

}  // namespace CaretPixels
