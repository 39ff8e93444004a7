#pragma once
// UISlider: a value between a minimum and a maximum chosen by dragging a
// thumb along a track. Dragging sends value changed continuously (or once on
// release when not continuous); setValue from code sends nothing.

#include <map>
#include <memory>

#include "graphics/UIImage.h"
#include "ui/UIControl.h"

class UISlider : public UIControl {
 public:
  using Ptr = std::shared_ptr<UISlider>;
  static Ptr create(CGRect frame = CGRectMake(0, 0, 118, 23)) { return makeView<UISlider>(frame); }
  explicit UISlider(CGRect frame = CGRectMake(0, 0, 118, 23));

  float value() const { return value_; }
  void setValue(float value) { setValue(value, false); }
  // Clamped into [minimum, maximum].
  virtual void setValue(float value, bool animated);
  float minimumValue() const { return minimum_; }
  void setMinimumValue(float v);
  float maximumValue() const { return maximum_; }
  void setMaximumValue(float v);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool on) { continuous_ = on; }

  void setThumbImage(UIImage::Ptr image, unsigned state) { thumbImages_[state] = std::move(image); setNeedsDisplay(); }
  UIImage::Ptr thumbImageForState(unsigned state) const;
  void setMinimumTrackImage(UIImage::Ptr image, unsigned state) { minTrack_[state] = std::move(image); setNeedsDisplay(); }
  UIImage::Ptr minimumTrackImageForState(unsigned state) const;
  void setMaximumTrackImage(UIImage::Ptr image, unsigned state) { maxTrack_[state] = std::move(image); setNeedsDisplay(); }
  UIImage::Ptr maximumTrackImageForState(unsigned state) const;
  const UIImage::Ptr& minimumValueImage() const { return minValueImage_; }
  void setMinimumValueImage(UIImage::Ptr image) { minValueImage_ = std::move(image); setNeedsDisplay(); }
  const UIImage::Ptr& maximumValueImage() const { return maxValueImage_; }
  void setMaximumValueImage(UIImage::Ptr image) { maxValueImage_ = std::move(image); setNeedsDisplay(); }
  UIImage::Ptr currentThumbImage() const { return thumbImageForState(state()); }

  // Geometry, overridable as on the platform.
  virtual CGRect minimumValueImageRectForBounds(CGRect bounds) const;
  virtual CGRect maximumValueImageRectForBounds(CGRect bounds) const;
  virtual CGRect trackRectForBounds(CGRect bounds) const;
  virtual CGRect thumbRectForBounds(CGRect bounds, CGRect trackRect, float value) const;
  // The value a thumb centred at x (bounds space) stands for.
  float valueForLocation(CGFloat x) const;

  // Test driver: drags the thumb to `value` in a few moves and lets go.
  void simulateSlide(float value);

  bool beginTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event) override;
  bool continueTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event) override;
  void endTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event) override;
  void drawRect(CGRect rect) override;
  // The colours of the drawn track where no track images are set.
  static UIColor::Ptr defaultMinimumTrackColor();
  static UIColor::Ptr defaultMaximumTrackColor();

 private:
  void drawDefaultTrackPart(CGRect part, CGRect track, const UIColor::Ptr& color) const;
  void drawDefaultThumb(CGRect thumb) const;
  static UIImage::Ptr lookup(const std::map<unsigned, UIImage::Ptr>& table, unsigned state);
  void moveThumbTo(CGFloat x, const std::shared_ptr<UIEvent>& event);

  float value_ = 0, minimum_ = 0, maximum_ = 1;
  bool continuous_ = true;
  bool changedWhileTracking_ = false;
  std::map<unsigned, UIImage::Ptr> thumbImages_, minTrack_, maxTrack_;
  UIImage::Ptr minValueImage_, maxValueImage_;
};
