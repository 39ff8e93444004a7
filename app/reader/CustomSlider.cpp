/*
 * Shows a position as a thumb over stacked tracks and turns drags of the thumb back into a value.
 * The image setters size the parts through layoutTracks, setValue and setCacheValue place them by
 * value, and layoutSubviews repeats that with the stored values. A drag runs the other way:
 * touchPoint gives slider coordinates, followTouch moves the thumb and derives the value, then the
 * action runs. Set the thumb image and the maximum before a value, since placement reads both.
 */
#include "reader/CustomSlider.h"

#include <algorithm>

#include "foundation/NSNotificationCenter.h"
#include "ui/UIEvent.h"
#include "ui/UITouch.h"

CustomSlider::Ptr CustomSlider::create(CGRect frame) {
  auto slider = makeView<CustomSlider>(frame);
  // setUp takes a weak pointer to the slider, so it runs on the finished shared object and not in
  // the constructor.
  slider->setUp();
  return slider;
}

CustomSlider::CustomSlider(CGRect frame) : UIView(frame) {}

void CustomSlider::setUp() {
  setBackgroundColor(UIColor::clearColor());
  fullTrack_ = UIImageView::create(CGRectZero);
  cacheTrack_ = UIImageView::create(CGRectZero);
  playedTrack_ = UIImageView::create(CGRectZero);
  thumb_ = UIButton::create(CGRectZero);
  for (const UIView::Ptr& part : std::initializer_list<UIView::Ptr>{fullTrack_, cacheTrack_, playedTrack_, thumb_})
    addSubview(part);
  // The thumb holds the slider weakly: the slider owns the thumb.
  std::weak_ptr<CustomSlider> weak = std::static_pointer_cast<CustomSlider>(sharedView());
  thumb_->addTarget(
      this,
      [weak](UIControl&, const std::shared_ptr<UIEvent>& event) {
        if (auto self = weak.lock()) self->dragMoving(self->touchPoint(event));
      },
      UIControlEventTouchDragInside);
  // Movement outside the button ends a drag just as a lift inside does, so the touch-up action may
  // run several times in one touch.
  thumb_->addTarget(
      this,
      [weak](UIControl&, const std::shared_ptr<UIEvent>& event) {
        if (auto self = weak.lock()) self->dragEnded(self->touchPoint(event));
      },
      UIControlEventTouchDragOutside | UIControlEventTouchUpInside);
}

CGPoint CustomSlider::touchPoint(const std::shared_ptr<UIEvent>& event) {
  // With no touch to read, the thumb's own centre stands in, which leaves the thumb in place
  // unless followTouch has to clamp it.
  if (!event || event->allTouches().empty()) return thumb_->center();
  return event->allTouches().front()->locationInView(sharedView());
}

double CustomSlider::referenceWidth() const { return bounds().size.width - thumb_->frame().size.width; }

// ---- Images and layout ----

void CustomSlider::setThumbImage(const UIImage::Ptr& image) {
  thumbImage_ = image;
  thumb_->setImage(image, UIControlStateNormal);
  layoutTracks();
}

void CustomSlider::setMaximumTrackImage(const UIImage::Ptr& image) {
  trackImage_ = image;
  fullTrack_->setImage(image);
  layoutTracks();
}

void CustomSlider::setCacheImage(const UIImage::Ptr& image) {
  cacheTrack_->setImage(image);
  layoutTracks();
}

void CustomSlider::setMinimumTrackImage(const UIImage::Ptr& image) {
  playedTrack_->setImage(image);
  layoutTracks();
}

// Puts the thumb back at its minimum position whatever the value is; the next setValue with a
// non-zero value moves it on again.
void CustomSlider::layoutTracks() {
  const double S = bounds().size.width;
  const double T = bounds().size.height;
  if (thumbImage_) {
    const CGSize thumbSize = thumbImage_->size();
    thumb_->setFrame(CGRectMake(-kThumbOverhang, (T - (thumbSize.height + kThumbPadding)) / 2,
                                thumbSize.width + kThumbPadding, thumbSize.height + kThumbPadding));
  }
  const double H = trackImage_ ? trackImage_->size().height : T;
  fullTrack_->setFrame(CGRectMake(0, (T - H) / 2, S, H));
  const double played = maxValue_ != 0 ? value_ / maxValue_ * S : 0;
  playedTrack_->setFrame(CGRectMake(1, (T - H) / 2, std::max(0.0, played), H));
  const double cached = maxValue_ != 0 ? cacheValue_ / maxValue_ * S : 0;
  const CGRect full = fullTrack_->frame();
  cacheTrack_->setFrame(CGRectMake(full.origin.x, full.origin.y, std::max(0.0, cached), H));
}

