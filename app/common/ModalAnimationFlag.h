#pragma once
// The one process-wide flag that serialises animated modal transitions: the
// base screens' own presentations and dismissals and the navigation
// controller's share it, so only one runs at a time. A transition waits for
// the flag, sets it, and clears it 0.75 s after its animations began.
//
// Main thread only.

class ModalAnimationFlag {
 public:
  // How long a transition keeps the flag: its longest animation (0.7 s)
  // plus a margin.
  static constexpr double kHoldSeconds = 0.75;

  static bool isSet();
  // Serves the main run loop until the flag is clear, then sets it. The wait
  // is re-entrant: entered from a main-queue block it still runs the pending
  // clear. It is bounded: a flag whose clearing was lost (a reset run loop)
  // counts as clear once its hold time has passed. Under a virtual clock
  // nothing else moves time while the caller waits, so the wait moves it to
  // the next timer itself.
  static void waitAndSet();
  // Clears the flag `seconds` from now on the main queue.
  static void clearAfter(double seconds = kHoldSeconds);
  // Clears it at once (tests and resets).
  static void clear();
};
