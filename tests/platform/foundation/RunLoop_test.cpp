#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "foundation/Clock.h"
#include "foundation/DelayedPerform.h"
#include "foundation/Log.h"
#include "foundation/MainThreadStretch.h"
#include "foundation/Dispatch.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimer.h"
#include "foundation/RunLoopEventSource.h"

namespace {
class RunLoopTest : public KLTest {};

TEST_F(RunLoopTest, NestedRunInsideABlockStillRunsQueuedBlocksAndDueTimers) {
  std::vector<std::string> order;
  Dispatch::asyncMain([&] {
    order.push_back("outer-start");
    Dispatch::asyncMain([&] { order.push_back("queued"); });
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.25, false, [&](NSTimer&) { order.push_back("timer"); });
    Clock::setVirtualNow(Clock::now() + 0.25);
    // A modal wait: spin a nested loop until the block and the timer have run.
    NSRunLoop::main().runUntil([&] { return order.size() == 3; }, 5.0);
    order.push_back("outer-end");
  });
  clock.drain();
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order.front(), "outer-start");
  EXPECT_EQ(order.back(), "outer-end");
}

TEST_F(RunLoopTest, TimersAndDelayedPerformsFireInTimeOrderAndCancelledOnesNever) {
  std::vector<std::string> fired;
  int target = 0;
  auto late = NSTimer::scheduledTimerWithTimeInterval(3.0, false, [&](NSTimer&) { fired.push_back("timer3"); });
  auto early = NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer&) {
    fired.push_back("timer1");
    // Scheduled while advancing: still runs within the same advance, in order.
    DelayedPerform::perform(&target, "chained", 0.5, [&] { fired.push_back("chained1.5"); });
  });
  auto cancelled = NSTimer::scheduledTimerWithTimeInterval(2.0, false, [&](NSTimer&) { fired.push_back("cancelled"); });
  DelayedPerform::perform(&target, "perform", 2.5, [&] { fired.push_back("perform2.5"); });
  DelayedPerform::perform(&target, "gone", 2.0, [&] { fired.push_back("gone"); });
  DelayedPerform::perform(&fired, "other", 2.2, [&] { fired.push_back("other"); });
  cancelled->invalidate();
  DelayedPerform::cancelPreviousPerformRequests(&target, "gone");
  DelayedPerform::cancelPreviousPerformRequests(&fired);

  clock.advance(5.0);
  EXPECT_EQ(fired, (std::vector<std::string>{"timer1", "chained1.5", "perform2.5", "timer3"}));
  EXPECT_FALSE(early->isValid());
}

TEST_F(RunLoopTest, RepeatingTimerFiresEveryIntervalAndPausesAtDistantFuture) {
  int count = 0;
  auto timer = NSTimer::scheduledTimerWithTimeInterval(600, true, [&](NSTimer&) { ++count; });
  clock.advance(1800);
  EXPECT_EQ(count, 3);
  timer->setFireDate(NSDate::distantFuture());
  clock.advance(6000);
  EXPECT_EQ(count, 3);
  timer->setFireDate(NSDate::date());
  clock.drain();
  EXPECT_EQ(count, 4);
  timer->invalidate();
  clock.advance(6000);
  EXPECT_EQ(count, 4);
}

TEST_F(RunLoopTest, TimerInvalidatingItselfFromItsBlockStops) {
  int count = 0;
  auto timer = NSTimer::scheduledTimerWithTimeInterval(1, true, [&](NSTimer& t) {
    if (++count == 2) t.invalidate();
  });
  clock.advance(10);
  EXPECT_EQ(count, 2);
}

TEST_F(RunLoopTest, AnExceptionEscapingABlockOrTimerIsLoggedWithItsOriginAndTheLoopRunsOn) {
  std::vector<std::string> lines;
  Log::setSink([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) lines.emplace_back(text);
  });
  struct SinkRestored {
    ~SinkRestored() { Log::setSink({}); }
  } restored;
  struct Case {
    const char* name;
    std::function<void(NSRunLoop::Block)> schedule;
    std::function<void()> thrower;
    const char* logged;  // in the log line
  };
  auto& loop = NSRunLoop::main();
  const Case cases[] = {
      {"labelled block", [&](NSRunLoop::Block b) { loop.post(std::move(b), "the answer to GET http://h/x"); },
       [] { throw std::runtime_error("bad type"); }, "the answer to GET http://h/x (bad type)"},
      {"plain block", [&](NSRunLoop::Block b) { Dispatch::asyncMain(std::move(b)); },
       [] { throw std::out_of_range("no key"); }, "a block or timer (no key)"},
      {"timer", [&](NSRunLoop::Block b) { loop.scheduleAt(Clock::now() + 1, std::move(b)); },
       [] { throw 42; }, "a block or timer (not a std::exception)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    std::vector<std::string> ran;
    c.schedule([&ran, &c] {
      ran.push_back("thrower");
      c.thrower();
      ran.push_back("after throw");
    });
    c.schedule([&ran] { ran.push_back("next"); });
    clock.advance(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"thrower", "next"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
  }
}

TEST_F(RunLoopTest, GlobalQueueWorkPostsBackToMain) {
  std::atomic<int> ranOnMain{0};
  for (int i = 0; i < 8; ++i) {
    Dispatch::asyncGlobal([&] {
      EXPECT_FALSE(Dispatch::isMainThread());
      Dispatch::asyncMain([&] { if (Dispatch::isMainThread()) ++ranOnMain; });
    });
  }
  Dispatch::waitGlobalIdle();
  clock.drain();
  EXPECT_EQ(ranOnMain.load(), 8);
}
}  // namespace

