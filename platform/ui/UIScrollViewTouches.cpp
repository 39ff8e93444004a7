// UIScrollView's own touch handling: drag after the slop, rubber band,
// release with the finger's speed, two-finger pinch, mouse wheel.

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"
#include "ui/UIScrollView.h"
#include "ui/UITouch.h"

namespace {
// Finger speed is measured over the moves of the last tenth of a second; a
// finger that rested longer than that before lifting has no speed.
constexpr double kVelocityWindow = 0.1;
// How much two fingers must spread or close before they pinch.
constexpr double kPinchSlop = 4;
// Past an end the content follows the finger less and less:
// shown = (1 - 1 / (raw * k / size + 1)) * size.
constexpr double kRubberBand = 0.55;
constexpr double kSpringBack = 0.4;

// Maps a raw distance past an end to the shown one, which grows with raw but never reaches size.
// With size 320, a raw 100 gives 100 * 0.55 / 320 + 1 = 1.172, so about 46.9 is shown. A view with
// no extent shows none.
CGFloat band(CGFloat raw, CGFloat size) {
  if (size <= 0) return 0;
  return (1 - 1 / (raw * kRubberBand / size + 1)) * size;
}
// Inverse of band: 46.9 shown in 320 comes back as about 100.
CGFloat unband(CGFloat shown, CGFloat size) {
  if (size <= 0) return 0;
  // The divisor below reaches zero when shown equals size and turns negative beyond it, so shown
  // stops at 99 percent of size.
  shown = std::min(shown, size * 0.99);
  return shown * size / (kRubberBand * (size - shown));
}
// Only the part past an end goes through f, always as a positive distance; a value between min and
// max passes unchanged. Taking f as a parameter lets the two directions of the mapping share the
// same end handling.
CGFloat bandAxis(CGFloat v, CGFloat min, CGFloat max, CGFloat size, CGFloat (*f)(CGFloat, CGFloat)) {
  if (v < min) return min - f(min - v, size);
  if (v > max) return max + f(v - max, size);
  return v;
}
}  // namespace

// The comparison is strict: content 320 wide without insets in bounds 320 wide does not scroll
// unless it always bounces.
bool UIScrollView::canScrollHorizontally() const {
  return scrollEnabled_ &&
         (alwaysBounceHorizontal_ || contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width);
}

bool UIScrollView::canScrollVertically() const {
  return scrollEnabled_ &&
         (alwaysBounceVertical_ || contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height);
}

CGPoint UIScrollView::rubberBanded(CGPoint o) const {
  const CGPoint min = minimumContentOffset(), max = maximumContentOffset();
  if (!bounces_) return clampedContentOffset(o);
  const CGSize size = bounds().size;
  return {bandAxis(o.x, min.x, max.x, size.width, band), bandAxis(o.y, min.y, max.y, size.height, band)};
}

// Turns a shown offset back into the raw one a drag counts from; rubberBanded then maps it to the
// same place.
CGPoint UIScrollView::unRubberBanded(CGPoint o) const {
  const CGPoint min = minimumContentOffset(), max = maximumContentOffset();
  const CGSize size = bounds().size;
  return {bandAxis(o.x, min.x, max.x, size.width, unband), bandAxis(o.y, min.y, max.y, size.height, unband)};
}

// Fingers whose touch is gone are skipped, and with none left the result is the zero point. Window
// coordinates keep the measure independent of the content's own movement.
CGPoint UIScrollView::fingersCentroid() const {
  CGPoint sum{};
  int n = 0;
  for (const auto& f : fingers_) {
    if (auto t = f.touch.lock()) {
      const CGPoint p = t->windowLocation();
      sum.x += p.x;
      sum.y += p.y;
      ++n;
    }
  }
  return n ? CGPoint{sum.x / n, sum.y / n} : sum;
}

// Measures the first two fingers only. Zero means there is no pair to measure, so callers check
// the start distance before dividing by it.
double UIScrollView::fingersDistance() const {
  if (fingers_.size() < 2) return 0;
  auto a = fingers_[0].touch.lock(), b = fingers_[1].touch.lock();
  if (!a || !b) return 0;
  const CGPoint p = a->windowLocation(), q = b->windowLocation();
  return std::hypot(p.x - q.x, p.y - q.y);
}