void CustomSlider::layoutSubviews() {
  UIView::layoutSubviews();
  setValue(value_);
  setCacheValue(cacheValue_);
}

// ---- Values ----

void CustomSlider::setValue(float value) {
  value_ = value;
  const double reference = referenceWidth();
  double left = 0;
  // With a width of 300 and a thumb of 60 the reference width is 240: the maximum puts the left
  // edge at 255, the minimum at -15, and 0.5 of 1 at 120.
  if (value == maxValue_) {
    left = static_cast<int>(reference) + kThumbOverhang;
  } else if (value == minValue_) {
    left = -kThumbOverhang;
  } else if (maxValue_ != 0) {
    left = std::max(0, static_cast<int>(value / maxValue_ * reference));
  }
  // A value of 0 leaves the thumb where it is (a slider with no pages yet).
  if (value != 0 && (maxValue_ != 0 || value == minValue_)) {
    CGRect frame = thumb_->frame();
    frame.origin.x = left;
    thumb_->setFrame(frame);
  }
  const CGRect full = fullTrack_->frame();
  CGRect played = playedTrack_->frame();
  played.origin = full.origin;
  played.size.height = full.size.height;
  // The played part ends under the thumb's centre, so the thumb has to be placed first.
  played.size.width = std::min(thumb_->center().x, bounds().size.width);
  playedTrack_->setFrame(played);
}

void CustomSlider::setCacheValue(float value) {
  cacheValue_ = value;
  if (maxValue_ == 0) return;
  const CGRect full = fullTrack_->frame();
  if (value == maxValue_) {
    cacheTrack_->setFrame(full);
    return;
  }
  CGRect cache = cacheTrack_->frame();
  cache.origin = full.origin;
  cache.size.width = std::max(0.0, static_cast<double>(value) / maxValue_ * bounds().size.width);
  cacheTrack_->setFrame(cache);
}

// ---- Dragging ----

void CustomSlider::followTouch(CGPoint pointInSlider) {
  const int halfThumb = static_cast<int>(thumb_->frame().size.width / 2);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires, when the slider is narrower than its thumb.
  const double x = std::clamp(pointInSlider.x, static_cast<double>(halfThumb),
                              std::max(static_cast<double>(halfThumb), bounds().size.width - halfThumb));
  CGPoint centre = thumb_->center();
  centre.x = x;
  thumb_->setCenter(centre);
  const double reference = referenceWidth();
  // With a width of 300 and a thumb of 60, a touch at 150 puts the left edge at 120, and 120 of
  // 240 gives half the maximum.
  value_ = reference > 0 ? static_cast<float>(thumb_->frame().origin.x * maxValue_ / reference) : 0;
  CGRect played = playedTrack_->frame();
  played.size.width = std::min(thumb_->center().x, bounds().size.width);
  playedTrack_->setFrame(played);
}

void CustomSlider::dragMoving(CGPoint pointInSlider) {
  // An action may drop the last outside reference to the slider; this one holds it until the
  // method returns.
  auto keepAlive = sharedView();
  NSNotificationCenter::defaultCenter().postNotificationName(NotifyPlaySliderMoveKey);
  followTouch(pointInSlider);
  if (onValueChangedAction_) onValueChangedAction_(*this);
}

void CustomSlider::dragEnded(CGPoint pointInSlider) {
  auto keepAlive = sharedView();
  followTouch(pointInSlider);
  if (onTouchUpAction_) onTouchUpAction_(*this);
  NSNotificationCenter::defaultCenter().postNotificationName(NotifyPlaySliderEndKey);
}
