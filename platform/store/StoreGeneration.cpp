/*
 * Holds one atomic counter, starting at 1; acquire and release ordering lets a reader that sees a
 * new count also see the writes made before it.
 */
#include "store/StoreGeneration.h"

#include <atomic>

namespace StoreGeneration {
namespace {

std::atomic<std::uint64_t> count{1};

}  // namespace

std::uint64_t current() { return count.load(std::memory_order_acquire); }

void advance() { count.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace StoreGeneration
