#pragma once
// The clock side of layer animations: when each running animation starts and
// ends, its callbacks, and the completion groups of transactions and view
// animation blocks. Internal to the UI module.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSRunLoop.h"
#include "ui/CALayer.h"

// Counts the animations of one transaction or view animation block; its
// completion runs on the main run loop once it is committed and every
// animation (and nested group) has ended or been removed.
class AnimationCompletionGroup {
 public:
  using Ptr = std::shared_ptr<AnimationCompletionGroup>;
  using Completion = std::function<void(bool finished)>;

  static Ptr create(Ptr parent);

  void setCompletion(Completion completion) { completion_ = std::move(completion); }
  void addPending() { ++pending_; }
  // One animation or nested group ended; `finished` false when removed early.
  void release(bool finished);
  void commit();

 private:
  void fireIfDone();

  Ptr parent_;
  Completion completion_;
  int pending_ = 0;
  bool committed_ = false;
  bool fired_ = false;
  bool allFinished_ = true;
};

struct CALayer::RunningAnimation {
  std::string key;
  CAAnimation::Ptr animation;
  std::weak_ptr<CALayer> layer;
  double begin = 0;
  double end = 0;
  std::uint64_t sequence = 0;
  bool started = false;
  bool stopped = false;
  AnimationCompletionGroup::Ptr group;
  NSRunLoop::TimerHandle startTimer = 0;
  NSRunLoop::TimerHandle endTimer = 0;
};

class AnimationEngine {
 public:
  static AnimationEngine& shared();

  // Starts the clock for an animation just put on a layer.
  void start(const std::shared_ptr<CALayer::RunningAnimation>& running);
  // Ends it: finished when it ran its course, else removed. The layer entry is
  // dropped by the caller (removal) or here (removedOnCompletion).
  void stop(const std::shared_ptr<CALayer::RunningAnimation>& running, bool finished);

  void finishAll();
  std::size_t runningCount();
  // Forgets every animation without callbacks (tests start clean).
  void reset();

  // The group new animations join (innermost transaction or view block).
  AnimationCompletionGroup::Ptr currentGroup() const;
  void pushGroup(AnimationCompletionGroup::Ptr group) { groups_.push_back(std::move(group)); }
  void popGroup() {
    if (!groups_.empty()) groups_.pop_back();
  }

 private:
  void deliverStart(const std::shared_ptr<CALayer::RunningAnimation>& running);
  void prune();

  std::vector<std::weak_ptr<CALayer::RunningAnimation>> running_;
  std::vector<AnimationCompletionGroup::Ptr> groups_;
  std::uint64_t nextSequence_ = 1;
};
