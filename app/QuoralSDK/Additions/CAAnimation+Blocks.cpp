#include "QuoralSDK/Additions/CAAnimation+Blocks.h"

void AnimationTempObject::animationDidStart(CAAnimation& animation) {
  if (start_) start_(animation);
}

void AnimationTempObject::animationDidStop(CAAnimation& animation, bool finished) {
  if (stop_) stop_(animation, finished);
}

namespace CAAnimationBlocks {

void setAnimationDidStartBlockAndAnimationDidStopBlock(CAAnimation& animation, AnimationTempObject::StartBlock start,
                                                        AnimationTempObject::StopBlock stop) {
  auto temp = std::make_shared<AnimationTempObject>(std::move(start), std::move(stop));
  animation.setDelegate(temp);
  // The delegate is held weakly: the animation's own start handler (copied
  // with the animation) keeps the object alive for as long as it lives.
  animation.setStartHandler([temp, previous = animation.startHandler()](CAAnimation& a) {
    if (previous) previous(a);
  });
}

}  // namespace CAAnimationBlocks
