#pragma once
// Delayed performs keyed by (target, name): run a block after a delay on the
// main run loop, cancel one pending perform or all of a target's. The target
// is only an identity; the block captures what it needs (weakly).

#include <functional>
#include <string>

class DelayedPerform {
 public:
  static void perform(const void* target, const std::string& name, double delay, std::function<void()> block);
  // Cancels every pending perform of `target` with this name.
  static void cancelPreviousPerformRequests(const void* target, const std::string& name);
  // Cancels every pending perform of `target`.
  static void cancelPreviousPerformRequests(const void* target);
  static bool hasPending(const void* target, const std::string& name);
  // Forgets every pending perform (tests, together with NSRunLoop::reset).
  static void reset();
};
