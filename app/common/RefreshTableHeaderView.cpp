/*
 * Runs a pull-to-refresh header as a small state machine driven by the scroll events a screen
 * forwards. Scrolling under a finger arms or disarms it, the end of a drag far enough down enters
 * loading and then calls the delegate, and the finish call returns it to normal and slides the
 * inset away. The delegate's loading answer gates arming and triggering, while state_ decides how
 * scrolling treats the top inset. Delayed and animated work holds weak pointers, so it does
 * nothing to a header or scroll view that is gone.
 */
#include "common/RefreshTableHeaderView.h"

#include <algorithm>
#include <cmath>

#include "common/ThemeManager.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "ui/CATransaction.h"
#include "ui/UIScreen.h"

namespace {

constexpr CGFloat kContentHeight = RefreshTriggerDistance;

// Sets the other three insets to 0 as well, so a bottom inset set elsewhere does not survive a
// refresh.
void setTopInsetOnly(UIScrollView& scrollView, CGFloat top) {
  scrollView.setContentInset(UIEdgeInsetsMake(top, 0, 0, 0));
}

// Changes on the arrow layer without implicit animation.
template <class F>
void withoutActions(F&& change) {
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  change();
  CATransaction::commit();
}

}  // namespace

RefreshTableHeaderView::Ptr RefreshTableHeaderView::create(CGRect frame) {
  auto header = makeView<RefreshTableHeaderView>(frame);
  // Run after construction, because build() asks for a shared pointer to the header and that needs
  // an owner.
  header->build();
  return header;
}

RefreshTableHeaderView::Ptr RefreshTableHeaderView::create(CGRect frame, const std::string&, const UIColor::Ptr&) {
  return create(frame);
}

RefreshTableHeaderView::Ptr RefreshTableHeaderView::attachTo(UIScrollView& scrollView, double width,
                                                           const std::shared_ptr<RefreshTableHeaderDelegate>& delegate) {
  // An existing header comes back as it is: the width and delegate passed now are not applied to
  // it.
  if (auto existing = attachedTo(scrollView)) return existing;
  const double height = scrollView.bounds().size.height;
  // For a view 480 points high the frame is (0, -480, width, 480): its bottom edge meets the
  // content's top, so it shows only when the list is pulled or inset down.
  auto header = create(CGRectMake(0, -height, width, height));
  header->setTag(RefreshTableHeaderViewTag);
  header->setDelegate(delegate);
  scrollView.addSubview(header);
  return header;
}

RefreshTableHeaderView::Ptr RefreshTableHeaderView::attachedTo(UIScrollView& scrollView) {
  return std::dynamic_pointer_cast<RefreshTableHeaderView>(scrollView.viewWithTag(RefreshTableHeaderViewTag));
}

RefreshTableHeaderView::RefreshTableHeaderView(CGRect frame) : UIView(frame) {}

void RefreshTableHeaderView::build() {
  std::weak_ptr<RefreshTableHeaderView> weakSelf = std::static_pointer_cast<RefreshTableHeaderView>(sharedView());
  // A strong capture here would let the header's own observer keep it alive.
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weakSelf](const NSNotification&) {
    if (auto self = weakSelf.lock()) self->setThemeImage();
  });
  const CGRect b = bounds();
  const CGFloat w = b.size.width, h = b.size.height;
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  setBackgroundColor(UIColor::clearColor());

  background_ = ThemeImageView::create(CGRectMake(0, 0, w, h));
  background_->setImageName("data_requesting_bg", 8, 8);
  background_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  addSubview(background_);

  // The label takes the lowest 44 points, the strip that a 44-point pull uncovers: y 436 to 480 in
  // a header 480 high.
  statusLabel_ = UILabel::create(CGRectMake(0, h - kContentHeight, w, kContentHeight));
  statusLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  statusLabel_->setFont(UIFont::systemFontOfSize(13));
  statusLabel_->setBackgroundColor(UIColor::clearColor());
  statusLabel_->setTextAlignment(NSTextAlignmentCenter);
  addSubview(statusLabel_);

  arrowImage_ = CALayer::layer();
  arrowImage_->setFrame(CGRectMake(60, h - kContentHeight, 40, kContentHeight));
  arrowImage_->setContentsGravity(kCAGravityResizeAspect);
  arrowImage_->setContentsScale(UIScreen::mainScreen().scale());
  layer()->addSublayer(arrowImage_);

  activityView_ = UIImageView::create(CGRectMake(80, h - kContentHeight, 20, kContentHeight));
  activityView_->setContentMode(UIViewContentModeCenter);
  activityView_->setAnimationDuration(0.6);
  addSubview(activityView_);

  setThemeImage();
  setState(Normal);
}

