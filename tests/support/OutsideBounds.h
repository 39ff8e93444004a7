#pragma once
// What a hostile reply may cost the client, measured in the test process:
// the longest stretch the main thread stayed busy without the run loop
// turning, and the peak resident memory. reset() starts a new measurement.

#include <cstddef>
#include <ctime>
#include <fstream>
#include <string>

#include "foundation/MainThreadStretch.h"

namespace OutsideBounds {

// Under AddressSanitizer the same work costs more: instrumented code runs
// several times slower, and freed memory waits in a quarantine (256 MB by
// default) before it is reused. The limits grow by this factor there; they
// still catch a reply whose cost is not bounded, which is orders of
// magnitude larger.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr unsigned kSanitizerFactor = 4;
inline constexpr unsigned kSanitizerMemoryFactor = 2;
#else
inline constexpr unsigned kSanitizerFactor = 1;
inline constexpr unsigned kSanitizerMemoryFactor = 1;
#endif

// Limits every case must keep: the window never stands still for longer,
// and memory stays near what real replies need.
inline constexpr double kMaxMainThreadStretchSeconds = 0.25 * kSanitizerFactor;
inline constexpr std::size_t kMaxResidentBytes = (std::size_t{400} << 20) * kSanitizerMemoryFactor;

// The calling thread's processor time, in seconds: what a piece of main-thread
// work costs whatever the load of other processes (as the stretch counts it).
inline double threadProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Peak resident size since the last reset (VmHWM), in bytes; 0 if unknown.
inline std::size_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

inline void reset() {
  MainThreadStretch::reset();
  // "5" resets the peak resident size to the current one (Linux 4.0 and later).
  std::ofstream("/proc/self/clear_refs") << "5";
}

inline double longestMainThreadStretch() { return MainThreadStretch::longestSeconds(); }

}  // namespace OutsideBounds
