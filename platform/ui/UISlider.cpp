/*
 * Keeps a value within a range, turns it into a thumb position and back, and draws the result.
 * Touches go from the tracking methods to moveThumbTo, which asks valueForLocation for a value,
 * stores it through setValue and sends value changed if it differs. Drawing and touch mapping use
 * the same rect methods, so an override of one of these moves both the picture and the response to
 * a finger. The thumb stays inside the track, so its travel is the track width less the thumb
 * width.
 */
#include "ui/UISlider.h"

#include <algorithm>

#include "graphics/CGContext.h"

namespace {
constexpr CGFloat kThumbSize = 23;
// Also the height of the rect that track images are drawn into, unless trackRectForBounds is
// overridden.
constexpr CGFloat kTrackHeight = 9;
}  // namespace

// The track and thumb leave parts of the bounds unpainted, so what lies behind must show through.
UISlider::UISlider(CGRect frame) : UIControl(frame) { setOpaque(false); }

void UISlider::setValue(float value, bool) {
  // std::clamp is undefined when its lower bound exceeds its upper one; std::max rules that out.
  value = std::clamp(value, minimum_, std::max(minimum_, maximum_));
  if (value_ == value) return;
  value_ = value;
  setNeedsDisplay();
}

void UISlider::setMinimumValue(float v) {
  minimum_ = v;
  // A minimum above the maximum pulls the maximum up with it, and the value is then clamped again.
  // With a range of 0 to 1 and value 0.5, a new minimum of 2 gives the range 2 to 2 and value 2.
  if (maximum_ < minimum_) maximum_ = minimum_;
  setValue(value_);
}

void UISlider::setMaximumValue(float v) {
  maximum_ = v;
  // The mirror case: a maximum of -1 on a range of 0 to 1 lowers the minimum to -1, and the value
  // follows.
  if (minimum_ > maximum_) minimum_ = maximum_;
  setValue(value_);
}

UIImage::Ptr UISlider::lookup(const std::map<unsigned, UIImage::Ptr>& table, unsigned state) {
  // The state must match exactly; combined flags are not split up. A null image stored for a state
  // counts as unset and falls back to the normal one. A null result makes drawRect use the default
  // drawing.
  if (auto it = table.find(state); it != table.end() && it->second) return it->second;
  if (auto it = table.find(UIControlStateNormal); it != table.end()) return it->second;
  return nullptr;
}
UIImage::Ptr UISlider::thumbImageForState(unsigned state) const { return lookup(thumbImages_, state); }
UIImage::Ptr UISlider::minimumTrackImageForState(unsigned state) const { return lookup(minTrack_, state); }
UIImage::Ptr UISlider::maximumTrackImageForState(unsigned state) const { return lookup(maxTrack_, state); }

CGRect UISlider::minimumValueImageRectForBounds(CGRect b) const {
  if (!minValueImage_) return CGRectZero;
  const CGSize s = minValueImage_->size();
  return CGRectMake(0, (b.size.height - s.height) / 2, s.width, s.height);
}

CGRect UISlider::maximumValueImageRectForBounds(CGRect b) const {
  if (!maxValueImage_) return CGRectZero;
  const CGSize s = maxValueImage_->size();
  return CGRectMake(b.size.width - s.width, (b.size.height - s.height) / 2, s.width, s.height);
}

CGRect UISlider::trackRectForBounds(CGRect b) const {
  // Each end image takes its width plus a gap of 4. In bounds 118 wide, a 16-wide minimum image
  // alone starts the track at 20 and leaves it 98 wide. Images too wide for the bounds give a
  // track of width 0, not a negative one.
  const CGFloat left = minValueImage_ ? minimumValueImageRectForBounds(b).size.width + 4 : 0;
  const CGFloat right = maxValueImage_ ? maximumValueImageRectForBounds(b).size.width + 4 : 0;
  return CGRectMake(left, (b.size.height - kTrackHeight) / 2, std::max<CGFloat>(0, b.size.width - left - right),
                    kTrackHeight);
}

CGRect UISlider::thumbRectForBounds(CGRect b, CGRect track, float value) const {
  const auto image = currentThumbImage();
  const CGSize s = image ? image->size() : CGSize{kThumbSize, kThumbSize};
  const float span = maximum_ - minimum_;
  // An empty range puts the thumb at the left end instead of dividing by zero.
  const double fraction = span > 0 ? (value - minimum_) / span : 0;
  // The thumb's edges, not its centre, meet the track's ends. On a track from 0 to 118 with a
  // 23-wide thumb, a fraction of 0.5 gives x = 95 * 0.5 = 47.5, so the centre is at 59.
  const CGFloat x = track.origin.x + (track.size.width - s.width) * fraction;
  return CGRectMake(x, (b.size.height - s.height) / 2, s.width, s.height);
}

float UISlider::valueForLocation(CGFloat x) const {
  const CGRect track = trackRectForBounds(bounds());
  // Only the width is read, so the value passed here doesn't matter to the default geometry.
  const CGFloat thumb = thumbRectForBounds(bounds(), track, minimum_).size.width;
  const CGFloat usable = track.size.width - thumb;
  // A thumb as wide as the track has no room to move, and the division below would fail.
  if (usable <= 0) return minimum_;
  // Undoes thumbRectForBounds for a thumb centred at x, hence the half thumb taken off: x = 59 on
  // that 118-wide track gives (59 - 11.5) / 95 = 0.5. Points beyond either end clamp to the
  // minimum or maximum.
  const double fraction = std::clamp((x - track.origin.x - thumb / 2) / usable, 0.0, 1.0);
  return static_cast<float>(minimum_ + (maximum_ - minimum_) * fraction);
}

