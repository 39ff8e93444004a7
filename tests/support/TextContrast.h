#pragma once
// Contrast of text as drawn, read from a rendered picture of the screen:
// the commonest colour of a rect is taken as the background the text stands
// on, the pixel farthest from it in luminance as the text. Ratios follow
// WCAG's relative luminance (sRGB), so 4.5 is the bar for body text.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "graphics/CGImage.h"
#include "graphics/Geometry.h"
#include "ui/UIScreen.h"

namespace TextContrast {

inline double luminance(RGBA8 p) {
  auto channel = [](std::uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(p.r) + 0.7152 * channel(p.g) + 0.0722 * channel(p.b);
}

inline double ratio(RGBA8 a, RGBA8 b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text drawn in `rect` (screen points) of `shot`, a
// picture of the whole screen; 1 for an empty rect.
inline double ofTextIn(const CGImageRef& shot, CGRect rect) {
  if (!shot) return 1;
  const double scale = static_cast<double>(shot->width()) / UIScreen::mainScreen().bounds().size.width;
  const int x0 = std::max(0, static_cast<int>(rect.origin.x * scale));
  const int y0 = std::max(0, static_cast<int>(rect.origin.y * scale));
  const int x1 = std::min(static_cast<int>(shot->width()), static_cast<int>(CGRectGetMaxX(rect) * scale));
  const int y1 = std::min(static_cast<int>(shot->height()), static_cast<int>(CGRectGetMaxY(rect) * scale));
  std::map<std::uint32_t, int> counts;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const RGBA8 p = shot->pixelAt(x, y);
      ++counts[(std::uint32_t(p.r) << 16) | (std::uint32_t(p.g) << 8) | p.b];
    }
  if (counts.empty()) return 1;
  const auto commonest =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  const RGBA8 background{std::uint8_t(commonest->first >> 16), std::uint8_t(commonest->first >> 8),
                         std::uint8_t(commonest->first), 255};
  double best = 1;
  for (const auto& [key, count] : counts) {
    (void)count;
    best = std::max(best, ratio(background, RGBA8{std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key), 255}));
  }
  return best;
}

}  // namespace TextContrast
