#pragma once
// Bitmaps shrunk to the pixel size they are drawn at, kept so that drawing a
// large image (a 1600 x 2400 page in a small view) on every frame filters it
// down once instead of every time. An entry lives until its source bitmap is
// gone, or it is the least recently used when the cache is over its budget.
// Thread-safe.

#include <cstddef>
#include <memory>

#include "graphics/CGImage.h"

class ScaledImageCache {
 public:
  static ScaledImageCache& shared();

  // `source` filtered down to width x height pixels; nullptr when the size is
  // empty or not smaller than the source.
  CGImageRef scaled(const CGImageRef& source, int width, int height);

  // The most bytes of scaled bitmaps kept (default 48 MB); a smaller budget
  // drops the least recently used at once.
  void setByteLimit(size_t bytes);
  size_t byteLimit() const;
  size_t byteCount() const;
  size_t entryCount() const;
  void removeAll();

  ScaledImageCache();
  ~ScaledImageCache();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
