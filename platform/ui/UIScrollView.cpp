/*
 * Scrolls by moving the bounds origin, so drags, animations and zooms all reach setBounds, which
 * lays out the content and then tells the delegate. A release picks a resting offset from speed,
 * paging and insets, and a repeating timer eases towards it. One timer and one animation kind
 * serve scrolling, deceleration, bounce and zoom, so starting one replaces another. Zooming scales
 * the delegate's view and resizes the content to match. Drags and pinches run as begin, move, end;
 * moves and ends without a begin do nothing.
 */
#include "ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"

namespace {
constexpr double kFrameInterval = 1.0 / 60.0;
constexpr double kScrollAnimationDuration = 0.3;
constexpr double kPagingDuration = 0.3;
constexpr double kBounceDuration = 0.4;
constexpr double kZoomAnimationDuration = 0.3;
// Finger speeds below this (points per second) do not flip to the next page.
constexpr double kPagingFlickSpeed = 200;

// Fast at first, then slowing: half the time covers 0.875 of the way. Used for deceleration and
// bounce.
double easeOut(double t) { return 1 - std::pow(1 - t, 3); }
// Slow at both ends: a quarter of the time covers 0.0625 of the way and half covers 0.5. Used for
// requested scrolls and zooms.
double easeInOut(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }
CGFloat lerpOffset(CGFloat a, CGFloat b, double t) { return a + (b - a) * t; }
}  // namespace

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) { setClipsToBounds(true); }

UIScrollView::~UIScrollView() {
  // The timer's callback holds the view weakly, so the view can be destroyed with the timer still
  // scheduled; this stops the ticks.
  if (animationTimer_) animationTimer_->invalidate();
}

// ---- Offsets ----

