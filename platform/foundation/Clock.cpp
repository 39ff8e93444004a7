/*
 * Serves the time from the system clock or from a stored virtual value, chosen by an atomic flag
 * on each call.
 */
#include "Clock.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<bool> gVirtual{false};
std::atomic<double> gVirtualNow{0.0};

double realNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

double Clock::now() { return gVirtual.load() ? gVirtualNow.load() : realNow(); }

void Clock::useReal() { gVirtual = false; }

void Clock::useVirtual(double start) {
  // Stored before the flag is raised, so a thread that sees virtual mode also sees this start
  // time.
  gVirtualNow = start;
  gVirtual = true;
}

bool Clock::isVirtual() { return gVirtual.load(); }

void Clock::setVirtualNow(double seconds) {
  double current = gVirtualNow.load();
  // A failed exchange reloads current, so a concurrent later time is kept.
  while (seconds > current && !gVirtualNow.compare_exchange_weak(current, seconds)) {
  }
}
