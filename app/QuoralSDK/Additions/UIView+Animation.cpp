/*
 * Plays canned layer animations that show, hide or move a view. Basic and path animations are
 * joined into a group, which is added to the view's layer inside a transaction. A group that stays
 * keeps showing its last values until it is removed; the others give way to the layer's own values
 * when they end. The completion blocks built here hold the view weakly, so a running animation
 * does not keep it alive through them.
 */
#include "QuoralSDK/Additions/UIView+Animation.h"

#include <memory>
#include <vector>

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "graphics/CGPath.h"
#include "ui/CAAnimation.h"
#include "ui/CATransaction.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

namespace UIViewAnimation {
namespace {

// `begin` counts from the start of the enclosing group, which lets members of one group run one
// after another.
CAAnimation::Ptr basic(const char* keyPath, CAValue from, CAValue to, double duration, double begin = 0) {
  auto a = CABasicAnimation::animationWithKeyPath(keyPath);
  a->setFromValue(std::move(from));
  a->setToValue(std::move(to));
  a->setDuration(duration);
  a->setBeginTime(begin);
  return a;
}

// `points` must not be empty, since the first one is read without a check. Straight lines join the
// points in the given order.
CAAnimation::Ptr along(const std::vector<CGPoint>& points, double duration, double begin = 0) {
  auto path = CGPathCreateMutable();
  CGPathMoveToPoint(path, nullptr, points.front().x, points.front().y);
  for (std::size_t i = 1; i < points.size(); ++i) CGPathAddLineToPoint(path, nullptr, points[i].x, points[i].y);
  auto a = CAKeyframeAnimation::animationWithKeyPath("position");
  a->setPath(path);
  a->setDuration(duration);
  a->setBeginTime(begin);
  return a;
}

std::shared_ptr<CAAnimationGroup> group(std::vector<CAAnimation::Ptr> members, double duration, bool stays) {
  auto g = CAAnimationGroup::animation();
  g->setAnimations(std::move(members));
  g->setDuration(duration);
  if (stays) {
    // The members hold their end values too, so the group shows them.
    for (auto& member : g->animations()) member->setFillMode(kCAFillModeForwards);
    // Both settings are needed: the fill mode shows the end values past the duration, and without
    // the second the group would be taken off the layer as soon as it ends.
    g->setFillMode(kCAFillModeForwards);
    g->setRemovedOnCompletion(false);
  }
  return g;
}

// Does nothing when there is no main window.
void setMainWindowTouches(bool on) {
  if (auto window = UIApplicationAdditions::mainWindow()) window->setUserInteractionEnabled(on);
}

}  // namespace

void popup(UIView& view) {
  if (view.isHidden()) return;
  auto layer = view.layer();
  layer->setShadowColor(UIColor::blackColor());
  layer->setShadowOpacity(0.6f);
  layer->setShadowRadius(4);
  layer->setShadowOffset(CGSizeMake(2, 4));
  CATransaction::begin();
  // The second scale starts at 0.08 s, where the first ends at 1.15, and its 0.12 s fill the rest
  // of the group's 0.2 s.
  layer->addAnimation(group({basic("opacity", 0.1, 1.0, 0.08), basic("transform.scale", 0.5, 1.15, 0.08),
                             basic("transform.scale", 1.15, 1.0, 0.12, 0.08)},
                            0.2, false),
                      PopupKey);
  CATransaction::commit();
}

void dropDownAtRect(UIView& view, CGRect r) {
  const CGFloat h = view.bounds().size.height;
  const CGFloat midX = CGRectGetMidX(r), maxY = CGRectGetMaxY(r);
  CATransaction::begin();
  view.layer()->removeAllAnimations();
  // The view gets its final centre before the animation is added, so it is already in place when
  // the group ends and is removed.
  view.setCenter(CGPointMake(midX, maxY + h / 2));
  auto fade = basic("opacity", 0.1, 1.0, 0.3);
  // Example: for height 100 and a rectangle from y 0 to 40, the centre goes from 20 down to 100
  // and back up to 90.
  auto drop = along({{midX, CGRectGetMidY(r)}, {midX, maxY + h / 2 + h / 10}, {midX, maxY + h / 2}}, 0.3);
  view.layer()->addAnimation(group({fade, drop}, 0.3, false), DropDownKey);
  CATransaction::setCompletionBlock([] {});
  CATransaction::commit();
}

void stretchUpAtRect(UIView& view, CGRect r) {
  const CGFloat h = view.bounds().size.height;
  const CGFloat midX = CGRectGetMidX(r), maxY = CGRectGetMaxY(r);
  view.setCenter(CGPointMake(midX, maxY));
  CATransaction::begin();
  view.layer()->removeAllAnimations();
  auto fade = basic("opacity", 1.0, 0.1, 0.3);
  fade->setFillMode(kCAFillModeForwards);
  fade->setRemovedOnCompletion(false);
  // Runs the drop backwards without the overshoot: with height 100 and a rectangle from y 0 to 40,
  // the centre goes from 90 to 20.
  auto rise = basic("position", CGPointMake(midX, maxY + h / 2), CGPointMake(midX, CGRectGetMidY(r)), 0.3);
  rise->setFillMode(kCAFillModeForwards);
  rise->setRemovedOnCompletion(false);
  std::weak_ptr<UIView> weakView = view.sharedView();
  CATransaction::setCompletionBlock([weakView] {
    if (auto v = weakView.lock()) v->removeFromSuperview();
  });
  // The group stays so that the view remains faded at the top until the completion block takes it
  // out; otherwise it could show again at full opacity in between.
  view.layer()->addAnimation(group({fade, rise}, 0.3, true), StretchUpKey);
  CATransaction::commit();
}

void shrinkMoveBlowupViewFromPoint(UIView& view, CGPoint from, CGPoint to, Block completion) {
  // Touches are switched off here and come back only in the completion block below, so a new way
  // out of this function must switch them on again.
  setMainWindowTouches(false);
  CATransaction::begin();
  auto layer = view.layer();
  layer->removeAllAnimations();
  layer->setPosition(from);
  auto shrink = basic("transform.scale", 1.0, 0.94, 0.15);
  auto move = along({from, to}, 0.3, 0.15);
  auto grow = basic("transform.scale", 0.94, 1.0, 0.15, 0.45);
  // Forward fill keeps the scale at 0.94 while the move runs from 0.15 to 0.45 s, until `grow`
  // takes over and ends at 0.6 s.
  for (auto& a : {shrink, move, grow}) a->setFillMode(kCAFillModeForwards);
  std::weak_ptr<UIView> weakView = view.sharedView();
  // The transaction's completion always runs, also when the animation is
  // removed early, so the window always takes touches again.
  CATransaction::setCompletionBlock([weakView, to, completion = std::move(completion)] {
    // The layer's own position is still `from` while the held animation shows `to`. The position
    // is therefore set first, and only then are the animations removed.
    if (auto v = weakView.lock()) {
      v->layer()->setPosition(to);
      v->setCenter(to);
      v->layer()->removeAllAnimations();
    }
    // Stands outside the view check, so touches and the caller's block do not depend on the view
    // still existing.
    setMainWindowTouches(true);
    if (completion) completion();
  });
  layer->addAnimation(group({shrink, move, grow}, 0.6, true), SwitchPanelKey);
  CATransaction::commit();
}

void appearWithCompletionBlock(UIView& view, Block completion) {
  CATransaction::begin();
  // Without a completion no cleanup is set up; the group does not stay, so it leaves the layer by
  // itself.
  if (completion) {
    std::weak_ptr<UIView> weakView = view.sharedView();
    CATransaction::setCompletionBlock([weakView, completion = std::move(completion)] {
      // Removes every animation on the layer, not just this one, before the caller's block runs.
      // That block runs even when the view is gone.
      if (auto v = weakView.lock()) v->layer()->removeAllAnimations();
      completion();
    });
  }
  view.layer()->addAnimation(group({basic("opacity", 0.3, 1.0, 0.8), basic("transform.scale", 0.9, 1.0, 0.8)}, 0.8, false));
  CATransaction::commit();
}

void disappearWithCompletionBlock(UIView& view, Block completion) {
  CATransaction::begin();
  if (completion) CATransaction::setCompletionBlock(std::move(completion));
  // Only the held group hides the view, as the layer's own opacity is not changed. Removing the
  // layer's animations would make the view visible again.
  view.layer()->addAnimation(group({basic("opacity", 1.0, 0.0, 0.6), basic("transform.scale", 1.0, 1.2, 0.6)}, 0.6, true));
  CATransaction::commit();
}

}  // namespace UIViewAnimation