void RefreshTableHeaderView::setThemeImage() {
  auto& theme = ThemeManager::sharedInstance();
  std::vector<UIImage::Ptr> frames;
  for (int i = 0; i <= 10; ++i) frames.push_back(theme.imageNamed("data_requesting_icon_" + std::to_string(i)));
  // A theme change can come in the middle of a load, so the animation is started again if swapping
  // the frames stopped it.
  const bool wasAnimating = activityView_->isAnimating();
  activityView_->setAnimationImages(std::move(frames));
  if (wasAnimating && !activityView_->isAnimating()) activityView_->startAnimating();
  statusLabel_->setTextColor(theme.refreshViewTextColor());
  theme.setShadowInfo(*statusLabel_);
  auto arrow = theme.imageNamed("refresh_header_arrow_icon");
  withoutActions([&] { arrowImage_->setContents(arrow ? arrow->CGImage() : nullptr); });
}

// state_ is written last, so that the Normal case can still see whether the header was armed and
// the arrow has to turn back.
void RefreshTableHeaderView::setState(int state) {
  switch (state) {
    case Pulling:
      statusLabel_->setText(NSLocalizedString("Release to refresh..."));
      CATransaction::begin();
      CATransaction::setAnimationDuration(kArrowTurnSeconds);
      arrowImage_->setTransform(CATransform3DMakeRotation(M_PI, 0, 0, 1));
      CATransaction::commit();
      break;
    case Normal:
      if (state_ == Pulling) {
        CATransaction::begin();
        CATransaction::setAnimationDuration(kArrowTurnSeconds);
        arrowImage_->setTransform(CATransform3DIdentity);
        CATransaction::commit();
      } else {
        withoutActions([&] { arrowImage_->removeAllAnimations(); });
      }
      statusLabel_->setText(NSLocalizedString("Pull down to refresh..."));
      activityView_->stopAnimating();
      withoutActions([&] {
        arrowImage_->setHidden(false);
        arrowImage_->setTransform(CATransform3DIdentity);
      });
      break;
    case Loading:
      // The label may still be hidden from a load that finished a moment ago, as the prompt comes
      // back only after the slide.
      statusLabel_->setHidden(false);
      statusLabel_->setText(NSLocalizedString("Loading..."));
      activityView_->startAnimating();
      withoutActions([&] { arrowImage_->setHidden(true); });
      break;
    default:
      break;
  }
  state_ = state;
}

bool RefreshTableHeaderView::delegateIsLoading() {
  auto d = delegate();
  return d && d->refreshTableHeaderDataSourceIsLoading(*this);
}

void RefreshTableHeaderView::notifyScrollViewDidScroll(UIScrollView& scrollView) {
  const CGFloat y = scrollView.contentOffset().y;
  if (state_ == Loading) {
    // The inset follows the offset between 0 and 44: at y -100 it is 44, at -20 it is 20, at 10 it
    // is 0. The strip thus gives up its room as the list scrolls up.
    const CGFloat top = std::min<CGFloat>(std::max<CGFloat>(-y, 0), RefreshTriggerDistance);
    setTopInsetOnly(scrollView, top);
    return;
  }
  // Past this point only a finger counts: the list sliding back by itself neither arms nor disarms
  // the header.
  if (!scrollView.isDragging()) return;
  if (statusLabel_->isHidden()) setPromptHidden(false);
  const bool loading = delegateIsLoading();
  // An offset of exactly -44 changes nothing in either direction. At -45 a normal header arms, and
  // at -30 an armed one goes back to normal.
  if (state_ == Pulling && y > -RefreshTriggerDistance && y < 0 && !loading) {
    setState(Normal);
  } else if (state_ == Normal && y < -RefreshTriggerDistance && !loading) {
    setState(Pulling);
  }
  // Clears an inset left from a finished load when a new drag begins before the delayed slide has
  // removed it.
  if (scrollView.contentInset().top != 0) scrollView.setContentInset(UIEdgeInsetsZero);
}