TEST_F(RunLoopTest, RunUntilStillSleepsBetweenSourcesAfterAStop) {
  NSRunLoop::main().stop();
  // Nothing is queued: the loop waits for a source and asks its predicate a
  // handful of times, whether or not a stop() came before.
  long calls = 0;
  EXPECT_FALSE(NSRunLoop::main().runUntil([&] { return ++calls < 0; }, 0.3));
  EXPECT_LT(calls, 100);

  // A block posted later still ends the wait at once.
  bool ran = false;
  Dispatch::asyncMain([&] { ran = true; });
  EXPECT_TRUE(NSRunLoop::main().runUntil([&] { return ran; }, 5.0));
}

namespace {
// An event source that sleeps until woken (never by itself; a rescue after
// 20 s keeps a fault from hanging the test) and records what the loop asks.
class SleepingSource : public RunLoopEventSource {
 public:
  double limit = std::numeric_limits<double>::infinity();
  std::function<void()> onPrepare;
  std::atomic<int> prepared{0}, served{0}, waits{0};
  std::vector<double> waitedFor;
  bool rescued = false;

  double prepareToWait() override {
    ++prepared;
    if (onPrepare) onPrepare();
    return limit;
  }
  void afterSource() override { ++served; }
  void wait(double seconds) override {
    waitedFor.push_back(seconds);
    std::unique_lock lock(mutex_);
    ++waits;
    if (!woken_.wait_for(lock, std::chrono::seconds(20), [&] { return wakes_ > 0; })) rescued = true;
    wakes_ = 0;
  }
  void wake() override {
    {
      std::lock_guard lock(mutex_);
      ++wakes_;
    }
    woken_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
};

class RunLoopEventSourceTest : public KLTest {
 protected:
  void TearDown() override {
    NSRunLoop::main().setEventSource(nullptr);
    KLTest::TearDown();
  }
};

TEST_F(RunLoopEventSourceTest, WorkFromAnotherThreadWakesTheLoopSleepingInItsSource) {
  struct Case {
    const char* name;
    std::function<void(bool& ran)> add;  // called on another thread
  };
  const std::vector<Case> cases = {
      {"posted block", [](bool& ran) { NSRunLoop::main().post([&ran] { ran = true; }); }},
      {"timer due now", [](bool& ran) { NSRunLoop::main().scheduleAt(Clock::now(), [&ran] { ran = true; }); }},
      {"stop", [](bool& ran) {
         ran = true;
         NSRunLoop::main().stop();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = std::make_shared<SleepingSource>();
    NSRunLoop::main().setEventSource(source);
    bool ran = false;
    // The other thread adds its work once the loop sleeps in the source.
    std::thread other([&] {
      while (source->waits.load() == 0) std::this_thread::yield();
      c.add(ran);
    });
    const bool handled = NSRunLoop::main().runOnce(30.0);
    other.join();
    EXPECT_FALSE(source->rescued);
    EXPECT_TRUE(ran);
    EXPECT_GE(source->prepared.load(), 1);
    // A block or a timer ran and the source was served after it; a stop ends the wait with nothing run.
    EXPECT_EQ(handled, std::string(c.name) != "stop");
    EXPECT_EQ(source->served.load(), handled ? 1 : 0);
  }
}

TEST_F(RunLoopEventSourceTest, TheSourceWorksBeforeEverySleepAndBoundsItsLength) {
  auto source = std::make_shared<SleepingSource>();
  source->limit = 0.25;
  NSRunLoop::main().setEventSource(source);
  // A timer due in an hour bounds nothing here; the source's limit does.
  NSRunLoop::main().scheduleAt(Clock::now() + 3600, [] {});
  bool ran = false;
  // The source's second look finds an event that posts a block.
  source->onPrepare = [&] {
    if (source->prepared.load() == 2) NSRunLoop::main().post([&] { ran = true; });
    else source->wake();
  };
  EXPECT_TRUE(NSRunLoop::main().runOnce(30.0));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(source->rescued);
  ASSERT_EQ(source->waitedFor.size(), 1u);
  EXPECT_GT(source->waitedFor[0], 0.0);
  EXPECT_LE(source->waitedFor[0], 0.25);
  EXPECT_EQ(source->prepared.load(), 2);

  // With nothing to wait for (no time allowed), the source still does its work once.
  EXPECT_FALSE(NSRunLoop::main().runOnce(0.0));
  EXPECT_EQ(source->prepared.load(), 3);
  EXPECT_EQ(source->waitedFor.size(), 1u);
}
// The busy stretch of a block ends where it turns the loop and starts again
// after, so a modal wait is never one long stretch; a busy block is.
TEST_F(RunLoopTest, MainThreadStretchIsTheLongestBusyRunBetweenTurnsOfTheLoop) {
  // Busy for `seconds` of the thread's own processor time, as the meter counts.
  const auto busyFor = [](double seconds) {
    const auto cpuNow = [] {
      timespec spec{};
      ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
      return double(spec.tv_sec) + double(spec.tv_nsec) / 1e9;
    };
    const double end = cpuNow() + seconds;
    while (cpuNow() < end) {
    }
  };
  MainThreadStretch::reset();
  Dispatch::asyncMain([&] {
    busyFor(0.03);
    for (int i = 0; i < 5; ++i) NSRunLoop::main().runOnce(0.02);  // a nested wait: idle, not busy
    busyFor(0.03);
  });
  NSRunLoop::main().drain();
  EXPECT_GE(MainThreadStretch::longestSeconds(), 0.03);
  EXPECT_LT(MainThreadStretch::longestSeconds(), 0.09);

  MainThreadStretch::reset();
  Dispatch::asyncMain([&] { busyFor(0.12); });
  NSRunLoop::main().drain();
  EXPECT_GE(MainThreadStretch::longestSeconds(), 0.12);
}
}  // namespace
