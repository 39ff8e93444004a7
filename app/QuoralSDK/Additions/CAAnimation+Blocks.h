#pragma once
// Start and stop blocks on a layer animation through a small delegate
// object, AnimationTempObject, that the animation (and its copies) keep
// alive.

#include <functional>
#include <memory>

#include "ui/CAAnimation.h"

class AnimationTempObject : public CAAnimationDelegate {
 public:
  using StartBlock = std::function<void(CAAnimation& animation)>;
  using StopBlock = std::function<void(CAAnimation& animation, bool finished)>;

  AnimationTempObject(StartBlock start, StopBlock stop) : start_(std::move(start)), stop_(std::move(stop)) {}
  void animationDidStart(CAAnimation& animation) override;
  void animationDidStop(CAAnimation& animation, bool finished) override;

 private:
  StartBlock start_;
  StopBlock stop_;
};

namespace CAAnimationBlocks {

// Makes a new AnimationTempObject holding both blocks (either may be empty)
// the animation's delegate.
void setAnimationDidStartBlockAndAnimationDidStopBlock(CAAnimation& animation, AnimationTempObject::StartBlock start,
                                                        AnimationTempObject::StopBlock stop);

}  // namespace CAAnimationBlocks
