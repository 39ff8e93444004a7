#pragma once
// An animated-image view: plays the frames of a GIF with each frame's own
// delay (delays under 0.02 s count as 0.1 s, as browsers do), looping, on the
// main run loop. It keeps the bytes it was given.

#include <memory>
#include <vector>

#include "foundation/NSTimer.h"
#include "foundation/Types.h"
#include "graphics/UIImage.h"
#include "ui/UIImageView.h"

class AnimatedGIFView : public UIImageView {
 public:
  using Ptr = std::shared_ptr<AnimatedGIFView>;

  static Ptr create(CGRect frame = CGRectZero) { return makeView<AnimatedGIFView>(frame); }
  explicit AnimatedGIFView(CGRect frame = CGRectZero);
  ~AnimatedGIFView() override;

  // Decodes the bytes; false (and nothing shown) when they are no image.
  bool setGIFData(const Data& data);
  const Data& gifData() const { return data_; }
  // Shows an image, animated when it has frames.
  void setAnimatedImage(UIImage::Ptr image);

  // The size of the picture in points (zero without one).
  CGSize imageSize() const;
  std::size_t frameCount() const { return frames_.size(); }
  std::size_t currentFrame() const { return current_; }

  void startGIF();
  void stopGIF();
  bool isPlaying() const { return timer_ != nullptr; }

 private:
  void scheduleNext();
  double delayOf(std::size_t index) const;

  Data data_;
  std::vector<UIImage::Ptr> frames_;
  std::vector<double> delays_;
  std::size_t current_ = 0;
  std::shared_ptr<NSTimer> timer_;
};
