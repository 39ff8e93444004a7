#pragma once
// What a hostile reply may cost the client, measured in the test process:
// the longest stretch the main thread stayed busy without the run loop
// turning, and the peak resident memory. reset() starts a new measurement.

#include <cstddef>
#include <fstream>
#include <string>

#include "foundation/MainThreadStretch.h"

namespace OutsideBounds {

// Limits every case must keep: the window never stands still for longer,
// and memory stays near what real replies need.
inline constexpr double kMaxMainThreadStretchSeconds = 0.25;
inline constexpr std::size_t kMaxResidentBytes = 400u << 20;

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