// Average speed between the oldest and newest kept samples, per second: from y 300 to y 240 in
// 0.08 s is -750. A single sample, or two with the same time, gives zero rather than a division by
// zero.
CGPoint UIScrollView::fingerVelocity() const {
  if (fingerSamples_.size() < 2) return CGPointZero;
  const auto& last = fingerSamples_.back();
  if (Clock::now() - last.first > kVelocityWindow) return CGPointZero;
  const auto& first = fingerSamples_.front();
  const double dt = last.first - first.first;
  if (dt <= 0) return CGPointZero;
  return {(last.second.x - first.second.x) / dt, (last.second.y - first.second.y) / dt};
}

void UIScrollView::trackTouchBegan(const std::shared_ptr<UITouch>& touch) {
  if (!touch) return;
  auto keepAlive = shared_from_this();
  if (fingers_.empty()) {
    // A finger on moving content stops it where it is.
    touchStoppedScrolling_ = decelerating_;
    if (decelerating_) stopScrollAnimation();
    touchMode_ = TouchMode::Possible;
    // With scrolling disabled the mode is still Possible, so a pinch can start; a drag cannot,
    // since both canScroll checks fail.
    tracking_ = scrollEnabled_;
  }
  fingers_.push_back({touch, touch->windowLocation()});
  // The base for the pinch ratio is taken only while nothing has begun; a second finger during a
  // drag does not turn it into a pinch.
  if (fingers_.size() == 2 && touchMode_ == TouchMode::Possible) pinchStartDistance_ = fingersDistance();
  if (fingers_.size() > 2 && touchMode_ == TouchMode::Possible) touchMode_ = TouchMode::Ignored;
  // A joining finger shifts the centroid at once, and that jump must not count as speed.
  fingerSamples_.clear();
  fingerSamples_.push_back({Clock::now(), fingersCentroid()});
}

bool UIScrollView::ownsTouch(const std::shared_ptr<UITouch>& touch) const {
  if (touchMode_ != TouchMode::Dragging && touchMode_ != TouchMode::Pinching) return false;
  return std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.touch.lock() == touch; });
}

// Returns true only on the move that turns Possible into Dragging or Pinching; the moves that
// follow return false.
bool UIScrollView::trackTouchMoved(const std::shared_ptr<UITouch>& touch) {
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.touch.lock() == touch; });
  if (it == fingers_.end()) return false;
  auto keepAlive = shared_from_this();
  const double now = Clock::now();
  const CGPoint centroid = fingersCentroid();
  // The trimming below drops the oldest sample while the next one is already outside the window.
  // Ages 0.15, 0.12, 0.05 and 0 become 0.12, 0.05 and 0, so the span still covers the whole
  // window.
  fingerSamples_.push_back({now, centroid});
  while (fingerSamples_.size() > 2 && now - fingerSamples_[1].first >= kVelocityWindow) fingerSamples_.pop_front();

  switch (touchMode_) {
    case TouchMode::Possible: {
      // Two undecided fingers can only become a pinch; this branch never reaches the drag code.
      if (fingers_.size() == 2) {
        if (!zoomingView() || std::fabs(fingersDistance() - pinchStartDistance_) < kPinchSlop ||
            pinchStartDistance_ <= 0)
          return false;
        touchMode_ = TouchMode::Pinching;
        beginPinch(convertPointFromView(centroid, nullptr));
        pinchTo(fingersDistance() / pinchStartDistance_);
        return true;
      }
      const CGPoint start = it->start, p = touch->windowLocation();
      const CGPoint d{p.x - start.x, p.y - start.y};
      const double distance = std::hypot(d.x, d.y);
      if (distance <= kTouchSlop) return false;
      // The axis the finger mostly moves along must be one the content scrolls.
      const bool alongX = std::fabs(d.x) > std::fabs(d.y);
      // Ignored lasts until the last finger lifts, so turning toward a scrollable axis later does
      // not start a drag.
      if (alongX ? !canScrollHorizontally() : !canScrollVertically()) {
        touchMode_ = TouchMode::Ignored;
        return false;
      }
      dragX_ = canScrollHorizontally() && (!directionalLock_ || alongX);
      dragY_ = canScrollVertically() && (!directionalLock_ || !alongX);
      // The content starts following where the finger leaves the slop.
      const double f = kTouchSlop / distance;
      // At twice the slop f is 0.5 and the anchor lies halfway, so the first step moves the
      // content by half the finger's travel.
      dragAnchor_ = {start.x + d.x * f, start.y + d.y * f};
      beginDragging();
      if (!dragging_) {
        touchMode_ = TouchMode::Ignored;
        return false;
      }
      touchMode_ = TouchMode::Dragging;
      // Content caught past an end is already banded. Starting from the raw offset keeps
      // followFinger from banding it twice, which would make it jump.
      dragFromOffset_ = unRubberBanded(contentOffset());
      followFinger(touch);
      return true;
    }
    case TouchMode::Dragging:
      if (fingers_.front().touch.lock() == touch) followFinger(touch);
      return false;
    case TouchMode::Pinching:
      if (pinchStartDistance_ > 0 && fingers_.size() >= 2) pinchTo(fingersDistance() / pinchStartDistance_);
      return false;
    case TouchMode::Ignored:
    case TouchMode::None:
      return false;
  }
  return false;
}

