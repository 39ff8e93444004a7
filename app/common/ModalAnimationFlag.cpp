/*
 * Keeps one flag with an expiry time and a generation number, so that transitions take turns.
 * waitAndSet runs the main loop until the flag is free, then takes it under a new generation.
 * clearAfter schedules a clearing bound to the generation it finds, so it belongs after
 * waitAndSet.
 */
#include "common/ModalAnimationFlag.h"

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NSRunLoop.h"

namespace {

struct FlagState {
  bool set = false;
  // When the flag counts as clear even if no clearing ran.
  double expiresAt = 0;
  // Distinguishes clearings scheduled for earlier holds.
  unsigned generation = 0;
};

FlagState& state() {
  static FlagState s;
  return s;
}

// Margin past the hold time before a lost clearing is assumed.
constexpr double kExpiryMargin = 0.25;

}  // namespace

bool ModalAnimationFlag::isSet() {
  auto& s = state();
  return s.set && Clock::now() < s.expiresAt;
}

void ModalAnimationFlag::waitAndSet() {
  auto& s = state();
  auto& loop = NSRunLoop::main();
  while (s.set) {
    if (Clock::now() >= s.expiresAt) {
      Log::warn() << "modal animation flag outlived its hold; clearing it";
      break;
    }
    if (loop.runOnce(Clock::isVirtual() ? 0.0 : 0.05)) continue;
    if (Clock::isVirtual()) {
      // Stopping at the expiry bounds the wait when no timer is due before it; the clock is never
      // moved back.
      const double next = std::min(loop.nextTimerFireTime(), s.expiresAt);
      Clock::setVirtualNow(std::max(next, Clock::now()));
    }
  }
  s.set = true;
  // Taken at 10.0, the flag expires at 10.0 + 0.75 + 0.25 = 11.0.
  s.expiresAt = Clock::now() + kHoldSeconds + kExpiryMargin;
  ++s.generation;
}

void ModalAnimationFlag::clearAfter(double seconds) {
  auto& s = state();
  const unsigned generation = s.generation;
  s.expiresAt = std::max(s.expiresAt, Clock::now() + seconds + kExpiryMargin);
  Dispatch::afterMain(seconds, [generation] {
    auto& st = state();
    // A late clearing from an earlier hold must not end the current one.
    if (st.generation == generation) st.set = false;
  });
}

void ModalAnimationFlag::clear() {
  auto& s = state();
  s.set = false;
  ++s.generation;
}
