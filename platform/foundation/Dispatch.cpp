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
// A fixed pool of detached workers; it lives for the whole process. An idle
// worker waits on its own condition variable, and a new block is handed to
// the one that went idle last: back-to-back blocks (a page decoded after a
// page) run on the same warm thread, with its cache, stack and allocator
// arena, instead of going round every worker in turn. Blocks that find every
// worker busy wait in the queue, in order, for the first worker to finish.
class GlobalQueue {
 public:
  GlobalQueue() {
    const unsigned count = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) std::thread([this] { work(); }).detach();
  }

  void push(Dispatch::Block block) {
    if (!block) return;
    IdleWorker* woken = nullptr;
    {
      std::lock_guard lock(mutex_);
      ++unfinished_;
      if (idle_.empty()) {
        queue_.push_back(std::move(block));
      } else {
        woken = idle_.back();
        idle_.pop_back();
        woken->handed = std::move(block);
        woken->hasBlock = true;
      }
    }
    if (woken) woken->wake.notify_one();
  }

  void waitIdle() {
    std::unique_lock lock(mutex_);
    allFinished_.wait(lock, [this] { return unfinished_ == 0; });
  }

 private:
  struct IdleWorker {
    std::condition_variable wake;
    Dispatch::Block handed;
    bool hasBlock = false;
  };

  void work() {
    IdleWorker self;
    bool finishedOne = false;
    for (;;) {
      Dispatch::Block block;
      {
        std::unique_lock lock(mutex_);
        // A block's end and its worker's going idle happen under one lock:
        // once waitIdle() returns, the worker that ran last is the next one
        // handed a block.
        if (finishedOne && --unfinished_ == 0) allFinished_.notify_all();
        if (!queue_.empty()) {
          block = std::move(queue_.front());
          queue_.pop_front();
        } else {
          // A worker still to run its first block is cold: it queues
          // behind the warm ones, so a worker starting late never takes
          // the place of the one that just ran.
          if (finishedOne) idle_.push_back(&self);
          else idle_.insert(idle_.begin(), &self);
          self.wake.wait(lock, [&self] { return self.hasBlock; });
          block = std::move(self.handed);
          self.handed = nullptr;
          self.hasBlock = false;
        }
      }
      block();
      // Whatever the block captured goes before it counts as finished.
      block = nullptr;
      finishedOne = true;
    }
  }

  std::mutex mutex_;
  std::condition_variable allFinished_;
  // Blocks posted while every worker was busy.
  std::deque<Dispatch::Block> queue_;
  // Idle workers, the one that went idle last at the back; those that
  // never ran a block at the front.
  std::vector<IdleWorker*> idle_;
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
