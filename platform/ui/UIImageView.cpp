/*
 * Chooses one image to show and draws it where the content mode puts it. displayedImage() makes
 * the choice, and fitting, placement and drawing follow it. startAnimating() sets up a repeating
 * timer whose ticks call advanceFrame(), which moves frameIndex_ and asks for a redraw until the
 * repeat count is used up or the animation is stopped.
 */
#include "ui/UIImageView.h"

#include <algorithm>

#include "graphics/CGContext.h"

UIImageView::Ptr UIImageView::create(UIImage::Ptr image, UIImage::Ptr highlightedImage) {
  const CGSize size = image ? image->size() : CGSizeZero;
  auto view = makeView<UIImageView>(CGRectMake(0, 0, size.width, size.height));
  view->image_ = std::move(image);
  view->highlightedImage_ = std::move(highlightedImage);
  return view;
}

UIImageView::UIImageView(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

UIImageView::~UIImageView() {
  if (timer_) timer_->invalidate();
}

void UIImageView::setImage(UIImage::Ptr image) {
  if (image_ == image) return;
  image_ = std::move(image);
  setNeedsDisplay();
}

void UIImageView::setHighlightedImage(UIImage::Ptr image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void UIImageView::setHighlighted(bool on) {
  if (highlighted_ == on) return;
  highlighted_ = on;
  setNeedsDisplay();
}

void UIImageView::setAnimationImages(std::vector<UIImage::Ptr> images) {
  // Read first, because stopAnimating() clears the timer that isAnimating() looks at. The restart
  // begins at frame 0 with an interval worked out for the new images.
  const bool wasAnimating = isAnimating();
  stopAnimating();
  animationImages_ = std::move(images);
  if (wasAnimating && !animationImages_.empty()) startAnimating();
}

const std::vector<UIImage::Ptr>& UIImageView::activeFrames() const {
  if (highlighted_ && !highlightedAnimationImages_.empty()) return highlightedAnimationImages_;
  return animationImages_;
}

void UIImageView::startAnimating() {
  const auto& frames = activeFrames();
  if (frames.empty() || isAnimating()) return;
  // Six images with no duration set take 6 / 30 = 0.2 s a cycle; with 1.5 s set, each shows for
  // 0.25 s. The interval is fixed here, so a new duration counts from the next start.
  const double duration = animationDuration_ > 0 ? animationDuration_ : frames.size() / 30.0;
  const double interval = duration / frames.size();
  frameIndex_ = 0;
  cyclesDone_ = 0;
  animating_ = true;
  // The view owns the timer, so a strong capture in the callback would make a cycle and keep both
  // alive.
  std::weak_ptr<UIImageView> weakSelf = std::static_pointer_cast<UIImageView>(shared_from_this());
  timer_ = NSTimer::scheduledTimerWithTimeInterval(interval, true, [weakSelf](NSTimer&) {
    if (auto self = weakSelf.lock()) self->advanceFrame();
  });
  setNeedsDisplay();
}

void UIImageView::advanceFrame() {
  const auto& frames = activeFrames();
  if (frames.empty()) {
    stopAnimating();
    return;
  }
  ++frameIndex_;
  if (frameIndex_ >= static_cast<int>(frames.size())) {
    frameIndex_ = 0;
    ++cyclesDone_;
    // With 3 frames and a repeat count of 2, the ticks give 1, 2, 0, 1, 2 and the sixth stops the
    // animation, so the last frame gets its full interval.
    if (animationRepeatCount_ > 0 && cyclesDone_ >= animationRepeatCount_) {
      stopAnimating();
      return;
    }
  }
  setNeedsDisplay();
}

void UIImageView::stopAnimating() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  animating_ = false;
  frameIndex_ = 0;
  setNeedsDisplay();
}

UIImage::Ptr UIImageView::displayedImage() const {
  if (animating_) {
    const auto& frames = activeFrames();
    // Highlighting can switch to a shorter list between ticks; an index past its end falls through
    // to the still image until the next tick.
    if (frameIndex_ >= 0 && frameIndex_ < static_cast<int>(frames.size())) return frames[frameIndex_];
  }
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

CGSize UIImageView::sizeThatFits(CGSize) const {
  const auto image = displayedImage();
  return image ? image->size() : CGSizeZero;
}

CGRect UIImageView::imageRectForBounds(CGRect b) const {
  const auto image = displayedImage();
  if (!image) return CGRectZero;
  const CGSize s = image->size();
  if (s.width <= 0 || s.height <= 0) return CGRectZero;
  const CGFloat midX = CGRectGetMidX(b), midY = CGRectGetMidY(b);
  switch (contentMode()) {
    case UIViewContentModeScaleToFill:
    case UIViewContentModeRedraw:
      return b;
    case UIViewContentModeScaleAspectFit:
    case UIViewContentModeScaleAspectFill: {
      // A 100 x 50 image in 200 x 200 bounds at the origin has sx = 2 and sy = 4: fit takes 2 and
      // gives 200 x 100 at y = 50, fill takes 4 and gives 400 x 200 at x = -100.
      const CGFloat sx = b.size.width / s.width, sy = b.size.height / s.height;
      const CGFloat k = contentMode() == UIViewContentModeScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      return CGRectMake(midX - s.width * k / 2, midY - s.height * k / 2, s.width * k, s.height * k);
    }
    case UIViewContentModeCenter:
      return CGRectMake(midX - s.width / 2, midY - s.height / 2, s.width, s.height);
    case UIViewContentModeTop:
      return CGRectMake(midX - s.width / 2, b.origin.y, s.width, s.height);
    case UIViewContentModeBottom:
      return CGRectMake(midX - s.width / 2, CGRectGetMaxY(b) - s.height, s.width, s.height);
    case UIViewContentModeLeft:
      return CGRectMake(b.origin.x, midY - s.height / 2, s.width, s.height);
    case UIViewContentModeRight:
      return CGRectMake(CGRectGetMaxX(b) - s.width, midY - s.height / 2, s.width, s.height);
    case UIViewContentModeTopLeft:
      return CGRectMake(b.origin.x, b.origin.y, s.width, s.height);
    case UIViewContentModeTopRight:
      return CGRectMake(CGRectGetMaxX(b) - s.width, b.origin.y, s.width, s.height);
    case UIViewContentModeBottomLeft:
      return CGRectMake(b.origin.x, CGRectGetMaxY(b) - s.height, s.width, s.height);
    case UIViewContentModeBottomRight:
      return CGRectMake(CGRectGetMaxX(b) - s.width, CGRectGetMaxY(b) - s.height, s.width, s.height);
  }
  // Reached only for a value outside the listed modes.
  return b;
}

void UIImageView::drawRect(CGRect) {
  const auto image = displayedImage();
  if (!image || !UIGraphicsGetCurrentContext()) return;
  const CGRect target = imageRectForBounds(bounds());
  if (CGRectIsEmpty(target)) return;
  image->drawInRect(target);
}
