/*
 * Builds the movements of modal transitions from keyframe and basic animations. The rise is added
 * straight to the view's layer, while the sink and grow-back are returned as groups for the caller
 * to add. Both groups are assembled from the same small helpers and animate transform and opacity
 * together.
 */
#include "common/ModalTransitionAnimation.h"

#include <vector>

#include "graphics/CGPath.h"
#include "ui/CAAnimation.h"
#include "ui/UIView.h"

namespace {

std::shared_ptr<CABasicAnimation> basicAnimation(const char* keyPath, CAValue from, CAValue to, double duration,
                                        double beginTime = 0) {
  auto animation = CABasicAnimation::animationWithKeyPath(keyPath);
  animation->setFromValue(std::move(from));
  animation->setToValue(std::move(to));
  animation->setDuration(duration);
  // Inside a group the begin time counts from the group's start, which lets one member follow
  // another.
  animation->setBeginTime(beginTime);
  return animation;
}

CAValue scale(double s) { return CATransform3DMakeScale(s, s, 1); }

std::shared_ptr<CAAnimationGroup> group(std::vector<CAAnimation::Ptr> members, double duration) {
  auto group = CAAnimationGroup::animation();
  group->setAnimations(std::move(members));
  // A group cuts its members off at its own duration and does not stretch them, so it must cover
  // the last one's end.
  group->setDuration(duration);
  group->setFillMode(kCAFillModeForwards);
  group->setRemovedOnCompletion(true);
  return group;
}

}  // namespace

void addModalRiseAnimation(const std::shared_ptr<UIView>& view, double overshootFraction, double duration) {
  if (!view) return;
  const double h = view->bounds().size.height;
  const CGPoint rest = view->layer()->position();
  auto path = CGPathCreateMutable();
  CGPathMoveToPoint(path, nullptr, rest.x, rest.y + h);
  CGPathAddLineToPoint(path, nullptr, rest.x, rest.y - overshootFraction * h);
  CGPathAddLineToPoint(path, nullptr, rest.x, rest.y);
  auto blowup = CAKeyframeAnimation::animationWithKeyPath("position");
  blowup->setPath(path);
  blowup->setDuration(duration);
  blowup->setFillMode(kCAFillModeForwards);
  blowup->setRemovedOnCompletion(true);
  // Adding under the same key replaces a rise still running on this layer.
  view->layer()->addAnimation(blowup, "blowup");
}

std::shared_ptr<CAAnimationGroup> makeModalSinkAnimation(double scaleTo, double opacityTo, double duration) {
  return group({basicAnimation("transform", scale(1), scale(scaleTo), duration), basicAnimation("opacity", 1.0, opacityTo, duration)},
               duration);
}

std::shared_ptr<CAAnimationGroup> makeModalGrowBackAnimation(double duration) {
  const double half = duration / 2;
  // For a duration of 0.6 the scale goes from 0.9 to 1.03 in the first 0.3 s and back to 1 in the
  // second. The second half must start at the value where the first ends, or the view would jump.
  return group({basicAnimation("transform", scale(0.9), scale(1.03), half), basicAnimation("transform", scale(1.03), scale(1.0), half, half),
                basicAnimation("opacity", 0.5, 1.0, duration)},
               duration);
}
