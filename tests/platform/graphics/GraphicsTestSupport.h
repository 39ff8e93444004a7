/*
 * Loads fixture bytes, builds a repeatable noisy bitmap and compares pixels within a tolerance, so
 * a test can go from a file or synthetic source to a colour check.
 */
#pragma once
// Helpers shared by the graphics tests: fixture bytes and synthetic images.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "foundation/Types.h"
#include "graphics/CGImage.h"

// A name that cannot be opened gives empty Data rather than an error, so the caller has to check
// for emptiness.
inline Data readFixture(const std::string& name) {
  std::ifstream in(std::string(KL_FIXTURES_DIR) + "/images/" + name, std::ios::binary);
  return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An opaque bitmap with a smooth gradient plus a little noise (JPEG-friendly).
inline CGImageRef makeGradient(int width, int height, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-8, 8);
  std::vector<uint32_t> px(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto clamp = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
      // The max keeps a one-pixel width from dividing by zero. At width 64, x = 63 gives 255, and
      // clamp absorbs noise beyond that.
      const uint32_t r = clamp(x * 255 / std::max(1, width - 1) + noise(rng));
      const uint32_t g = clamp(y * 255 / std::max(1, height - 1) + noise(rng));
      const uint32_t b = clamp(128 + noise(rng));
      px[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  return CGImage::create(width, height, std::move(px), false);
}

inline bool near(const RGBA8& p, int r, int g, int b, int a, int tolerance = 3) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance &&
         std::abs(p.a - a) <= tolerance;
}
