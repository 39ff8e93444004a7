#pragma once
// A process-wide count of the writes that changed any store: every save
// that committed and every store file removed. Something derived from a
// store's saved contents (a search index, a summary) notes the count it was
// built at and rebuilds once the count has moved on. The count only grows,
// so a cache never mistakes a later store state for the one it was built
// from; it may rebuild for another store's save, which is harmless.

#include <cstdint>

namespace StoreGeneration {

// The count now. Any thread.
std::uint64_t current();
// Called by the store after a change is written. Any thread.
void advance();

}  // namespace StoreGeneration
