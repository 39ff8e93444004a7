#pragma once
// The main run loop: posted blocks and timers, run in order on the main
// thread. Posting and scheduling are safe from any thread. runOnce() is
// re-entrant, so a block may spin a nested loop that still runs other blocks
// and due timers. With an event source installed (the host's window), the
// loop lets it work whenever nothing is ready and sleeps in it instead of on
// its own condition variable.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "foundation/RunLoopEventSource.h"

class NSRunLoop {
 public:
  using Block = std::function<void()>;
  using TimerHandle = std::uint64_t;

  // The process-wide main run loop, bound to the thread that first asks for it.
  static NSRunLoop& main();

  // Queues a block; blocks run in posting order.
  void post(Block block);
  // Runs `block` once when the clock reaches `fireTime` (seconds since 1970).
  // Timers due at the same time run in scheduling order.
  TimerHandle scheduleAt(double fireTime, Block block);
  // Drops a scheduled timer; true when it had not fired yet.
  bool cancelTimer(TimerHandle handle);

  // Handles one source (a posted block or a due timer). With nothing ready it
  // waits up to `maxWaitSeconds` of real time for one. True if it ran one.
  bool runOnce(double maxWaitSeconds = 0.0);
  // Runs until stop() is called.
  void run();
  void stop();
  // Runs sources until `done()` answers true or `realTimeoutSeconds` of real
  // time pass. Timers fire by the process clock (virtual or real).
  bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds);
  // Runs every posted block and every timer due by the clock now.
  void drain();
  // Virtual clock: moves time forward by `seconds`, running every timer that
  // falls due in time order (including ones scheduled along the way) with the
  // clock set to each timer's fire time.
  void advance(double seconds);

  // Drops every queued block and timer (tests start clean).
  void reset();
  bool isMainThread() const { return std::this_thread::get_id() == thread_; }
  void bindToCurrentThread() { thread_ = std::this_thread::get_id(); }
  std::size_t pendingBlockCount() const;
  std::size_t scheduledTimerCount() const;
  // Fire time of the earliest timer, or +infinity.
  double nextTimerFireTime() const;

  // The source the loop's own thread sleeps on; nullptr restores the loop's
  // own waiting. Blocks, timers and stop() from any thread wake it.
  void setEventSource(std::shared_ptr<RunLoopEventSource> source);
  std::shared_ptr<RunLoopEventSource> eventSource() const;

 private:
  NSRunLoop();
  Block takeReady(double now);
  // Wakes the event source when the loop sleeps in it. Caller holds the lock;
  // the answer is woken outside it.
  std::shared_ptr<RunLoopEventSource> sleepingSource() const { return sourceWaiting_ ? eventSource_ : nullptr; }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Block> blocks_;
  std::map<std::pair<double, std::uint64_t>, Block> timers_;
  std::map<TimerHandle, double> timerFireTimes_;
  std::uint64_t nextSequence_ = 1;
  bool preferTimer_ = false;
  bool stopped_ = false;
  std::uint64_t stopCount_ = 0;
  std::thread::id thread_;
  std::shared_ptr<RunLoopEventSource> eventSource_;
  bool sourceWaiting_ = false;
};
