#pragma once
// The process's memory as the system counts it, and handing freed heap
// memory back to the system.

#include <cstddef>

namespace ProcessMemory {

// Returns the whole pages of freed heap memory in every allocator arena (the
// main thread's and each worker thread's) to the system. The allocator keeps
// them otherwise for allocations to come, so a burst of work on many threads
// (an import decoding pages on every core) would stay resident at its peak.
void releaseFreeMemory();

// Resident memory of the process in bytes; 0 when the system does not say.
std::size_t residentBytes();

}  // namespace ProcessMemory
