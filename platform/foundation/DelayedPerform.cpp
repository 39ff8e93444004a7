/*
 * Keeps a mutex-guarded map from target and name to the timers scheduled on the main run loop. A
 * timer removes its own entry before its block runs, while cancelling takes the handles out of the
 * map first and then stops the timers.
 */
#include "DelayedPerform.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "Clock.h"
#include "NSRunLoop.h"

namespace {
struct Registry {
  std::mutex mutex;
  // (target, name) -> timer handles of pending performs
  std::map<std::pair<const void*, std::string>, std::set<NSRunLoop::TimerHandle>> pending;
};

Registry& registry() {
  // Allocated once and never freed, so performs and cancels during static destruction still find
  // it.
  static auto* r = new Registry();
  return *r;
}
}  // namespace

void DelayedPerform::perform(const void* target, const std::string& name, double delay, std::function<void()> block) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto key = std::make_pair(target, name);
  // The callback needs its own handle, which is known only after scheduling returns, so both share
  // this cell. The lock is held until the handle is filled in and registered; a callback firing on
  // another thread waits for that.
  auto handle = std::make_shared<NSRunLoop::TimerHandle>(0);
  *handle = NSRunLoop::main().scheduleAt(Clock::now() + delay, [key, handle, block = std::move(block)] {
    {
      auto& reg = registry();
      std::lock_guard inner(reg.mutex);
      auto it = reg.pending.find(key);
      if (it != reg.pending.end()) {
        it->second.erase(*handle);
        if (it->second.empty()) reg.pending.erase(it);
      }
    }
    // Runs after the inner lock is released, because the mutex is not recursive and the block may
    // schedule or cancel performs itself.
    block();
  });
  r.pending[key].insert(*handle);
}

void DelayedPerform::cancelPreviousPerformRequests(const void* target, const std::string& name) {
  std::set<NSRunLoop::TimerHandle> handles;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.pending.find({target, name});
    if (it == r.pending.end()) return;
    handles = std::move(it->second);
    r.pending.erase(it);
  }
  // The timers are cancelled from a local set, without holding the registry lock during calls into
  // the run loop.
  for (auto h : handles) NSRunLoop::main().cancelTimer(h);
}

void DelayedPerform::cancelPreviousPerformRequests(const void* target) {
  std::set<NSRunLoop::TimerHandle> handles;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Keys sort by target first, so one target's names are adjacent and the walk can stop at the
    // next target.
    for (auto it = r.pending.lower_bound({target, std::string()}); it != r.pending.end() && it->first.first == target;) {
      handles.insert(it->second.begin(), it->second.end());
      it = r.pending.erase(it);
    }
  }
  for (auto h : handles) NSRunLoop::main().cancelTimer(h);
}

bool DelayedPerform::hasPending(const void* target, const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.pending.count({target, name}) > 0;
}

void DelayedPerform::reset() {
  std::set<NSRunLoop::TimerHandle> handles;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& [key, set] : r.pending) handles.insert(set.begin(), set.end());
    r.pending.clear();
  }
  for (auto h : handles) NSRunLoop::main().cancelTimer(h);
}
