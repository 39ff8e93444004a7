// The page view: autoplay, one repeating timer whose action is the forward
// move; it is set never to fire except while playing.
#include "foundation/DelayedPerform.h"
#include "foundation/NSUserDefaults.h"
#include "reader/CartoonPlayView.h"

// Runs autoplay through autoPlayMode_: 0 is stopped, 1 paused, 2 playing. autoPlay hides the menu
// and waits one interval before startAutoPlay lets the timer fire; pausing or stopping moves its
// fire date to the distant future instead of destroying it. A new timer starts out running, so
// setAutoPlayInterTime must park it again unless autoplay is on.
void CartoonPlayView::makeAutoPlayTimer() {
  if (autoPlayTimer_) autoPlayTimer_->invalidate();
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  autoPlayTimer_ = NSTimer::scheduledTimerWithTimeInterval(intervalTime_, true, [weakSelf](NSTimer&) {
    if (auto self = weakSelf.lock()) self->moveNext();
  });
}

void CartoonPlayView::autoPlay() {
  if (autoPlayMode_ == 2) return;
  if (!hideMenu_) {
    hideMenu_ = true;
    if (auto target = delegate()) target->showMenu(false);
  }
  delayStartAutoPlay();
}

void CartoonPlayView::startAutoPlay() {
  // The mode is tested again because a pause or stop during the delay does not cancel the pending
  // call.
  if (autoPlayMode_ == 2 && autoPlayTimer_) autoPlayTimer_->setFireDate(NSDate::date());
}

void CartoonPlayView::delayStartAutoPlay() {
  // Set before the delay, so a second autoPlay call in the meantime returns early.
  autoPlayMode_ = 2;
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  DelayedPerform::perform(this, "startAutoPlay", intervalTime_, [weakSelf] {
    if (auto self = weakSelf.lock()) self->startAutoPlay();
  });
}

void CartoonPlayView::pauseAutoPlay() {
  autoPlayMode_ = 1;
  if (autoPlayTimer_) autoPlayTimer_->setFireDate(NSDate::distantFuture());
}

void CartoonPlayView::stopAutoPlay() {
  autoPlayMode_ = 0;
  if (autoPlayTimer_) autoPlayTimer_->setFireDate(NSDate::distantFuture());
  if (auto target = delegate()) target->revertPalyBtn();
}

void CartoonPlayView::setAutoPlayInterTime(double seconds) {
  intervalTime_ = seconds;
  makeAutoPlayTimer();
  if (autoPlayMode_ == 0) {
    stopAutoPlay();
  } else if (autoPlayMode_ == 1) {
    pauseAutoPlay();
  }
}

void CartoonPlayView::invalidateTimers() {
  if (autoPlayTimer_) autoPlayTimer_->invalidate();
  autoPlayTimer_.reset();
}