void RefreshTableHeaderView::notifyScrollViewDidEndDragging(UIScrollView& scrollView) {
  const bool loading = delegateIsLoading();
  // Here -44 itself is enough, while -43 returns. The test reads the offset and the delegate's
  // answer, not state_, so a delegate has to report true while its request runs, or another pull
  // would ask for a second one.
  if (scrollView.contentOffset().y > -RefreshTriggerDistance || loading) return;
  std::weak_ptr<RefreshTableHeaderView> weakSelf = std::static_pointer_cast<RefreshTableHeaderView>(sharedView());
  std::weak_ptr<UIScrollView> weakScroll = std::static_pointer_cast<UIScrollView>(scrollView.sharedView());
  UIView::animateWithDuration(kEnterLoadingSeconds, [weakSelf, weakScroll] {
    auto self = weakSelf.lock();
    auto scroll = weakScroll.lock();
    if (!self || !scroll) return;
    self->setState(Loading);
    setTopInsetOnly(*scroll, RefreshTriggerDistance);
  });
  // The refresh is asked for once the 0.2 s animation has run, also when the
  // animation moved nothing (its completion would then come at once).
  Dispatch::afterMain(kEnterLoadingSeconds, [weakSelf] {
    auto self = weakSelf.lock();
    if (!self) return;
    if (auto d = self->delegate()) d->refreshTableHeaderDidTriggerRefresh(*self);
  });
}

// Shows the loading state without a pull. The delegate is not asked to refresh, so starting the
// load is left to the caller.
void RefreshTableHeaderView::becomeRefreshState(UIScrollView& scrollView) {
  std::weak_ptr<RefreshTableHeaderView> weakSelf = std::static_pointer_cast<RefreshTableHeaderView>(sharedView());
  std::weak_ptr<UIScrollView> weakScroll = std::static_pointer_cast<UIScrollView>(scrollView.sharedView());
  UIView::animateWithDuration(kEnterLoadingSeconds, [weakSelf, weakScroll] {
    auto self = weakSelf.lock();
    auto scroll = weakScroll.lock();
    if (!self || !scroll) return;
    // Loading first: the offset change scrolls, and the loading header keeps
    // the inset that shows it.
    self->setState(Loading);
    setTopInsetOnly(*scroll, RefreshTriggerDistance);
    scroll->setContentOffset(CGPointMake(0, -RefreshTriggerDistance));
  });
}

// No scroll event leads out of Loading, so a screen has to call this when a load ends, whether it
// succeeded or failed.
void RefreshTableHeaderView::notifyDataSourceDidFinishedLoading(UIScrollView& scrollView) {
  setState(Normal);
  // The header slides away with the inset; the pull prompt is for a finger
  // pulling the list, so it waits, hidden, until the header is out of sight
  // (or a drag begins, notifyScrollViewDidScroll).
  setPromptHidden(true);
  std::weak_ptr<RefreshTableHeaderView> weakSelf = std::static_pointer_cast<RefreshTableHeaderView>(sharedView());
  std::weak_ptr<UIScrollView> weakScroll = std::static_pointer_cast<UIScrollView>(scrollView.sharedView());
  // The inset stays for the delay (an inset takes its value at once, so a
  // delayed animation alone would drop it early).
  Dispatch::afterMain(kFinishDelaySeconds, [weakSelf, weakScroll] {
    UIView::animateWithDuration(
        kFinishSeconds,
        [weakScroll] {
          if (auto scroll = weakScroll.lock()) scroll->setContentInset(UIEdgeInsetsZero);
        },
        [weakSelf](bool) {
          // Delay and slide take about 0.5 s together. If a new load began meanwhile, setState has
          // already shown its label and hidden the arrow, and both are left alone.
          if (auto self = weakSelf.lock(); self && self->state_ != Loading) self->setPromptHidden(false);
        });
  });
}

void RefreshTableHeaderView::setPromptHidden(bool hidden) {
  statusLabel_->setHidden(hidden);
  withoutActions([&] { arrowImage_->setHidden(hidden || state_ == Loading); });
}
