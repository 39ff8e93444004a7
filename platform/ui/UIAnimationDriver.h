#pragma once
// Test and host control over every running animation.

#include <cstddef>

class UIAnimationDriver {
 public:
  // Ends every running animation at once, in the order they would have
  // ended, running their stops and completions (and those of animations the
  // completions start).
  static void finishAll();
  static std::size_t runningCount();
  // Forgets every running animation without callbacks (a test's clean start).
  static void reset();
};
