#include "library/import/PixelBudget.h"

#include <algorithm>

std::size_t PixelBudget::acquire(std::size_t pixels) {
  if (pixels == 0) return 0;
  std::unique_lock lock(mutex_);
  // A page above the whole allowance waits for an empty budget and then
  // takes all of it, so it runs alone and never waits for ever.
  const std::size_t reserved = std::min(pixels, capacity_);
  freed_.wait(lock, [&] { return held_ + reserved <= capacity_; });
  held_ += reserved;
  peak_ = std::max(peak_, held_);
  return reserved;
}

void PixelBudget::release(std::size_t reserved) {
  if (reserved == 0) return;
  {
    std::lock_guard lock(mutex_);
    held_ -= reserved;
  }
  freed_.notify_all();
}

std::size_t PixelBudget::peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}
