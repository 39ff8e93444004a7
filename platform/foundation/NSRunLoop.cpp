#include "NSRunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

#include "Clock.h"
#include "Log.h"
#include "MainThreadStretch.h"

namespace {
// A wait with no end of its own (an hour, then the loop looks again).
constexpr double kForever = 3600;
}  // namespace

NSRunLoop::NSRunLoop() : thread_(std::this_thread::get_id()) {}

NSRunLoop& NSRunLoop::main() {
  static auto* loop = new NSRunLoop();  // never destroyed: threads may post at exit
  return *loop;
}

void NSRunLoop::post(Block block, std::string origin) {
  std::shared_ptr<RunLoopEventSource> sleeping;
  {
    std::lock_guard lock(mutex_);
    blocks_.push_back(Source{std::move(block), std::move(origin)});
    sleeping = sleepingSource();
  }
  wake_.notify_all();
  if (sleeping) sleeping->wake();
}

NSRunLoop::TimerHandle NSRunLoop::scheduleAt(double fireTime, Block block, std::string origin) {
  TimerHandle handle;
  std::shared_ptr<RunLoopEventSource> sleeping;
  {
    std::lock_guard lock(mutex_);
    handle = nextSequence_++;
    timers_.emplace(std::make_pair(fireTime, handle), Source{std::move(block), std::move(origin)});
    timerFireTimes_.emplace(handle, fireTime);
    sleeping = sleepingSource();
  }
  wake_.notify_all();
  if (sleeping) sleeping->wake();
  return handle;
}

bool NSRunLoop::cancelTimer(TimerHandle handle) {
  Source dropped;  // destroyed outside the lock: captured objects may post
  std::lock_guard lock(mutex_);
  auto it = timerFireTimes_.find(handle);
  if (it == timerFireTimes_.end()) return false;
  auto timer = timers_.find({it->second, handle});
  if (timer != timers_.end()) {
    dropped = std::move(timer->second);
    timers_.erase(timer);
  }
  timerFireTimes_.erase(it);
  return true;
}

// Takes the next source to run, alternating between posted blocks and due
// timers so that neither can starve the other. Caller holds the lock.
NSRunLoop::Source NSRunLoop::takeReady(double now) {
  const bool timerDue = !timers_.empty() && timers_.begin()->first.first <= now;
  const bool blockReady = !blocks_.empty();
  if (timerDue && (preferTimer_ || !blockReady)) {
    auto it = timers_.begin();
    Source block = std::move(it->second);
    timerFireTimes_.erase(it->first.second);
    timers_.erase(it);
    preferTimer_ = false;
    return block;
  }
  if (blockReady) {
    Source block = std::move(blocks_.front());
    blocks_.pop_front();
    preferTimer_ = true;
    return block;
  }
  return {};
}

void NSRunLoop::runGuarded(const std::function<void()>& work, const std::string& origin) {
  // One place decides what an escaped exception does: a main-thread event
  // that fails is reported and dropped, and the client keeps running.
  try {
    work();
  } catch (const std::exception& e) {
    Log::error() << "run loop: an exception escaped " << (origin.empty() ? "a block or timer" : origin) << " ("
                 << e.what() << "); the event was dropped";
  } catch (...) {
    Log::error() << "run loop: an exception escaped " << (origin.empty() ? "a block or timer" : origin)
                 << " (not a std::exception); the event was dropped";
  }
}

