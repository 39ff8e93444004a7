// Freed heap memory goes back to the system when asked, also the memory a
// worker thread freed in its own allocator arena (as after an import).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/ProcessMemory.h"

namespace {

TEST(ProcessMemory, FreedMemoryOfAWorkerThreadGoesBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's allocator keeps freed blocks in quarantine and does
  // not hand them back through malloc_trim, so there is nothing to measure.
  GTEST_SKIP() << "the C library's allocator is replaced under AddressSanitizer";
#endif
  constexpr std::size_t kBlock = 64 << 10;  // below the size the allocator maps on its own
  constexpr std::size_t kBlocks = 512;      // 32 MiB in all
  void* pin = nullptr;
  std::thread worker([&] {
    std::vector<char*> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
      auto* block = static_cast<char*>(std::malloc(kBlock));
      ASSERT_NE(block, nullptr);
      std::memset(block, 1, kBlock);
      blocks.push_back(block);
    }
    // Allocated last (no freed space of its size lies before it), it keeps
    // the freed blocks from being the end of the arena, which the allocator
    // would shrink by itself.
    pin = std::malloc(kBlock);
    ASSERT_NE(pin, nullptr);
    std::memset(pin, 1, kBlock);
    for (auto* block : blocks) std::free(block);
  });
  worker.join();

  const std::size_t before = ProcessMemory::residentBytes();
  ProcessMemory::releaseFreeMemory();
  const std::size_t after = ProcessMemory::residentBytes();
  std::free(pin);
  ASSERT_GT(before, after);
  EXPECT_GE(before - after, kBlock * kBlocks / 2);
}

}  // namespace
