#pragma once
// Dispatch queues: the main queue is the main run loop; the global queue is a
// pool of worker threads for background work (archive scans, cache pruning).
// Once-only guards are std::call_once or function-local statics; locks are
// std::mutex.

#include <functional>

namespace Dispatch {
using Block = std::function<void()>;

// Runs `block` on the main run loop.
void asyncMain(Block block);
// Runs `block` on the main run loop after `seconds` by the process clock.
void afterMain(double seconds, Block block);
// Runs `block` on a background worker.
void asyncGlobal(Block block);
// Blocks until every global-queue block posted so far has finished.
void waitGlobalIdle();

bool isMainThread();
}  // namespace Dispatch