void UISlider::moveThumbTo(CGFloat x, const std::shared_ptr<UIEvent>& event) {
  const float before = value_;
  setValue(valueForLocation(x));
  // Compared after clamping, so dragging on past an end sends no further events.
  if (value_ == before) return;
  changedWhileTracking_ = true;
  if (continuous_) sendActionsForControlEvents(UIControlEventValueChanged, event);
}

bool UISlider::beginTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event) {
  changedWhileTracking_ = false;
  // The thumb jumps to the touch at once, so a continuous slider can send value changed on touch
  // down.
  moveThumbTo(point.x, event);
  return true;
}

bool UISlider::continueTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event) {
  moveThumbTo(point.x, event);
  return true;
}

void UISlider::endTrackingAt(CGPoint, const std::shared_ptr<UIEvent>& event) {
  // The value is the one from the last move; the release point is not used. The single event goes
  // out if some move changed the value, even if a later one brought it back.
  if (!continuous_ && changedWhileTracking_) sendActionsForControlEvents(UIControlEventValueChanged, event);
  changedWhileTracking_ = false;
}

void UISlider::simulateSlide(float target) {
  const CGRect b = bounds();
  const CGRect track = trackRectForBounds(b);
  const CGFloat y = CGRectGetMidY(b);
  // Starting at the thumb's centre keeps the touch down from making a jump of its own.
  const CGFloat startX = CGRectGetMidX(thumbRectForBounds(b, track, value_));
  const CGFloat endX = CGRectGetMidX(thumbRectForBounds(b, track, std::clamp(target, minimum_, maximum_)));
  trackTouchDown({startX, y});
  // Four equal steps, the last landing on endX. From 0 to 1 on a 118-wide track, the touch goes
  // from 11.5 through 35.25, 59 and 82.75 to 106.5.
  for (int i = 1; i <= 4; ++i) trackTouchMoved({startX + (endX - startX) * i / 4, y});
  trackTouchUp({endX, y});
}

void UISlider::drawRect(CGRect) {
  if (!UIGraphicsGetCurrentContext()) return;
  const CGRect b = bounds();
  const CGRect track = trackRectForBounds(b);
  const CGRect thumb = thumbRectForBounds(b, track, value_);
  // The two track parts meet under the thumb's centre, and the thumb is drawn last to cover the
  // seam.
  const CGFloat split = CGRectGetMidX(thumb);
  const CGRect minPart = CGRectMake(track.origin.x, track.origin.y, split - track.origin.x, track.size.height);
  const CGRect maxPart = CGRectMake(split, track.origin.y, CGRectGetMaxX(track) - split, track.size.height);
  if (auto image = minimumTrackImageForState(state())) image->drawInRect(minPart);
  else drawDefaultTrackPart(minPart, track, defaultMinimumTrackColor());
  if (auto image = maximumTrackImageForState(state())) image->drawInRect(maxPart);
  else drawDefaultTrackPart(maxPart, track, defaultMaximumTrackColor());
  if (minValueImage_) minValueImage_->drawInRect(minimumValueImageRectForBounds(b));
  if (maxValueImage_) maxValueImage_->drawInRect(maximumValueImageRectForBounds(b));
  if (auto image = currentThumbImage()) image->drawInRect(thumb);
  else drawDefaultThumb(thumb);
}

UIColor::Ptr UISlider::defaultMinimumTrackColor() { return UIColor::colorWithRGBA(0.16, 0.45, 0.9, 1); }
UIColor::Ptr UISlider::defaultMaximumTrackColor() { return UIColor::colorWithWhite(0.85, 1); }

// One part of the default track: a bar with round ends where the whole track ends.
void UISlider::drawDefaultTrackPart(CGRect part, CGRect track, const UIColor::Ptr& color) const {
  auto c = UIGraphicsGetCurrentContext();
  if (part.size.width <= 0) return;
  const double radius = track.size.height / 2;
  CGContextSaveGState(c);
  // The whole track's path is drawn through a clip to this part, so the cut at the thumb is
  // straight. The saved state must be restored at the end, or the clip would also cut the other
  // part and the thumb.
  CGContextClipToRect(c, part);
  auto path = CGPathCreateWithRoundedRect(track, radius, radius);
  CGContextBeginPath(c);
  CGContextAddPath(c, path);
  CGContextSetFillColorWithColor(c, color);
  CGContextFillPath(c);
  CGContextSetStrokeColorWithColor(c, UIColor::colorWithWhite(0, 0.25));
  CGContextSetLineWidth(c, 0.5);
  CGContextBeginPath(c);
  // Filling used up the path, so one is added again for the stroke. A stroke straddles its path;
  // insetting by half the 0.5 line width keeps it inside the track, and the radius shrinks equally
  // to stay parallel.
  CGContextAddPath(c, CGPathCreateWithRoundedRect(CGRectInset(track, 0.25, 0.25), radius - 0.25, radius - 0.25));
  CGContextStrokePath(c);
  CGContextRestoreGState(c);
}

// The default thumb: a white disc with a soft grey rim.
void UISlider::drawDefaultThumb(CGRect thumb) const {
  auto c = UIGraphicsGetCurrentContext();
  // The inset leaves room for the shadow, which is the same disc moved by 1 and drawn first. In a
  // 23-high thumb the disc spans 1 to 22 and the shadow ends at 23.
  const CGRect disc = CGRectInset(thumb, 1, 1);
  CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0, 0.2));
  CGContextFillEllipseInRect(c, CGRectOffset(disc, 0, 1));
  CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0.98, 1));
  CGContextFillEllipseInRect(c, disc);
  CGContextSetStrokeColorWithColor(c, UIColor::colorWithWhite(0.6, 1));
  CGContextSetLineWidth(c, 1);
  CGContextStrokeEllipseInRect(c, CGRectInset(disc, 0.5, 0.5));
}
