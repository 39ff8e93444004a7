#pragma once
// The reader's page slider: three tracks drawn from images (the full track,
// the cached part and the played part) under a thumb button. It calls one
// target with two actions (value changed while dragged, touch-up when a
// drag ends) and posts "NotifyPlaySliderMoveKey" at every drag movement and
// "NotifyPlaySliderEndKey" after every drag end, so that the reader can hold
// its menus open while the slider is in use.
//
// Values map onto the reference width: the slider's width less the thumb's.

#include <functional>
#include <memory>

#include "graphics/UIImage.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UIView.h"

inline constexpr char NotifyPlaySliderMoveKey[] = "NotifyPlaySliderMoveKey";
inline constexpr char NotifyPlaySliderEndKey[] = "NotifyPlaySliderEndKey";

class CustomSlider : public UIView {
 public:
  using Ptr = std::shared_ptr<CustomSlider>;
  // The actions get the slider; they hold their target weakly.
  using Action = std::function<void(CustomSlider& slider)>;

  // The thumb's button is this much larger than its image, and sits this far
  // left of the slider's origin at the minimum.
  static constexpr double kThumbPadding = 20;
  static constexpr double kThumbOverhang = 15;

  static Ptr create(CGRect frame);
  explicit CustomSlider(CGRect frame);

  void setActionForValueChanged(Action action) { onValueChangedAction_ = std::move(action); }
  void setActionForTouchUp(Action action) { onTouchUpAction_ = std::move(action); }

  void setThumbImage(const UIImage::Ptr& image);
  void setMaximumTrackImage(const UIImage::Ptr& image);
  void setCacheImage(const UIImage::Ptr& image);
  void setMinimumTrackImage(const UIImage::Ptr& image);

  float value() const { return value_; }
  void setValue(float value);
  float cacheValue() const { return cacheValue_; }
  void setCacheValue(float value);
  float minValue() const { return minValue_; }
  void setMinValue(float value) { minValue_ = value; }
  float maxValue() const { return maxValue_; }
  void setMaxValue(float value) { maxValue_ = value; }

  const UIButton::Ptr& thumb() const { return thumb_; }
  const UIImageView::Ptr& fullTrack() const { return fullTrack_; }
  const UIImageView::Ptr& cacheTrack() const { return cacheTrack_; }
  const UIImageView::Ptr& playedTrack() const { return playedTrack_; }

  void layoutSubviews() override;

  // The thumb's control events (also the test path without touches).
  void dragMoving(CGPoint pointInSlider);
  void dragEnded(CGPoint pointInSlider);

 private:
  void setUp();
  // The slider's width less the thumb's.
  double referenceWidth() const;
  // Puts the thumb's centre at the touch, clamped, and takes the value from it.
  void followTouch(CGPoint pointInSlider);
  void layoutTracks();
  CGPoint touchPoint(const std::shared_ptr<UIEvent>& event);

  UIImageView::Ptr fullTrack_, cacheTrack_, playedTrack_;
  UIButton::Ptr thumb_;
  UIImage::Ptr thumbImage_, trackImage_;
  float value_ = 0;
  float minValue_ = 0;
  float maxValue_ = 1;
  float cacheValue_ = 0;
  Action onValueChangedAction_;
  Action onTouchUpAction_;
};
