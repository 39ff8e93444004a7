#pragma once
// The process clock behind NSDate::date() and every timer. The application
// runs on real time; tests switch to a virtual clock that only moves when the
// run loop is advanced (see NSRunLoop::advance).

class Clock {
 public:
  // Seconds since 1970.
  static double now();

  static void useReal();
  // Freezes time at `start` (seconds since 1970). Default: 2026-01-01 00:00 UTC.
  static void useVirtual(double start = 1767225600.0);
  static bool isVirtual();

  // Virtual clock only: moves time forward (never backward).
  static void setVirtualNow(double seconds);
};
