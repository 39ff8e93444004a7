#include "MainThreadStretch.h"

#include <time.h>

#include <algorithm>
#include <chrono>

namespace {
// The main thread's own processor time: what it spent busy, which a loaded
// machine's other work does not lengthen.
struct StretchClock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<StretchClock, duration>;
  static time_point now() {
    timespec spec{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
    return time_point(std::chrono::seconds(spec.tv_sec) + std::chrono::nanoseconds(spec.tv_nsec));
  }
};

// Main-thread state only: no lock.
struct StretchState {
  int depth = 0;                  // sources being run, nested ones included
  bool busy = false;              // a busy stretch is being timed
  StretchClock::time_point mark;  // when it started
  double longest = 0;
};

StretchState& stretchState() {
  static StretchState state;
  return state;
}

void closeStretch(StretchState& s) {
  if (!s.busy) return;
  s.longest = std::max(s.longest, std::chrono::duration<double>(StretchClock::now() - s.mark).count());
  s.busy = false;
}

void openStretch(StretchState& s) {
  s.busy = true;
  s.mark = StretchClock::now();
}
}  // namespace

double MainThreadStretch::longestSeconds() {
  auto& s = stretchState();
  if (s.busy) return std::max(s.longest, std::chrono::duration<double>(StretchClock::now() - s.mark).count());
  return s.longest;
}

void MainThreadStretch::reset() {
  auto& s = stretchState();
  s.longest = 0;
  if (s.busy) s.mark = StretchClock::now();
}

void MainThreadStretch::sourceBegan() {
  auto& s = stretchState();
  closeStretch(s);
  ++s.depth;
  openStretch(s);
}

void MainThreadStretch::sourceEnded() {
  auto& s = stretchState();
  closeStretch(s);
  s.depth = std::max(0, s.depth - 1);
  if (s.depth > 0) openStretch(s);
}

void MainThreadStretch::turnBegan() { closeStretch(stretchState()); }

void MainThreadStretch::turnEnded() {
  auto& s = stretchState();
  if (s.depth > 0) openStretch(s);
}
