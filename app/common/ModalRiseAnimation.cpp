/*
 * Animates a view's layer position along a three-point path, leaving the layer's own position
 * unchanged.
 */
#include "common/ModalRiseAnimation.h"

#include "graphics/CGPath.h"
#include "ui/CAAnimation.h"
#include "ui/UIView.h"

void addModalRiseAnimation(const std::shared_ptr<UIView>& view, double overshootFraction, double duration) {
  if (!view) return;
  const double h = view->bounds().size.height;
  const CGPoint rest = view->layer()->position();
  auto path = CGPathCreateMutable();
  // With a height of 480, a rest at y 240 and an overshoot of 0.05, y runs 720, 216, 240.
  CGPathMoveToPoint(path, nullptr, rest.x, rest.y + h);
  CGPathAddLineToPoint(path, nullptr, rest.x, rest.y - overshootFraction * h);
  CGPathAddLineToPoint(path, nullptr, rest.x, rest.y);
  auto blowup = CAKeyframeAnimation::animationWithKeyPath("position");
  blowup->setPath(path);
  blowup->setDuration(duration);
  blowup->setFillMode(kCAFillModeForwards);
  blowup->setRemovedOnCompletion(true);
  view->layer()->addAnimation(blowup, "blowup");
}
