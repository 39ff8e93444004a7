#pragma once
// Timers on the main run loop. A scheduled timer is kept alive by the run loop
// until it is invalidated (or, for a one-shot timer, until it fires), so a
// timer's block must capture only weak references to its owner.

#include <functional>
#include <memory>

#include "NSDate.h"
#include "NSRunLoop.h"

class NSTimer : public std::enable_shared_from_this<NSTimer> {
 public:
  using Block = std::function<void(NSTimer&)>;

  // Creates a timer and schedules it on the main run loop, first firing
  // `interval` seconds from now.
  static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats, Block block);
  // Creates an unscheduled timer; schedule() puts it on the main run loop.
  static std::shared_ptr<NSTimer> timerWithTimeInterval(double interval, bool repeats, Block block);

  ~NSTimer();
  NSTimer(const NSTimer&) = delete;
  NSTimer& operator=(const NSTimer&) = delete;

  void schedule();
  // Runs the block now. A one-shot timer is invalidated by it; a repeating
  // timer keeps its schedule.
  void fire();
  void invalidate();
  bool isValid() const { return valid_; }

  double timeInterval() const { return interval_; }
  bool repeats() const { return repeats_; }
  NSDate fireDate() const { return fireDate_; }
  // Moves the next firing; NSDate::distantFuture() pauses the timer,
  // NSDate::date() makes it fire on the next turn of the run loop.
  void setFireDate(NSDate date);

 private:
  NSTimer(double interval, bool repeats, Block block);
  void arm();
  void disarm();
  void onFire();

  double interval_;
  bool repeats_;
  Block block_;
  NSDate fireDate_;
  bool valid_ = true;
  bool scheduled_ = false;
  NSRunLoop::TimerHandle handle_ = 0;
};
