/*
 * Plays an image's frames with a chain of one-shot timers: when one fires, it shows the next frame
 * and schedules its successor with that frame's delay. timer_ doubles as the playing state, and
 * setAnimatedImage() stops the chain before it replaces the frames.
 */
#include "AnimatedGIFView.h"

AnimatedGIFView::AnimatedGIFView(CGRect frame) : UIImageView(frame) {}

AnimatedGIFView::~AnimatedGIFView() {
  if (timer_) timer_->invalidate();
}

bool AnimatedGIFView::setGIFData(const Data& data) {
  // A still picture is tried second. If both decodes fail, the earlier bytes and frames stay as
  // they were.
  auto image = UIImage::animatedImageWithGIFData(data);
  if (!image) image = UIImage::imageWithData(data);
  if (!image) return false;
  data_ = data;
  setAnimatedImage(image);
  return true;
}

void AnimatedGIFView::setAnimatedImage(UIImage::Ptr image) {
  stopGIF();
  frames_.clear();
  delays_.clear();
  current_ = 0;
  if (image) {
    if (image->images().empty()) {
      frames_.push_back(image);
    } else {
      frames_ = image->images();
      delays_ = image->frameDurations();
    }
  }
  setImage(frames_.empty() ? nullptr : frames_.front());
  if (frames_.size() > 1) startGIF();
}

CGSize AnimatedGIFView::imageSize() const { return frames_.empty() ? CGSizeZero : frames_.front()->size(); }

double AnimatedGIFView::delayOf(std::size_t index) const {
  // A frame without a delay gets 0.1 s; 0.01 becomes 0.1, while 0.02 is kept.
  const double delay = index < delays_.size() ? delays_[index] : 0.1;
  return delay < 0.02 ? 0.1 : delay;
}

void AnimatedGIFView::startGIF() {
  if (timer_ || frames_.size() < 2) return;
  scheduleNext();
}

void AnimatedGIFView::stopGIF() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void AnimatedGIFView::scheduleNext() {
  std::weak_ptr<UIView> weakSelf = sharedView();
  timer_ = NSTimer::scheduledTimerWithTimeInterval(delayOf(current_), false, [weakSelf](NSTimer&) {
    auto self = std::static_pointer_cast<AnimatedGIFView>(weakSelf.lock());
    // An empty timer_ means stopGIF() ran, so the chain ends here.
    if (!self || !self->timer_) return;
    self->current_ = (self->current_ + 1) % self->frames_.size();
    self->setImage(self->frames_[self->current_]);
    self->scheduleNext();
  });
}