// Each position is computed from the drag's start, not from the previous move, so banding does not
// accumulate. From offset 200 with the anchor at 300, a finger at 260 gives 240.
void UIScrollView::followFinger(const std::shared_ptr<UITouch>& touch) {
  const CGPoint p = touch->windowLocation();
  CGPoint raw = dragFromOffset_;
  if (dragX_) raw.x -= p.x - dragAnchor_.x;
  if (dragY_) raw.y -= p.y - dragAnchor_.y;
  applyOffset(rubberBanded(raw));
}

void UIScrollView::trackTouchEnded(const std::shared_ptr<UITouch>& touch, bool cancelled) {
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.touch.lock() == touch; });
  if (it == fingers_.end()) return;
  auto keepAlive = shared_from_this();
  // Must be read before the samples are cleared below; a cancelled touch leaves no speed.
  const CGPoint velocity = cancelled ? CGPointZero : fingerVelocity();
  fingers_.erase(it);
  std::erase_if(fingers_, [](const Finger& f) { return f.touch.expired(); });
  switch (touchMode_) {
    case TouchMode::Dragging:
      if (!fingers_.empty()) return;
      endDragging({dragX_ ? velocity.x : 0, dragY_ ? velocity.y : 0});
      break;
    case TouchMode::Pinching:
      endPinch();
      // One lifted finger ends the pinch, and the finger that stays cannot start a drag.
      touchMode_ = TouchMode::Ignored;
      break;
    default:
      break;
  }
  if (!fingers_.empty()) return;
  touchMode_ = TouchMode::None;
  tracking_ = false;
  fingerSamples_.clear();
  // Content a finger stopped past an end springs back.
  if (!dragging_ && !decelerating_ && !zooming_ && !isScrollAnimating() && isOutOfRange()) {
    // Set before the delegate is called, so that it already finds the view decelerating.
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    animateOffsetTo(clampedContentOffset(contentOffset()), kSpringBack, AnimationKind::Bounce);
  }
}

// Drops a touch without ending a gesture: no speed, no delegate call. A running drag or pinch
// keeps its mode.
void UIScrollView::forgetTouch(const std::shared_ptr<UITouch>& touch) {
  std::erase_if(fingers_, [&](const Finger& f) { return f.touch.expired() || f.touch.lock() == touch; });
  if (fingers_.empty() && touchMode_ != TouchMode::Dragging && touchMode_ != TouchMode::Pinching) {
    touchMode_ = TouchMode::None;
    tracking_ = false;
  }
}

// Plays a whole drag in one call, ending with zero speed. The target is clamped, so the wheel
// never pulls content past an end: at a maximum of 500, a delta of 40 stays at 500.
void UIScrollView::scrollByWheel(CGPoint delta) {
  if (!scrollEnabled_ || dragging_ || zooming_) return;
  if (!canScrollHorizontally()) delta.x = 0;
  if (!canScrollVertically()) delta.y = 0;
  if (delta == CGPointZero) return;
  auto keepAlive = shared_from_this();
  const CGPoint target = clampedContentOffset({contentOffset().x + delta.x, contentOffset().y + delta.y});
  beginDragging();
  applyOffset(target);
  endDragging(CGPointZero);
}
