#include "Dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Clock.h"
#include "NSRunLoop.h"

namespace {
// A fixed pool of detached workers; it lives for the whole process.
class GlobalQueue {
 public:
  GlobalQueue() {
    const unsigned count = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) std::thread([this] { work(); }).detach();
  }

  void push(Dispatch::Block block) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(block));
      ++unfinished_;
    }
    wake_.notify_one();
  }

  void waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return unfinished_ == 0; });
  }

 private:
  void work() {
    for (;;) {
      Dispatch::Block block;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !queue_.empty(); });
        block = std::move(queue_.front());
        queue_.pop_front();
      }
      block();
      block = nullptr;
      {
        std::lock_guard lock(mutex_);
        if (--unfinished_ == 0) idle_.notify_all();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Dispatch::Block> queue_;
  std::size_t unfinished_ = 0;
};

GlobalQueue& globalQueue() {
  static auto* q = new GlobalQueue();
  return *q;
}
}  // namespace

namespace Dispatch {
void asyncMain(Block block) { NSRunLoop::main().post(std::move(block)); }

void afterMain(double seconds, Block block) {
  NSRunLoop::main().scheduleAt(Clock::now() + seconds, std::move(block));
}

void asyncGlobal(Block block) { globalQueue().push(std::move(block)); }

void waitGlobalIdle() { globalQueue().waitIdle(); }

bool isMainThread() { return NSRunLoop::main().isMainThread(); }
}  // namespace Dispatch
