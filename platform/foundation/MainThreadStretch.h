#pragma once
// Measures how long the main thread stays busy inside the run loop's sources
// without the loop getting a turn: the longest such stretch is how long the
// window would have stood still. A block that spins a nested loop is busy
// only up to the nested turn and again after it, so a modal wait does not
// count as one long stretch. Only the main run loop's thread reports here.

class MainThreadStretch {
 public:
  // The longest stretch since the last reset, in seconds of the main
  // thread's processor time (so the figure does not grow with the load of
  // other processes).
  static double longestSeconds();
  static void reset();

  // Called by the run loop: a source starts and ends, and a turn of the loop
  // starts and ends inside a source (nesting).
  static void sourceBegan();
  static void sourceEnded();
  static void turnBegan();
  static void turnEnded();
};
