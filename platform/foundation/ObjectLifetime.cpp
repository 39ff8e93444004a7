#include "foundation/ObjectLifetime.h"

#include <array>
#include <atomic>
#include <mutex>

namespace ObjectLifetime {
namespace {

// A few tables register once at their first use; fixed arrays of atomics
// let every object end read the lists without a lock.
std::array<std::atomic<EndObserver>, 8> observers{};
std::array<std::atomic<ObjectEndObserver>, 8> objectObservers{};
std::mutex registration;

template <typename Observer>
bool addTo(std::array<std::atomic<Observer>, 8>& list, Observer observer) {
  if (!observer) return false;
  std::lock_guard lock(registration);
  for (auto& slot : list) {
    auto current = slot.load(std::memory_order_acquire);
    if (current == observer) return true;
    if (!current) {
      slot.store(observer, std::memory_order_release);
      return true;
    }
  }
  return false;
}

}  // namespace

bool addEndObserver(EndObserver observer) { return addTo(observers, observer); }

bool addObjectEndObserver(ObjectEndObserver observer) { return addTo(objectObservers, observer); }

void objectDidEnd(const void* object) {
  for (auto& slot : objectObservers) {
    auto observer = slot.load(std::memory_order_acquire);
    if (!observer) break;
    observer(object);
  }
  for (auto& slot : observers) {
    auto observer = slot.load(std::memory_order_acquire);
    if (!observer) break;
    observer();
  }
}

}  // namespace ObjectLifetime
