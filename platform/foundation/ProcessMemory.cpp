/*
 * Hands freed heap pages back through malloc_trim, which does nothing without glibc, and reads the
 * resident size from /proc.
 */
#include "foundation/ProcessMemory.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace ProcessMemory {

void releaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

std::size_t residentBytes() {
  // statm: total and resident size, in pages.
  std::ifstream statm("/proc/self/statm");
  std::size_t total = 0, resident = 0;
  if (!(statm >> total >> resident)) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  // With 4096-byte pages, 1000 resident pages give 4096000 bytes.
  return page > 0 ? resident * static_cast<std::size_t>(page) : 0;
}

}  // namespace ProcessMemory
