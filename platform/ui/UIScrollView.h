#pragma once
// UIScrollView: a view whose bounds origin is the content offset over a
// content area of contentSize, with insets, bouncing, paging and zooming.
//
// Every change of the offset runs a layout pass of the scroll view at once
// (subclasses such as table views place their content there) and then tells
// the delegate scrollViewDidScroll. Animated offsets, deceleration and
// bounce-back step on a timer of the main run loop (1/60 s), so tests drive
// them with the virtual clock.
//
// Touches: the window's touch delivery hands every finger that lands on the
// scroll view or its content to trackTouchBegan/Moved/Ended. One finger that
// moves more than kTouchSlop along an axis the content can scroll starts a
// drag (the content follows the finger from the slop on, rubber-banding past
// the ends where bouncing is on); lifting it decelerates with the finger's
// speed, snaps to a page or springs back. Two fingers over a zoomable
// content pinch it. A touch that turns into a drag or pinch is taken from
// the content (touchesCancelled, where canCancelContentTouches).
//
// Model drivers (tests about the model itself): beginDragging / dragBy /
// endDragging move the content directly (a drag of +dy moves the content
// down, so the offset falls), simulateDrag does all three, and simulatePinch
// zooms about a point.

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/NSTimer.h"
#include "ui/UIView.h"

class UIScrollView;
class UITouch;

// Every method is optional; the delegate is held weakly.
class UIScrollViewDelegate {
 public:
  virtual ~UIScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(UIScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewWillBeginDragging(UIScrollView& scrollView) { (void)scrollView; }
  // `targetContentOffset` may be changed to choose where deceleration ends.
  virtual void scrollViewWillEndDragging(UIScrollView& scrollView, CGPoint velocity, CGPoint& targetContentOffset) {
    (void)scrollView;
    (void)velocity;
    (void)targetContentOffset;
  }
  virtual void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
    (void)scrollView;
    (void)willDecelerate;
  }
  virtual void scrollViewWillBeginDecelerating(UIScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewDidEndDecelerating(UIScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) { (void)scrollView; }
  // The view that zooms; nullptr (the default) disables zooming.
  virtual std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView& scrollView) {
    (void)scrollView;
    return nullptr;
  }
  virtual void scrollViewWillBeginZooming(UIScrollView& scrollView, const std::shared_ptr<UIView>& view) {
    (void)scrollView;
    (void)view;
  }
  virtual void scrollViewDidZoom(UIScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewDidEndZooming(UIScrollView& scrollView, const std::shared_ptr<UIView>& view, double scale) {
    (void)scrollView;
    (void)view;
    (void)scale;
  }
  virtual bool scrollViewShouldScrollToTop(UIScrollView& scrollView) {
    (void)scrollView;
    return true;
  }
  virtual void scrollViewDidScrollToTop(UIScrollView& scrollView) { (void)scrollView; }
};

enum UIScrollViewIndicatorStyle : int {
  UIScrollViewIndicatorStyleDefault = 0,
  UIScrollViewIndicatorStyleBlack = 1,
  UIScrollViewIndicatorStyleWhite = 2,
};

inline constexpr double UIScrollViewDecelerationRateNormal = 0.998;
inline constexpr double UIScrollViewDecelerationRateFast = 0.99;

class UIScrollView : public UIView {
 public:
  using Ptr = std::shared_ptr<UIScrollView>;

  static Ptr create(CGRect frame = CGRectZero) { return makeView<UIScrollView>(frame); }
  explicit UIScrollView(CGRect frame = CGRectZero);
  ~UIScrollView() override;

  std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UIScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // ---- Content ----
  CGSize contentSize() const { return contentSize_; }
  virtual void setContentSize(CGSize size);
  CGPoint contentOffset() const { return bounds().origin; }
  void setContentOffset(CGPoint offset);
  // Animated: moves over 0.3 s and ends with scrollViewDidEndScrollingAnimation.
  void setContentOffset(CGPoint offset, bool animated);
  UIEdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(UIEdgeInsets inset);
  UIEdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(UIEdgeInsets inset) { indicatorInsets_ = inset; }
  // Offsets the content may rest at: from (-left inset, -top inset) to
  // content size + bottom/right inset - bounds size (never below the minimum).
  CGPoint minimumContentOffset() const;
  CGPoint maximumContentOffset() const;
  // The offset clamped into the resting range.
  CGPoint clampedContentOffset(CGPoint offset) const;
  // Scrolls the least distance that makes `rect` (content coordinates) visible.
  void scrollRectToVisible(CGRect rect, bool animated);

