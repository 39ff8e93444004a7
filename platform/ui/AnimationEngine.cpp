/*
 * Runs layer animations against the process clock and reports their ends to completion groups.
 * Starting an animation fixes its begin and end times, joins it to the innermost open group and
 * schedules main-loop timers; the end timer or an early removal then leads to a single stop, which
 * runs the callbacks and releases the group. The engine's list holds weak references, so an
 * animation its owner drops falls out by itself.
 */
#include "ui/AnimationEngine.h"

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"

AnimationCompletionGroup::Ptr AnimationCompletionGroup::create(Ptr parent) {
  auto group = std::make_shared<AnimationCompletionGroup>();
  group->parent_ = std::move(parent);
  // The child counts as one pending item of its parent, so the parent cannot fire before the child
  // has.
  if (group->parent_) group->parent_->addPending();
  return group;
}

void AnimationCompletionGroup::release(bool finished) {
  if (!finished) allFinished_ = false;
  if (pending_ > 0) --pending_;
  fireIfDone();
}

void AnimationCompletionGroup::commit() {
  committed_ = true;
  fireIfDone();
}

void AnimationCompletionGroup::fireIfDone() {
  // Both conditions are needed: with two animations the count goes 2, 1, 0 and fires at 0 only
  // after commit, while a committed group with none fires at once.
  if (fired_ || !committed_ || pending_ > 0) return;
  fired_ = true;
  if (completion_) {
    // Posting rather than calling keeps the completion out of the caller's stack, so it runs after
    // the stop callbacks in progress.
    NSRunLoop::main().post([completion = std::move(completion_), finished = allFinished_] { completion(finished); });
  }
  // One early removal makes the result false here, and release passes that on to the outer groups.
  if (auto parent = std::move(parent_)) parent->release(allFinished_);
}

AnimationEngine& AnimationEngine::shared() {
  static AnimationEngine engine;
  return engine;
}

AnimationCompletionGroup::Ptr AnimationEngine::currentGroup() const {
  return groups_.empty() ? nullptr : groups_.back();
}

void AnimationEngine::start(const std::shared_ptr<CALayer::RunningAnimation>& running) {
  const double now = Clock::now();
  const CAAnimation& anim = *running->animation;
  running->begin = anim.beginTime() > 0 ? anim.beginTime() : now;
  // The active duration leaves speed out, so it is divided in here: 1 s autoreversing three times
  // is 6 s, or 3 s at speed 2.
  const double active = anim.activeDuration() / (anim.speed() > 0 ? anim.speed() : 1.0);
  running->end = running->begin + active;
  running->sequence = nextSequence_++;
  running->group = currentGroup();
  if (running->group) running->group->addPending();
  running_.push_back(running);

  // The timers capture a weak pointer so that a scheduled end does not keep a removed animation
  // alive.
  std::weak_ptr<CALayer::RunningAnimation> weak = running;
  running->startTimer = NSRunLoop::main().scheduleAt(std::max(running->begin, now), [this, weak] {
    if (auto r = weak.lock()) {
      r->startTimer = 0;
      deliverStart(r);
    }
  });
  // An endless animation gets no end timer and runs until it is removed or finishAll reaches it.
  if (std::isfinite(running->end)) {
    running->endTimer = NSRunLoop::main().scheduleAt(running->end, [this, weak] {
      if (auto r = weak.lock()) {
        r->endTimer = 0;
        stop(r, true);
      }
    });
  }
}

void AnimationEngine::deliverStart(const std::shared_ptr<CALayer::RunningAnimation>& running) {
  if (running->started || running->stopped) return;
  running->started = true;
  CAAnimation& anim = *running->animation;
  if (auto d = anim.delegate()) d->animationDidStart(anim);
  if (anim.startHandler()) anim.startHandler()(anim);
}

void AnimationEngine::stop(const std::shared_ptr<CALayer::RunningAnimation>& running, bool finished) {
  if (running->stopped) return;
  // This must come before the stopped flag is set, because deliverStart does nothing once it is.
  // An animation that finishes before its start timer fired thus still reports its start first.
  if (finished) deliverStart(running);
  running->stopped = true;
  auto& loop = NSRunLoop::main();
  if (running->startTimer) loop.cancelTimer(std::exchange(running->startTimer, 0));
  if (running->endTimer) loop.cancelTimer(std::exchange(running->endTimer, 0));
  // Keep the layer and the animation alive through the callbacks.
  auto keep = running;
  auto layer = running->layer.lock();
  if (finished && layer && running->animation->isRemovedOnCompletion()) layer->detachRunningAnimation(running);
  CAAnimation& anim = *running->animation;
  if (auto d = anim.delegate()) d->animationDidStop(anim, finished);
  if (anim.stopHandler()) anim.stopHandler()(anim, finished);
  // Moving the group out means it is released once, and only after the animation's own callbacks.
  if (auto group = std::move(running->group)) group->release(finished);
  prune();
}

void AnimationEngine::prune() {
  std::erase_if(running_, [](const std::weak_ptr<CALayer::RunningAnimation>& w) {
    auto r = w.lock();
    return !r || r->stopped;
  });
}

std::size_t AnimationEngine::runningCount() {
  prune();
  return running_.size();
}

void AnimationEngine::finishAll() {
  // Each round ends the animation that would end first; completions they
  // post run in between, so animations they start are finished too.
  for (int guard = 0; guard < 100000; ++guard) {
    NSRunLoop::main().drain();
    prune();
    std::shared_ptr<CALayer::RunningAnimation> first;
    for (auto& w : running_) {
      auto r = w.lock();
      if (!r) continue;
      // Equal end times fall back to start order, and an infinite end sorts after the finite ones.
      if (!first || r->end < first->end || (r->end == first->end && r->sequence < first->sequence)) first = r;
    }
    if (!first) break;
    auto layer = first->layer.lock();
    if (!std::isfinite(first->end) && layer) {
      // Endless animations end as if removed.
      layer->removeAnimationForKey(first->key);
      if (!first->stopped) stop(first, false);
    } else {
      stop(first, true);
    }
  }
  NSRunLoop::main().drain();
}

void AnimationEngine::reset() {
  for (auto& w : running_) {
    if (auto r = w.lock()) {
      // Timers stay scheduled here; the stopped flag makes their callbacks return without effect.
      // Dropping the group without a release keeps its completion from running.
      r->stopped = true;
      r->group.reset();
      if (auto layer = r->layer.lock()) layer->detachRunningAnimation(r);
    }
  }
  running_.clear();
  groups_.clear();
}