bool NSRunLoop::runOnce(double maxWaitSeconds) {
  using namespace std::chrono;
  // A turn inside a running source ends that source's busy stretch; the
  // source's own work resumes when the turn returns.
  struct TurnMark {
    bool main;
    explicit TurnMark(bool onMain) : main(onMain) {
      if (main) MainThreadStretch::turnBegan();
    }
    ~TurnMark() {
      if (main) MainThreadStretch::turnEnded();
    }
  } turn(isMainThread());
  Source block;
  std::shared_ptr<RunLoopEventSource> source;
  {
    std::unique_lock lock(mutex_);
    block = takeReady(Clock::now());
    // The event source belongs to the loop's own thread.
    if (isMainThread()) source = eventSource_;
    // A stop() during this wait ends it; one made earlier does not, so the
    // loop still sleeps between sources after a run() has been stopped.
    const std::uint64_t stopsAtStart = stopCount_;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(maxWaitSeconds));
    while (!block && stopCount_ == stopsAtStart) {
      // Nothing is ready: the source handles its events (which may post
      // blocks) and says how long the loop may sleep.
      double sourceLimit = std::numeric_limits<double>::infinity();
      if (source) {
        lock.unlock();
        runGuarded([&] { sourceLimit = source->prepareToWait(); }, "the event source's handling");
        lock.lock();
        block = takeReady(Clock::now());
        if (block || stopCount_ != stopsAtStart) break;
      }
      const auto now = steady_clock::now();
      if (maxWaitSeconds <= 0 || now >= deadline) break;
      auto until = deadline;
      if (!Clock::isVirtual() && !timers_.empty()) {
        const double untilTimer = std::max(0.0, timers_.begin()->first.first - Clock::now());
        until = std::min(until, now + duration_cast<steady_clock::duration>(duration<double>(untilTimer)));
      }
      if (source) {
        if (sourceLimit < duration<double>(until - now).count())
          until = now + duration_cast<steady_clock::duration>(duration<double>(std::max(0.0, sourceLimit)));
        sourceWaiting_ = true;
        lock.unlock();
        source->wait(duration<double>(until - now).count());
        lock.lock();
        sourceWaiting_ = false;
      } else {
        wake_.wait_until(lock, until);
      }
      block = takeReady(Clock::now());
    }
  }
  if (!block) return false;
  if (turn.main) MainThreadStretch::sourceBegan();
  runGuarded(block.block, block.origin);
  if (source) runGuarded([&] { source->afterSource(); }, "the event source's handling");
  if (turn.main) MainThreadStretch::sourceEnded();
  return true;
}

void NSRunLoop::run() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = false;
  }
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
    }
    // stop() ends the wait, so the loop sleeps until its next source for as
    // long as that takes: an idle process does not wake to look.
    runOnce(kForever);
  }
}

void NSRunLoop::stop() {
  std::shared_ptr<RunLoopEventSource> sleeping;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    ++stopCount_;
    sleeping = sleepingSource();
  }
  wake_.notify_all();
  if (sleeping) sleeping->wake();
}

bool NSRunLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(realTimeoutSeconds));
  while (!done()) {
    const double left = duration<double>(deadline - steady_clock::now()).count();
    if (left <= 0) return done();
    runOnce(std::min(left, 0.05));
  }
  return true;
}

void NSRunLoop::drain() {
  while (runOnce(0.0)) {
  }
}

void NSRunLoop::advance(double seconds) {
  const double target = Clock::now() + seconds;
  drain();
  for (;;) {
    double fireTime;
    {
      std::lock_guard lock(mutex_);
      if (timers_.empty()) break;
      fireTime = timers_.begin()->first.first;
    }
    if (fireTime > target) break;
    Clock::setVirtualNow(fireTime);
    drain();
  }
  Clock::setVirtualNow(target);
  drain();
}

void NSRunLoop::reset() {
  std::deque<Source> blocks;
  std::map<std::pair<double, std::uint64_t>, Source> timers;
  {
    std::lock_guard lock(mutex_);
    blocks.swap(blocks_);
    timers.swap(timers_);
    timerFireTimes_.clear();
    stopped_ = false;
    preferTimer_ = false;
  }
  // `blocks` and `timers` are destroyed here, outside the lock.
}

std::size_t NSRunLoop::pendingBlockCount() const {
  std::lock_guard lock(mutex_);
  return blocks_.size();
}

std::size_t NSRunLoop::scheduledTimerCount() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

double NSRunLoop::nextTimerFireTime() const {
  std::lock_guard lock(mutex_);
  return timers_.empty() ? std::numeric_limits<double>::infinity() : timers_.begin()->first.first;
}

void NSRunLoop::setEventSource(std::shared_ptr<RunLoopEventSource> source) {
  std::shared_ptr<RunLoopEventSource> previous;  // released outside the lock
  std::lock_guard lock(mutex_);
  previous = std::move(eventSource_);
  eventSource_ = std::move(source);
}

std::shared_ptr<RunLoopEventSource> NSRunLoop::eventSource() const {
  std::lock_guard lock(mutex_);
  return eventSource_;
}
