#include "foundation/ObjectLifetime.h"

#include <array>
#include <atomic>
#include <mutex>

namespace ObjectLifetime {
namespace {

// A few tables register once at their first use; a fixed array of atomics
// lets every object end read the list without a lock.
std::array<std::atomic<EndObserver>, 8> observers{};
std::mutex registration;

}  // namespace

bool addEndObserver(EndObserver observer) {
  if (!observer) return false;
  std::lock_guard lock(registration);
  for (auto& slot : observers) {
    auto current = slot.load(std::memory_order_acquire);
    if (current == observer) return true;
    if (!current) {
      slot.store(observer, std::memory_order_release);
      return true;
    }
  }
  return false;
}

void objectDidEnd() {
  for (auto& slot : observers) {
    auto observer = slot.load(std::memory_order_acquire);
    if (!observer) return;
    observer();
  }
}

}  // namespace ObjectLifetime