void UIScrollView::setBounds(CGRect newBounds) {
  const CGPoint oldOrigin = bounds().origin;
  UIView::setBounds(newBounds);
  // A change of size alone is not a scroll, so it skips the layout pass and the delegate call
  // below.
  if (oldOrigin == newBounds.origin) return;
  // The delegate may drop the last outside reference during its callback. shared_from_this also
  // requires that a shared_ptr already owns the view.
  auto keepAlive = shared_from_this();
  contentOffsetDidChange();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void UIScrollView::contentOffsetDidChange() {
  setNeedsLayout();
  layoutIfNeeded();
}

void UIScrollView::applyOffset(CGPoint offset) {
  CGRect b = bounds();
  // Setting the offset it already has makes no layout pass and no delegate call.
  if (b.origin == offset) return;
  b.origin = offset;
  setBounds(b);
}

void UIScrollView::setContentSize(CGSize size) {
  if (contentSize_ == size) return;
  contentSize_ = size;
  setNeedsLayout();
}

void UIScrollView::setContentOffset(CGPoint offset) {
  // The next tick of a requested scroll would overwrite the new offset. Deceleration, bounce and
  // zoom are left running.
  if (animationKind_ == AnimationKind::Scroll) stopScrollAnimation();
  applyOffset(offset);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
  if (!animated) {
    setContentOffset(offset);
    return;
  }
  stopScrollAnimation();
  if (offset == contentOffset()) {
    // Nothing moves, but the caller still hears that the animation ended.
    std::weak_ptr<UIScrollView> weakSelf = std::static_pointer_cast<UIScrollView>(shared_from_this());
    // Posted to the run loop rather than called here, so the delegate hears the end after this
    // method has returned, as it does with a real animation.
    NSRunLoop::main().post([weakSelf] {
      if (auto self = weakSelf.lock())
        if (auto d = self->delegate()) d->scrollViewDidEndScrollingAnimation(*self);
    });
    return;
  }
  animateOffsetTo(offset, kScrollAnimationDuration, AnimationKind::Scroll);
}

void UIScrollView::setContentInset(UIEdgeInsets inset) {
  if (contentInset_ == inset) return;
  contentInset_ = inset;
  // At rest the offset follows the new range (a shrinking inset pulls it
  // back, inside an animation block with the block). A finger, deceleration
  // or bounce keeps it: those settle into range themselves.
  if (!tracking_ && !dragging_ && !releasing_ && !decelerating_ && !isScrollAnimating()) {
    const CGPoint clamped = clampedContentOffset(contentOffset());
    if (clamped != contentOffset()) setContentOffset(clamped, false);
  }
  setNeedsLayout();
}

CGPoint UIScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

CGPoint UIScrollView::maximumContentOffset() const {
  const CGSize size = bounds().size;
  const CGPoint min = minimumContentOffset();
  // Content 1000 points high in a 480-point view without insets gives a maximum of 520. Content
  // 300 high would give -180, so the minimum, 0, is used; this also keeps the bounds valid for
  // std::clamp.
  return {std::max(min.x, contentSize_.width + contentInset_.right - size.width),
          std::max(min.y, contentSize_.height + contentInset_.bottom - size.height)};
}

CGPoint UIScrollView::clampedContentOffset(CGPoint offset) const {
  const CGPoint min = minimumContentOffset(), max = maximumContentOffset();
  return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

bool UIScrollView::isOutOfRange() const { return clampedContentOffset(contentOffset()) != contentOffset(); }

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
  const CGRect visible = bounds();
  CGPoint offset = visible.origin;
  if (rect.origin.x < visible.origin.x) {
    offset.x = rect.origin.x;
  } else if (CGRectGetMaxX(rect) > CGRectGetMaxX(visible)) {
    // With 0 to 480 visible along an axis, a rect from 500 to 540 needs offset 60. A rect larger
    // than the view takes its own origin instead, so its leading edge shows.
    offset.x = std::min(rect.origin.x, CGRectGetMaxX(rect) - visible.size.width);
  }
  if (rect.origin.y < visible.origin.y) {
    offset.y = rect.origin.y;
  } else if (CGRectGetMaxY(rect) > CGRectGetMaxY(visible)) {
    offset.y = std::min(rect.origin.y, CGRectGetMaxY(rect) - visible.size.height);
  }
  setContentOffset(clampedContentOffset(offset), animated);
}

// ---- Animation on the run loop ----

void UIScrollView::animateOffsetTo(CGPoint target, double duration, AnimationKind kind) {
  if (animationTimer_) animationTimer_->invalidate();
  animationKind_ = kind;
  animationFrom_ = contentOffset();
  animationTo_ = target;
  animationStart_ = Clock::now();
  // At least one frame, so stepAnimation never divides by zero.
  animationDuration_ = std::max(duration, kFrameInterval);
  // A strong capture would form a cycle, since the view owns the timer and the timer owns its
  // callback.
  std::weak_ptr<UIScrollView> weakSelf = std::static_pointer_cast<UIScrollView>(shared_from_this());
  animationTimer_ = NSTimer::scheduledTimerWithTimeInterval(kFrameInterval, true, [weakSelf](NSTimer&) {
    if (auto self = weakSelf.lock()) self->stepAnimation();
  });
}

void UIScrollView::stepAnimation() {
  auto keepAlive = shared_from_this();
  // Progress comes from the clock, not from counting ticks, so late ticks do not lengthen the
  // animation. The clamp makes the last step land on the target.
  const double t = std::clamp((Clock::now() - animationStart_) / animationDuration_, 0.0, 1.0);
  if (animationKind_ == AnimationKind::Zoom) {
    const double e = easeInOut(t);
    const double scale = zoomFrom_ + (zoomTo_ - zoomFrom_) * e;
    // The anchor is not kept here because the next line sets the offset itself; scale and offset
    // share one eased value so that they arrive together.
    applyZoom(scale, zoomAnchor_, false);
    applyOffset({lerpOffset(zoomOffsetFrom_.x, zoomOffsetTo_.x, e), lerpOffset(zoomOffsetFrom_.y, zoomOffsetTo_.y, e)});
  } else {
    // Deceleration and bounce-back aim at a resting offset, which the
    // delegate may move while it runs (for example by changing the insets).
    if (animationKind_ != AnimationKind::Scroll) animationTo_ = clampedContentOffset(animationTo_);
    const double e = animationKind_ == AnimationKind::Scroll ? easeInOut(t) : easeOut(t);
    applyOffset({lerpOffset(animationFrom_.x, animationTo_.x, e), lerpOffset(animationFrom_.y, animationTo_.y, e)});
  }
  if (t >= 1) finishAnimation();
}

void UIScrollView::finishAnimation() {
  auto keepAlive = shared_from_this();
  // The kind is saved and the animation state cleared before the delegate is told, so a callback
  // sees the view at rest and can start a new animation without this method cancelling it.
  const AnimationKind kind = animationKind_;
  if (animationTimer_) animationTimer_->invalidate();
  animationTimer_.reset();
  animationKind_ = AnimationKind::None;
  auto d = delegate();
  switch (kind) {
    case AnimationKind::Scroll:
      if (scrollingToTop_) {
        scrollingToTop_ = false;
        if (d) d->scrollViewDidScrollToTop(*this);
      } else if (d) {
        d->scrollViewDidEndScrollingAnimation(*this);
      }
      break;
    case AnimationKind::Decelerate:
    case AnimationKind::Bounce:
      decelerating_ = false;
      if (d) d->scrollViewDidEndDecelerating(*this);
      break;
    case AnimationKind::Zoom:
      zoomBouncing_ = false;
      if (d) d->scrollViewDidEndZooming(*this, zoomingView(), zoomScale_);
      break;
    case AnimationKind::None:
      break;
  }
}

// Halts in place and clears the flags of the interrupted animation. The delegate gets no end
// callback from here; those come from finishAnimation.
void UIScrollView::stopScrollAnimation() {
  if (animationTimer_) animationTimer_->invalidate();
  animationTimer_.reset();
  if (animationKind_ == AnimationKind::Decelerate || animationKind_ == AnimationKind::Bounce) decelerating_ = false;
  if (animationKind_ == AnimationKind::Zoom) zoomBouncing_ = false;
  animationKind_ = AnimationKind::None;
  scrollingToTop_ = false;
}

// ---- Dragging ----

void UIScrollView::beginDragging() {
  // With scrolling disabled dragging_ stays false, so the following dragBy and endDragging calls
  // return at once.
  if (!scrollEnabled_) return;
  auto keepAlive = shared_from_this();
  // Catches moving content where it stands, before its offset is recorded as the start of the
  // drag.
  stopScrollAnimation();
  tracking_ = true;
  dragging_ = true;
  dragStartOffset_ = contentOffset();
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void UIScrollView::dragBy(CGPoint translation) {
  if (!dragging_) return;
  const CGSize size = bounds().size;
  // An axis moves when content plus insets exceeds the view, or when it is set to bounce
  // regardless. Content of 320 by 1000 in a 320 by 480 view ignores sideways movement.
  const bool horizontal = alwaysBounceHorizontal_ ||
                          contentSize_.width + contentInset_.left + contentInset_.right > size.width;
  const bool vertical = alwaysBounceVertical_ ||
                        contentSize_.height + contentInset_.top + contentInset_.bottom > size.height;
  CGPoint offset = contentOffset();
  if (horizontal) offset.x -= translation.x;
  if (vertical) offset.y -= translation.y;
  // Without bouncing the content stops at its edges; with it the content
  // follows the finger past them and springs back on release.
  if (!bounces_) offset = clampedContentOffset(offset);
  applyOffset(offset);
}

CGPoint UIScrollView::restingTargetForRelease(CGPoint velocity) const {
  const CGPoint offset = contentOffset();
  const CGSize page = bounds().size;
  if (pagingEnabled_ && page.width > 0 && page.height > 0) {
    auto snap = [&](CGFloat position, CGFloat start, CGFloat pageSize, CGFloat fingerSpeed) {
      // Pages are counted from where the drag began, so a long drag is still limited to the
      // neighbouring pages.
      const CGFloat startPage = std::round(start / pageSize);
      CGFloat target = std::round(position / pageSize);
      // The finger moves against the offset, so a negative speed goes to the next page. With
      // 320-point pages, a drag from 0 to 100 released at -500 gives floor(0.31) + 1, page 1; a
      // slow release rounds back to page 0.
      if (fingerSpeed < -kPagingFlickSpeed) target = std::floor(position / pageSize) + 1;
      if (fingerSpeed > kPagingFlickSpeed) target = std::ceil(position / pageSize) - 1;
      // A flick turns one page at most.
      target = std::clamp(target, startPage - 1, startPage + 1);
      return target * pageSize;
    };
    return clampedContentOffset(
        {snap(offset.x, dragStartOffset_.x, page.width, velocity.x), snap(offset.y, dragStartOffset_.y, page.height, velocity.y)});
  }
  // Momentum: the distance an exponential slow-down at the deceleration rate
  // (per millisecond) covers from the release speed.
  const double k = decelerationRate_ / (1 - decelerationRate_) / 1000.0;
  return clampedContentOffset({offset.x - velocity.x * k, offset.y - velocity.y * k});
}

void UIScrollView::endDragging(CGPoint velocity) {
  if (!dragging_) return;
  auto keepAlive = shared_from_this();
  tracking_ = false;
  // Kept apart from target, which the delegate may change by reference, so that a choice made by
  // the delegate can be recognised below.
  const CGPoint proposed = restingTargetForRelease(velocity);
  CGPoint target = proposed;
  auto d = delegate();
  if (d) {
    // The platform reports the content's velocity in points per millisecond.
    d->scrollViewWillEndDragging(*this, CGPoint{-velocity.x / 1000.0, -velocity.y / 1000.0}, target);
  }
  dragging_ = false;
  // Fixed before the delegate hears of the release, because the callback reports it. Content
  // resting outside its range also counts, since it must spring back.
  const bool willDecelerate = target != contentOffset() || isOutOfRange();
  const UIEdgeInsets insetBefore = contentInset_;
  // Keeps setContentInset from clamping the offset at once if the delegate changes the insets in
  // this callback; the change is handled just below.
  releasing_ = true;
  if (d) d->scrollViewDidEndDragging(*this, willDecelerate);
  releasing_ = false;
  if (contentInset_ != insetBefore) {
    // An inset set on release (a refresh header holding itself in view)
    // changes where the content comes to rest, unless the delegate chose it.
    if (target == proposed) target = restingTargetForRelease(velocity);
    if (!willDecelerate) applyOffset(clampedContentOffset(contentOffset()));
  }
  if (!willDecelerate) return;
  // Fetched again because the callbacks above may have replaced the delegate.
  d = delegate();
  decelerating_ = true;
  if (d) d->scrollViewWillBeginDecelerating(*this);
  // Read after the callbacks, which may have moved the content.
  const CGPoint from = contentOffset();
  const double distance = std::hypot(target.x - from.x, target.y - from.y);
  const double speed = std::hypot(velocity.x, velocity.y);
  double duration = kBounceDuration;
  AnimationKind kind = AnimationKind::Bounce;
  if (pagingEnabled_) {
    duration = kPagingDuration;
    kind = AnimationKind::Decelerate;
  } else if (speed > 0 && distance > 0) {
    // An ease-out cubic starts at three times its mean speed.
    duration = std::clamp(3 * distance / speed, 0.2, 3.0);
    kind = AnimationKind::Decelerate;
  }
  animateOffsetTo(target, duration, kind);
}

void UIScrollView::simulateDrag(CGPoint translation, CGPoint velocity) {
  beginDragging();
  constexpr int kMoves = 4;
  // Equal moves, so the delegate can see intermediate offsets as in a real drag.
  for (int i = 0; i < kMoves; ++i) dragBy({translation.x / kMoves, translation.y / kMoves});
  endDragging(velocity);
}

void UIScrollView::simulateStatusBarTap() {
  if (!scrollsToTop_) return;
  if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) return;
  const CGPoint top{contentOffset().x, -contentInset_.top};
  if (top == contentOffset()) {
    if (auto d = delegate()) d->scrollViewDidScrollToTop(*this);
    return;
  }
  setContentOffset(top, true);
  // Set after the call, because starting the animation goes through stopScrollAnimation, which
  // clears the flag. It makes finishAnimation report the scroll to the top instead of an ordinary
  // animation end.
  scrollingToTop_ = true;
}

// ---- Zoom ----

std::shared_ptr<UIView> UIScrollView::zoomingView() {
  // Asked afresh on each use and not cached, so the delegate may change its answer; without a
  // delegate there is no zooming.
  auto d = delegate();
  return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

void UIScrollView::applyZoom(double scale, CGPoint anchor, bool keepAnchor) {
  auto view = zoomingView();
  if (!view || scale <= 0) return;
  // Taken before the transform changes, to find the same point of the content again afterwards.
  const CGPoint anchorInView = view->convertPointFromView(anchor, sharedView());
  const CGSize size = view->bounds().size;
  // The zoomed view sits at the content's origin and the content is its size.
  view->setTransform(CGAffineTransformMakeScale(scale, scale));
  view->setCenter({size.width * scale / 2, size.height * scale / 2});
  zoomScale_ = scale;
  // Written straight to the field, so overrides of setContentSize are not called. A 200 by 100
  // view at scale 2 gives content of 400 by 200.
  contentSize_ = {size.width * scale, size.height * scale};
  if (keepAnchor) {
    const CGPoint moved = view->convertPointToView(anchorInView, sharedView());
    const CGPoint offset = contentOffset();
    // Shifts the offset by as much as the anchor moved. Going from scale 1 to 2, a point at 100
    // moves to 200, so the offset grows by 100 and the point stays put on screen.
    applyOffset({offset.x + moved.x - anchor.x, offset.y + moved.y - anchor.y});
  }
  setNeedsLayout();
  if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void UIScrollView::setZoomScale(double scale, bool animated) {
  // The inner max keeps the range valid when the maximum is below the minimum; the minimum then
  // wins.
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  if (!zoomingView()) {
    // With no view to scale, the number is just stored.
    zoomScale_ = scale;
    return;
  }
  const CGRect visible = bounds();
  const CGPoint middle{CGRectGetMidX(visible), CGRectGetMidY(visible)};
  if (!animated) {
    applyZoom(scale, middle, true);
    applyOffset(clampedContentOffset(contentOffset()));
    return;
  }
  // Work out where the offset ends, then animate scale and offset together.
  const double fromScale = zoomScale_;
  const CGPoint fromOffset = contentOffset();
  auto view = zoomingView();
  const CGPoint anchorInView = view->convertPointFromView(middle, sharedView());
  const CGPoint endOffset{anchorInView.x * scale - visible.size.width / 2, anchorInView.y * scale - visible.size.height / 2};
  stopScrollAnimation();
  zoomFrom_ = fromScale;
  zoomTo_ = scale;
  zoomAnchor_ = middle;
  zoomOffsetFrom_ = fromOffset;
  // The clamped end offset depends on the content size at the final scale, so that scale is
  // applied briefly, the offset measured, and the old scale put back before animating.
  applyZoom(scale, middle, false);
  zoomOffsetTo_ = clampedContentOffset(endOffset);
  applyZoom(fromScale, middle, false);
  zoomBouncing_ = true;
  animateOffsetTo(zoomOffsetTo_, kZoomAnimationDuration, AnimationKind::Zoom);
}

void UIScrollView::zoomToRect(CGRect rect, bool animated) {
  auto view = zoomingView();
  if (!view || rect.size.width <= 0 || rect.size.height <= 0) return;
  const CGSize size = bounds().size;
  // The smaller ratio fits the whole rect: 100 by 100 in a 320 by 480 view gives 3.2, not 4.8. The
  // scale limits may change it further.
  double scale = std::min(size.width / rect.size.width, size.height / rect.size.height);
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  const CGPoint endOffsetRaw{CGRectGetMidX(rect) * scale - size.width / 2, CGRectGetMidY(rect) * scale - size.height / 2};
  const double fromScale = zoomScale_;
  const CGPoint fromOffset = contentOffset();
  stopScrollAnimation();
  applyZoom(scale, CGPointZero, false);
  const CGPoint endOffset = clampedContentOffset(endOffsetRaw);
  if (!animated) {
    applyOffset(endOffset);
    return;
  }
  applyZoom(fromScale, CGPointZero, false);
  // Puts back the starting offset in case layout or the delegate moved it during the trial zoom.
  applyOffset(fromOffset);
  zoomFrom_ = fromScale;
  zoomTo_ = scale;
  zoomOffsetFrom_ = fromOffset;
  zoomOffsetTo_ = endOffset;
  zoomBouncing_ = true;
  animateOffsetTo(endOffset, kZoomAnimationDuration, AnimationKind::Zoom);
}

void UIScrollView::beginPinch(CGPoint center) {
  auto view = zoomingView();
  if (!view) return;
  auto keepAlive = shared_from_this();
  stopScrollAnimation();
  zooming_ = true;
  pinchCenter_ = center;
  // pinchTo multiplies this by the total relative scale, so rounding does not build up from move
  // to move.
  pinchStartScale_ = zoomScale_;
  if (auto d = delegate()) d->scrollViewWillBeginZooming(*this, view);
}

void UIScrollView::pinchTo(double relativeScale) {
  if (!zooming_ || relativeScale <= 0) return;
  double scale = pinchStartScale_ * relativeScale;
  // With zoom bouncing the pinch may overshoot the limits; it springs back on release.
  if (!bouncesZoom_) scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  // The fingers' middle stays on the same point of the zoomed view. It is
  // given in bounds space, which moves with the offset: keep its screen place.
  const CGPoint screenPoint{pinchCenter_.x - contentOffset().x, pinchCenter_.y - contentOffset().y};
  applyZoom(scale, pinchCenter_, true);
  // For example, a centre at 300 with offset 100 is 200 on screen; if zooming moves the offset to
  // 250, the centre becomes 450.
  pinchCenter_ = {screenPoint.x + contentOffset().x, screenPoint.y + contentOffset().y};
}

void UIScrollView::endPinch() {
  if (!zooming_) return;
  auto keepAlive = shared_from_this();
  zooming_ = false;
  const double limited = std::clamp(zoomScale_, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  if (limited != zoomScale_) {
    // Spring back to the limit about the fingers' last place.
    const double fromScale = zoomScale_;
    const CGPoint fromOffset = contentOffset();
    // A trial at the limit finds the end offset; scale and offset are then restored so the spring
    // starts from what is on screen.
    applyZoom(limited, pinchCenter_, true);
    const CGPoint endOffset = clampedContentOffset(contentOffset());
    applyZoom(fromScale, CGPointZero, false);
    applyOffset(fromOffset);
    zoomFrom_ = fromScale;
    zoomTo_ = limited;
    zoomOffsetFrom_ = fromOffset;
    zoomOffsetTo_ = endOffset;
    zoomBouncing_ = true;
    animateOffsetTo(endOffset, kBounceDuration, AnimationKind::Zoom);
    // finishAnimation reports the end of this zoom once the spring has settled.
    return;
  }
  // The scale is within limits but the edges are not, so just the offset springs back. The zoom is
  // reported as ended at once, and the bounce ends later as a deceleration.
  if (isOutOfRange()) {
    decelerating_ = true;
    animateOffsetTo(clampedContentOffset(contentOffset()), kBounceDuration, AnimationKind::Bounce);
  }
  if (auto d = delegate()) d->scrollViewDidEndZooming(*this, zoomingView(), zoomScale_);
}

void UIScrollView::simulatePinch(double scale, CGPoint center) {
  beginPinch(center);
  constexpr int kMoves = 4;
  // pinchTo takes the total scale so far, not a step: a pinch to 2 passes 1.25, 1.5, 1.75 and 2.
  for (int i = 1; i <= kMoves; ++i) pinchTo(1 + (scale - 1) * i / kMoves);
  endPinch();
}

bool UIScrollView::contentTouchesShouldBegin(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event,
                                             const UIView::Ptr& view) {
  if (!view) return true;
  // The search starts above the view, so a scroll view is not asked about touches on itself. The
  // first scroll view found decides alone; outer ones are not consulted.
  for (auto ancestor = view->superview(); ancestor; ancestor = ancestor->superview()) {
    if (auto scrollView = std::dynamic_pointer_cast<UIScrollView>(ancestor))
      return scrollView->touchesShouldBegin(touches, event, view);
  }
  return true;
}
