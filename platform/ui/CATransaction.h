#pragma once
// CATransaction: groups the layer animations added between begin() and
// commit(). The completion block runs on the main run loop once every
// animation added in the transaction (and in transactions nested in it) has
// ended or been removed; with none it runs right after the commit. It always
// runs exactly once.

#include <functional>

#include "ui/CAMediaTimingFunction.h"

class CATransaction {
 public:
  static void begin();
  static void commit();
  // Commits any implicit state; here a no-op kept for callers.
  static void flush() {}

  // Applies to the innermost open transaction (ignored outside one).
  static void setCompletionBlock(std::function<void()> block);
  static bool disableActions();
  static void setDisableActions(bool disable);
  // Duration of implicit animations in this transaction (default 0.25 s).
  static double animationDuration();
  static void setAnimationDuration(double seconds);
  static CAMediaTimingFunction::Ptr animationTimingFunction();
  static void setAnimationTimingFunction(CAMediaTimingFunction::Ptr f);

  // Depth of open transactions (0 outside any).
  static int depth();
};
