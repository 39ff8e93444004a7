#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "foundation/Clock.h"
#include "foundation/DelayedPerform.h"
#include "foundation/Dispatch.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimer.h"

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