  // ---- Behaviour flags ----
  bool bounces() const { return bounces_; }
  void setBounces(bool on) { bounces_ = on; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool on) { pagingEnabled_ = on; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool on) { scrollEnabled_ = on; }
  bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool on) { directionalLock_ = on; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool on) { scrollsToTop_ = on; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
  void setShowsHorizontalScrollIndicator(bool on) { showsHorizontalIndicator_ = on; }
  bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
  void setShowsVerticalScrollIndicator(bool on) { showsVerticalIndicator_ = on; }
  UIScrollViewIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
  void setIndicatorStyle(UIScrollViewIndicatorStyle style) { indicatorStyle_ = style; }
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate) { decelerationRate_ = rate; }
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool on) { delaysContentTouches_ = on; }
  bool canCancelContentTouches() const { return canCancelContentTouches_; }
  void setCanCancelContentTouches(bool on) { canCancelContentTouches_ = on; }
  void flashScrollIndicators() {}

  // ---- Motion state ----
  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isZooming() const { return zooming_; }
  bool isZoomBouncing() const { return zoomBouncing_; }

  // ---- Zoom ----
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }
  double zoomScale() const { return zoomScale_; }
  // Clamped to [minimum, maximum]; keeps the middle of the visible area.
  void setZoomScale(double scale, bool animated = false);
  // Zooms so that `rect` (in the zooming view's own coordinates) fills the view.
  void zoomToRect(CGRect rect, bool animated);
  bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool on) { bouncesZoom_ = on; }

  // Status-bar tap: scrolls to the top when allowed.
  void simulateStatusBarTap();

  // ---- Touch tracking (the window's touch delivery) ----
  // How far a finger moves before it drags, in points.
  static constexpr double kTouchSlop = 10;
  // How long the content waits for its touchesBegan while a drag may start.
  static constexpr double kContentTouchDelay = 0.15;
  // A finger landed on the scroll view or its content.
  void trackTouchBegan(const std::shared_ptr<UITouch>& touch);
  // The finger moved. True when this move made the scroll view take the
  // touch (a drag or pinch began): the content's touches are then cancelled.
  bool trackTouchMoved(const std::shared_ptr<UITouch>& touch);
  // The finger lifted or was cancelled: a drag ends with the finger's speed
  // (none when cancelled).
  void trackTouchEnded(const std::shared_ptr<UITouch>& touch, bool cancelled);
  // Another scroll view took the touch.
  void forgetTouch(const std::shared_ptr<UITouch>& touch);
  // Whether this scroll view drags or pinches with `touch`.
  bool ownsTouch(const std::shared_ptr<UITouch>& touch) const;
  // Whether the last finger down stopped a moving content (such a touch
  // selects nothing).
  bool touchStoppedScrolling() const { return touchStoppedScrolling_; }
  // Whether the content can scroll along each axis.
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  // A mouse-wheel step: moves the content by `delta` (offset points) within
  // the resting range, reported as a short drag without momentum.
  void scrollByWheel(CGPoint delta);

  // ---- Touches in the content ----
  // Asked before touches that begin on `view`, a view inside this scroll
  // view, are delivered to it; answering false keeps them from that view.
  // Subclasses override it to watch taps on their content.
  virtual bool touchesShouldBegin(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event,
                                  const UIView::Ptr& view) {
    (void)touches;
    (void)event;
    (void)view;
    return true;
  }
  // Asks the nearest scroll view above `view` (true when there is none).
  static bool contentTouchesShouldBegin(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event,
                                        const UIView::Ptr& view);

  // ---- Test drivers ----
  void beginDragging();
  // Moves the finger by `translation` (points on screen).
  void dragBy(CGPoint translation);
  // Lifts the finger with `velocity` (points per second, finger direction).
  void endDragging(CGPoint velocity = CGPointZero);
  // A whole drag in a few moves, then release; deceleration, paging and
  // bounce-back continue on the run loop.
  void simulateDrag(CGPoint translation, CGPoint velocity = CGPointZero);
  // A whole pinch to `scale` (relative to the current zoom) about `center`
  // (in the scroll view's bounds space).
  void simulatePinch(double scale, CGPoint center);
  // Lower level pinch: begin, move to a total relative scale, end.
  void beginPinch(CGPoint center);
  void pinchTo(double relativeScale);
  void endPinch();
  // Stops a running offset or zoom animation where it stands.
  void stopScrollAnimation();
  bool isScrollAnimating() const { return animationTimer_ != nullptr; }

 protected:
  // Called after every offset change, before scrollViewDidScroll; the default
  // runs a layout pass.
  virtual void contentOffsetDidChange();
  void setBounds(CGRect bounds) override;

 private:
  enum class AnimationKind { None, Scroll, Decelerate, Bounce, Zoom };
  void applyOffset(CGPoint offset);
  void animateOffsetTo(CGPoint target, double duration, AnimationKind kind);
  void stepAnimation();
  void finishAnimation();
  CGPoint restingTargetForRelease(CGPoint velocity) const;
  std::shared_ptr<UIView> zoomingView();
  void applyZoom(double scale, CGPoint anchorInBounds, bool keepAnchor);
  bool isOutOfRange() const;
  CGPoint rubberBanded(CGPoint offset) const;
  CGPoint unRubberBanded(CGPoint offset) const;
  CGPoint fingerVelocity() const;
  void followFinger(const std::shared_ptr<UITouch>& touch);
  CGPoint fingersCentroid() const;
  double fingersDistance() const;

  std::weak_ptr<UIScrollViewDelegate> delegate_;
  CGSize contentSize_{};
  UIEdgeInsets contentInset_{};
  UIEdgeInsets indicatorInsets_{};
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool pagingEnabled_ = false;
  bool scrollEnabled_ = true;
  bool directionalLock_ = false;
  bool scrollsToTop_ = true;
  bool showsHorizontalIndicator_ = true;
  bool showsVerticalIndicator_ = true;
  UIScrollViewIndicatorStyle indicatorStyle_ = UIScrollViewIndicatorStyleDefault;
  double decelerationRate_ = UIScrollViewDecelerationRateNormal;
  bool delaysContentTouches_ = true;
  bool canCancelContentTouches_ = true;

  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  // True while the delegate hears that a drag ended (the release settles the offset).
  bool releasing_ = false;
  bool zooming_ = false;
  bool zoomBouncing_ = false;
  bool scrollingToTop_ = false;
  CGPoint dragStartOffset_{};

  // Fingers tracked from touch down.
  enum class TouchMode { None, Possible, Dragging, Pinching, Ignored };
  struct Finger {
    std::weak_ptr<UITouch> touch;
    CGPoint start;  // window space
  };
  std::vector<Finger> fingers_;
  TouchMode touchMode_ = TouchMode::None;
  bool touchStoppedScrolling_ = false;
  bool dragX_ = false, dragY_ = false;
  CGPoint dragAnchor_{};      // window point where the content starts following
  CGPoint dragFromOffset_{};  // offset (without rubber band) at the anchor
  std::deque<std::pair<double, CGPoint>> fingerSamples_;  // (time, window point)
  double pinchStartDistance_ = 0;

  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;
  double zoomScale_ = 1;
  bool bouncesZoom_ = true;
  CGPoint pinchCenter_{};
  double pinchStartScale_ = 1;

  // Running offset/zoom animation.
  std::shared_ptr<NSTimer> animationTimer_;
  AnimationKind animationKind_ = AnimationKind::None;
  double animationStart_ = 0;
  double animationDuration_ = 0;
  CGPoint animationFrom_{}, animationTo_{};
  double zoomFrom_ = 1, zoomTo_ = 1;
  CGPoint zoomAnchor_{};
  CGPoint zoomOffsetFrom_{}, zoomOffsetTo_{};
};
