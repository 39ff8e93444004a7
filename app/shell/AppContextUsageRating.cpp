// The app context's usage-time rating alert: a repeating tick on the main
// run loop counts the seconds of use, and once they reach "baseCounter"
// minutes it asks the user to rate the program, doubling the wait each time.

#include "QuoralSDK/QKConfig.h"
#include "foundation/NSBundle.h"
#include "foundation/NSTimer.h"
#include "shell/AppContext.h"
#include "shell/AwardStarViewController.h"

namespace {

constexpr int kLeastBaseCounter = 3;
constexpr int kLastDoubledBaseCounter = 23;

}  // namespace

void AppContext::scheduledTimeCounter() {
  if (timeCounterStarted_) return;
  timeCounterStarted_ = true;
  std::weak_ptr<AppContext> weak = weak_from_this();
  rateTimer_ = NSTimer::scheduledTimerWithTimeInterval(kTimeCounterSeconds, true, [weak](NSTimer&) {
    if (auto self = weak.lock()) self->timeCounterTick();
  });
  // The first tick comes at once and starts the count from zero.
  rateTimer_->setFireDate(NSDate::date());
}

void AppContext::stopTimeCounter() {
  if (rateTimer_) rateTimer_->invalidate();
  rateTimer_.reset();
}

void AppContext::timeCounterTick() {
  timeCounter_ = timeCounterTicked_ ? timeCounter_ + static_cast<int>(kTimeCounterSeconds) : 0;
  timeCounterTicked_ = true;
  int base = QKConfig::readIntegerWithKey(BaseCounterKey, kLeastBaseCounter);
  if (base == kNeverPromptAgain) {
    stopTimeCounter();
    return;
  }
  if (base < kLeastBaseCounter) {
    base = kLeastBaseCounter;
    QKConfig::setIntegerValue(base, BaseCounterKey);
  }
  if (timeCounter_ / 60 < base) return;
  timeCounter_ = 0;
  if (base <= kLastDoubledBaseCounter) QKConfig::setIntegerValue(base * 2, BaseCounterKey);
  // Only while no alert of the context waits for an answer.
  if (!isRateButtonTapped_) return;
  isRateButtonTapped_ = false;
  auto alert = UIAlertView::create(NSLocalizedString("RateMETips"), NSLocalizedString("RateMEText"),
                                   std::static_pointer_cast<UIAlertViewDelegate>(shared_from_this()),
                                   NSLocalizedString("RateMENoLonger"),
                                   {NSLocalizedString("RateME5Star"), NSLocalizedString("RateMENextTime")});
  rateAlert_ = alert;
  alert->show();
}

void AppContext::rateAlertAnswered(int index) {
  if (index != kRateNoLongerIndex && index != kRate5StarIndex) return;  // next time: nothing more
  QKConfig::setIntegerValue(kNeverPromptAgain, BaseCounterKey);
  stopTimeCounter();
  if (index == kRate5StarIndex) AwardStarViewController::openStoreReviewPage();
}
