#include "NSTimer.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"

namespace {
// As on the phone platform, intervals are at least 0.1 ms so a repeating
// timer can never spin the run loop.
constexpr double kMinimumInterval = 0.0001;
}

NSTimer::NSTimer(double interval, bool repeats, Block block)
    : interval_(std::max(interval, kMinimumInterval)), repeats_(repeats), block_(std::move(block)) {}

NSTimer::~NSTimer() { disarm(); }

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(double interval, bool repeats, Block block) {
  return std::shared_ptr<NSTimer>(new NSTimer(interval, repeats, std::move(block)));
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats, Block block) {
  auto timer = timerWithTimeInterval(interval, repeats, std::move(block));
  timer->schedule();
  return timer;
}

void NSTimer::schedule() {
  if (!valid_ || scheduled_) return;
  scheduled_ = true;
  fireDate_ = NSDate::dateWithTimeIntervalSinceNow(interval_);
  arm();
}

void NSTimer::arm() {
  disarm();
  const double when = fireDate_.timeIntervalSince1970();
  if (!valid_ || !scheduled_ || std::isinf(when)) return;
  // The run loop holds the timer alive while it is scheduled.
  auto self = shared_from_this();
  handle_ = NSRunLoop::main().scheduleAt(when, [self] { self->onFire(); });
}

void NSTimer::disarm() {
  if (handle_ != 0) {
    NSRunLoop::main().cancelTimer(handle_);
    handle_ = 0;
  }
}

void NSTimer::onFire() {
  handle_ = 0;
  if (!valid_) return;
  if (repeats_) {
    // Missed firings are skipped: the next one is the first slot after now.
    double next = fireDate_.timeIntervalSince1970() + interval_;
    const double now = Clock::now();
    if (next <= now) next += std::ceil((now - next) / interval_ + 1e-9) * interval_;
    fireDate_ = NSDate(next);
    arm();
  } else {
    valid_ = false;
  }
  auto keepAlive = shared_from_this();
  // A copy, because the block may invalidate the timer and drop block_.
  if (auto block = block_) block(*this);
  if (!valid_) block_ = nullptr;  // drop captures once the timer is done
}

void NSTimer::fire() {
  if (!valid_) return;
  auto keepAlive = shared_from_this();
  if (auto block = block_) block(*this);
  if (!repeats_) invalidate();
}

void NSTimer::invalidate() {
  valid_ = false;
  disarm();
  block_ = nullptr;
}

void NSTimer::setFireDate(NSDate date) {
  fireDate_ = date;
  if (scheduled_) arm();
}
