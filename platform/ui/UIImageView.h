#pragma once
// UIImageView: shows an image (or its highlighted image) placed by the
// content mode, and can play a list of images as a frame animation driven by
// a timer on the main run loop (so tests step it with the virtual clock).

#include <memory>
#include <vector>

#include "foundation/NSTimer.h"
#include "graphics/UIImage.h"
#include "ui/UIView.h"

class UIImageView : public UIView {
 public:
  using Ptr = std::shared_ptr<UIImageView>;

  // A view sized to the image (zero frame without one).
  static Ptr create(UIImage::Ptr image, UIImage::Ptr highlightedImage = nullptr);
  static Ptr create(CGRect frame) { return makeView<UIImageView>(frame); }
  explicit UIImageView(CGRect frame = CGRectZero);
  ~UIImageView() override;

  const UIImage::Ptr& image() const { return image_; }
  virtual void setImage(UIImage::Ptr image);
  const UIImage::Ptr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(UIImage::Ptr image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on);

  // ---- Frame animation ----
  const std::vector<UIImage::Ptr>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<UIImage::Ptr> images);
  const std::vector<UIImage::Ptr>& highlightedAnimationImages() const { return highlightedAnimationImages_; }
  void setHighlightedAnimationImages(std::vector<UIImage::Ptr> images) { highlightedAnimationImages_ = std::move(images); }
  // Seconds for one cycle; 0 means 1/30 s per image.
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  // Cycles to play; 0 means for ever.
  int animationRepeatCount() const { return animationRepeatCount_; }
  void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_ != nullptr; }
  // Index of the animation frame on show while animating, else -1.
  int currentFrameIndex() const { return animating_ ? frameIndex_ : -1; }

  // What the view shows now: the animation frame while animating, else the
  // highlighted image when highlighted and set, else the image.
  UIImage::Ptr displayedImage() const;

  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;
  // The rect the displayed image is drawn in, for the content mode.
  CGRect imageRectForBounds(CGRect bounds) const;

 private:
  const std::vector<UIImage::Ptr>& activeFrames() const;
  void advanceFrame();

  UIImage::Ptr image_;
  UIImage::Ptr highlightedImage_;
  bool highlighted_ = false;
  std::vector<UIImage::Ptr> animationImages_;
  std::vector<UIImage::Ptr> highlightedAnimationImages_;
  double animationDuration_ = 0;
  int animationRepeatCount_ = 0;
  std::shared_ptr<NSTimer> timer_;
  bool animating_ = false;
  int frameIndex_ = 0;
  int cyclesDone_ = 0;
};
