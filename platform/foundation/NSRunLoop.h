#pragma once
// The main run loop: posted blocks and timers, run in order on the main
// thread. Posting and scheduling are safe from any thread. runOnce() is
// re-entrant, so a block may spin a nested loop that still runs other blocks
// and due timers. With an event source installed (the host's window), the
// loop lets it work whenever nothing is ready and sleeps in it instead of on
// its own condition variable.
//
// An exception that escapes a block, a timer or the event source's handling
// never leaves the loop: it is logged (with the block's origin when the
// poster named one), that one event is dropped, and the loop runs on.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "foundation/RunLoopEventSource.h"

class NSRunLoop {
 public:
  using Block = std::function<void()>;
  using TimerHandle = std::uint64_t;

  // The process-wide main run loop, bound to the thread that first asks for it.
  static NSRunLoop& main();

  // Queues a block; blocks run in posting order. `origin` names where the
  // block comes from for the log line of an exception escaping it (no
  // secrets: it is logged as it stands).
  void post(Block block, std::string origin = {});
  // Runs `block` once when the clock reaches `fireTime` (seconds since 1970).
  // Timers due at the same time run in scheduling order.
  TimerHandle scheduleAt(double fireTime, Block block, std::string origin = {});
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
  // A block and what the log calls it.
  struct Source {
    Block block;
    std::string origin;
    explicit operator bool() const { return static_cast<bool>(block); }
  };

  NSRunLoop();
  Source takeReady(double now);
  // Runs `work`; an exception escaping it is logged as coming from `origin`
  // and goes no further.
  static void runGuarded(const std::function<void()>& work, const std::string& origin);
  // Wakes the event source when the loop sleeps in it. Caller holds the lock;
  // the answer is woken outside it.
  std::shared_ptr<RunLoopEventSource> sleepingSource() const { return sourceWaiting_ ? eventSource_ : nullptr; }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Source> blocks_;
  std::map<std::pair<double, std::uint64_t>, Source> timers_;
  std::map<TimerHandle, double> timerFireTimes_;
  std::uint64_t nextSequence_ = 1;
  bool preferTimer_ = false;
  bool stopped_ = false;
  std::uint64_t stopCount_ = 0;
  std::thread::id thread_;
  std::shared_ptr<RunLoopEventSource> eventSource_;
  bool sourceWaiting_ = false;
};
