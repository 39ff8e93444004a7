/*
 * Follows the centroid of the active touches in window space and turns its path into a translation
 * and a velocity. The first touch sets the origin, moves update the current point and the state,
 * and reset clears the touch count so that the next touch starts afresh. Conversion to a view's
 * coordinates happens only when a caller asks.
 */
#include "ui/UIPanGestureRecognizer.h"

#include <cmath>

#include "foundation/Clock.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

std::shared_ptr<UIPanGestureRecognizer> UIPanGestureRecognizer::create(const void* owner, Action action) {
  auto r = std::make_shared<UIPanGestureRecognizer>();
  if (action) r->addTarget(owner, std::move(action));
  return r;
}

// Converts both the zero point and the vector's tip, then subtracts, so the view's position
// cancels out and only a change of direction or scale is left.
CGPoint UIPanGestureRecognizer::windowVectorToView(CGPoint v, const std::shared_ptr<UIView>& view) const {
  if (!view) return v;
  auto window = view->window();
  const CGPoint a = view->convertPointFromView(CGPointZero, window);
  const CGPoint b = view->convertPointFromView(v, window);
  return {b.x - a.x, b.y - a.y};
}

CGPoint UIPanGestureRecognizer::viewVectorToWindow(CGPoint v, const std::shared_ptr<UIView>& view) const {
  if (!view) return v;
  auto window = view->window();
  const CGPoint a = view->convertPointToView(CGPointZero, window);
  const CGPoint b = view->convertPointToView(v, window);
  return {b.x - a.x, b.y - a.y};
}

CGPoint UIPanGestureRecognizer::translationInView(const std::shared_ptr<UIView>& view) const {
  return windowVectorToView({current_.x - origin_.x, current_.y - origin_.y}, view);
}

// Moves the origin, not the current point. With the drag at (100, 50), a translation of (0, 0)
// puts the origin at (100, 50), and later moves count from there.
void UIPanGestureRecognizer::setTranslation(CGPoint translation, const std::shared_ptr<UIView>& view) {
  const CGPoint w = viewVectorToWindow(translation, view);
  origin_ = {current_.x - w.x, current_.y - w.y};
}

CGPoint UIPanGestureRecognizer::velocityInView(const std::shared_ptr<UIView>& view) const {
  return windowVectorToView(velocity_, view);
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  const CGPoint c = locationInView(nullptr);
  if (lastCount_ == 0) {
    origin_ = current_ = c;
    centroidOffset_ = {};
    lastTime_ = Clock::now();
  } else {
    // A further finger shifts the centroid. If it goes from (100, 100) to (150, 100), the offset
    // becomes (-50, 0) and the tracked point stays at (100, 100).
    centroidOffset_ = {current_.x - c.x, current_.y - c.y};
  }
  lastCount_ = activeTouches().size();
  if (activeTouches().size() > maxTouches_) {
    if (isActiveState()) setState(UIGestureRecognizerStateEnded);
    else setState(UIGestureRecognizerStateFailed);
  }
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet&, const std::shared_ptr<UIEvent>&) {
  const CGPoint c = locationInView(nullptr);
  const CGPoint next{c.x + centroidOffset_.x, c.y + centroidOffset_.y};
  const double now = Clock::now();
  const double dt = now - lastTime_;
  // Two moves at the same clock reading keep the former velocity, which avoids a division by zero.
  if (dt > 0) velocity_ = {(next.x - current_.x) / dt, (next.y - current_.y) / dt};
  lastTime_ = now;
  current_ = next;
  if (state() == UIGestureRecognizerStatePossible) {
    if (activeTouches().size() < minTouches_) return;
    // The origin stays put when the pan begins, so the first reported translation already includes
    // these points.
    if (std::hypot(current_.x - origin_.x, current_.y - origin_.y) < kHysteresis) return;
    setState(UIGestureRecognizerStateBegan);
  } else if (isActiveState()) {
    setState(UIGestureRecognizerStateChanged);
  }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) {
  // The lifting touches are subtracted from the active ones; the min keeps the unsigned result
  // from wrapping below zero.
  const std::size_t remaining = activeTouches().size() - std::min(activeTouches().size(), touches.size());
  if (remaining >= minTouches_ && remaining > 0) {
    // Keep the centroid continuous when one finger of several lifts.
    lastCount_ = remaining;
    return;
  }
  if (isActiveState()) setState(UIGestureRecognizerStateEnded);
  else if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
}

void UIPanGestureRecognizer::reset() {
  UIGestureRecognizer::reset();
  velocity_ = {};
  lastCount_ = 0;
  centroidOffset_ = {};
}
