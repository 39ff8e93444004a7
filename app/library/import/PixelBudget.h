#pragma once
// A shared allowance of decoded pixels for the page workers of an import: a
// worker reserves a page's pixels before decoding it and gives them back once
// its JPEG is written, waiting while the others hold too many. A single page
// larger than the whole allowance still goes, alone.

#include <condition_variable>
#include <cstddef>
#include <mutex>

class PixelBudget {
 public:
  explicit PixelBudget(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}
  PixelBudget(const PixelBudget&) = delete;
  PixelBudget& operator=(const PixelBudget&) = delete;

  // Blocks until `pixels` fit (or nothing else is held); answers what was
  // reserved, to be handed back to release().
  std::size_t acquire(std::size_t pixels);
  void release(std::size_t reserved);

  std::size_t capacity() const { return capacity_; }
  // The most pixels held at once so far.
  std::size_t peak() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t held_ = 0;
  std::size_t peak_ = 0;
};

// Holds a reservation for one scope.
class PixelReservation {
 public:
  PixelReservation(PixelBudget& budget, std::size_t pixels) : budget_(budget), reserved_(budget.acquire(pixels)) {}
  ~PixelReservation() { budget_.release(reserved_); }
  PixelReservation(const PixelReservation&) = delete;
  PixelReservation& operator=(const PixelReservation&) = delete;

 private:
  PixelBudget& budget_;
  std::size_t reserved_;
};
