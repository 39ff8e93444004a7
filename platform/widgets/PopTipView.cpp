/*
 * Sizes a bubble to its message, places it beside a target inside a container, and draws bubble
 * and arrow in one view. Presenting computes the direction, arrow point and bubble rectangle that
 * drawRect later reads, so drawing depends on a presentation having run. Timer, tap on the tip and
 * tap elsewhere all end in dismissAnimated, but only the taps pass through dismissByUser, which
 * informs the delegate. A generation counter, raised by each presentation and each effective
 * dismissal, tells a finished fade-out whether it may still remove the view.
 */
#include "PopTipView.h"

#include <algorithm>

#include "graphics/CGContext.h"
#include "graphics/CGPath.h"
#include "graphics/NSStringDrawing.h"

namespace {
constexpr double kPadding = 8;
constexpr double kMaxTextWidth = 200;
constexpr double kScreenMargin = 4;
constexpr double kCornerRadius = 6;
}  // namespace

PopTipView::Ptr PopTipView::create(const std::string& message) { return makeView<PopTipView>(message); }

PopTipView::PopTipView(std::string message) : UIView(CGRectZero), message_(std::move(message)) {
  setOpaque(false);
  setBackgroundColor(UIColor::clearColor());
  tipColor_ = UIColor::colorWithRGBA(0.15, 0.15, 0.15, 0.92);
  textColor_ = UIColor::whiteColor();
  font_ = UIFont::boldSystemFontOfSize(14);
}

PopTipView::~PopTipView() {
  if (dismissTimer_) dismissTimer_->invalidate();
  // The catcher is a subview of the container, not of the tip, so it would otherwise stay behind
  // and go on taking touches.
  if (tapCatcher_) tapCatcher_->removeFromSuperview();
}

void PopTipView::presentPointingAtView(const UIView::Ptr& target, const UIView::Ptr& container, bool animated) {
  if (!target || !container) return;
  // Makes the completion of a fade-out still running stale, so it cannot remove the tip being
  // presented now.
  ++generation_;
  const CGRect area = container->bounds();
  const CGRect targetRect = target->convertRectToView(target->bounds(), container);
  const CGSize text = NSStringDrawing::sizeWithFont(message_, font_, CGSizeMake(kMaxTextWidth, 1000));
  const double bubbleWidth = text.width + 2 * kPadding;
  const double bubbleHeight = text.height + 2 * kPadding;

  // Above the target when there is room, else below.
  const double roomAbove = CGRectGetMinY(targetRect) - CGRectGetMinY(area);
  // With text 17 high the bubble is 33 high, so the tip goes above only when the target starts at
  // least 33 + 8 + 4 = 45 below the container's top.
  direction_ = roomAbove >= bubbleHeight + kArrowHeight + kScreenMargin ? PopTipPointDirectionDown
                                                                        : PopTipPointDirectionUp;
  const double arrowX = std::clamp(CGRectGetMidX(targetRect), CGRectGetMinX(area) + kScreenMargin + kCornerRadius,
                                   CGRectGetMaxX(area) - kScreenMargin - kCornerRadius);
  double x = arrowX - bubbleWidth / 2;
  // Keeps the bubble inside the margins while the arrow stays on the target. In a container 320
  // wide, a bubble 116 wide for a target centred at 300 would start at 242 and is moved to 200.
  // The inner max keeps the upper limit from falling below the lower one when the bubble is wider
  // than the container; the left margin then wins.
  x = std::clamp(x, CGRectGetMinX(area) + kScreenMargin,
                 std::max(CGRectGetMinX(area) + kScreenMargin, CGRectGetMaxX(area) - kScreenMargin - bubbleWidth));
  const double totalHeight = bubbleHeight + kArrowHeight;
  double y;
  if (direction_ == PopTipPointDirectionDown) {
    arrowPoint_ = CGPointMake(arrowX, CGRectGetMinY(targetRect));
    y = arrowPoint_.y - totalHeight;
    bubble_ = CGRectMake(0, 0, bubbleWidth, bubbleHeight);
  } else {
    arrowPoint_ = CGPointMake(arrowX, CGRectGetMaxY(targetRect));
    y = arrowPoint_.y;
    // The bubble starts below a strip of kArrowHeight at the top of the frame, which is where
    // drawRect puts the arrow.
    bubble_ = CGRectMake(0, kArrowHeight, bubbleWidth, bubbleHeight);
  }
  setFrame(CGRectMake(x, y, bubbleWidth, totalHeight));

  if (dismissTapAnywhere_) {
    if (!tapCatcher_) {
      tapCatcher_ = UIControl::create();
      tapCatcher_->setBackgroundColor(UIColor::clearColor());
      std::weak_ptr<UIView> weakSelf = sharedView();
      tapCatcher_->addTarget(this, [weakSelf] {
        if (auto self = std::static_pointer_cast<PopTipView>(weakSelf.lock())) self->dismissByUser();
      }, UIControlEventTouchDown);
    }
    tapCatcher_->setFrame(area);
    container->addSubview(tapCatcher_);
  }
  // Added after the catcher so the tip lies above it; touches on the tip itself arrive in
  // touchesEnded.
  container->addSubview(sharedView());
  presented_ = true;
  setNeedsDisplay();
  if (animated) {
    setAlpha(0);
    UIView::animateWithDuration(kFadeDuration, [self = sharedView()] { self->setAlpha(1); });
  } else {
    setAlpha(1);
  }
}

void PopTipView::autoDismissAnimated(bool animated, double seconds) {
  // A new delay replaces the earlier one, so at most one timer is pending.
  if (dismissTimer_) dismissTimer_->invalidate();
  std::weak_ptr<UIView> weakSelf = sharedView();
  dismissTimer_ = NSTimer::scheduledTimerWithTimeInterval(seconds, false, [weakSelf, animated](NSTimer&) {
    if (auto self = std::static_pointer_cast<PopTipView>(weakSelf.lock())) self->dismissAnimated(animated);
  });
}

void PopTipView::dismissAnimated(bool animated) {
  if (dismissTimer_) dismissTimer_->invalidate();
  dismissTimer_.reset();
  if (!presented_) return;
  // Cleared when the fade starts, not when it ends, so a second dismissal or a tap during the fade
  // returns early.
  presented_ = false;
  if (tapCatcher_) tapCatcher_->removeFromSuperview();
  const unsigned generation = ++generation_;
  if (!animated) {
    removeNow();
    return;
  }
  std::weak_ptr<UIView> weakSelf = sharedView();
  UIView::animateWithDuration(
      kFadeDuration, [weakSelf] { if (auto self = weakSelf.lock()) self->setAlpha(0); },
      [weakSelf, generation](bool) {
        auto self = std::static_pointer_cast<PopTipView>(weakSelf.lock());
        if (self && self->generation_ == generation) self->removeNow();
      });
}

void PopTipView::removeNow() { removeFromSuperview(); }

void PopTipView::dismissByUser() {
  if (!presented_) return;
  // Holds a strong reference for the delegate call, which comes as the fade begins, while the tip
  // is usually still in its container.
  auto self = std::static_pointer_cast<PopTipView>(sharedView());
  dismissAnimated(true);
  if (auto d = delegate()) d->popTipViewWasDismissedByUser(self);
}

void PopTipView::touchesEnded(const UITouchSet&, const std::shared_ptr<UIEvent>&) { dismissByUser(); }

void PopTipView::drawRect(CGRect) {
  auto c = UIGraphicsGetCurrentContext();
  if (!c || CGRectIsEmpty(bubble_)) return;
  // The arrow's x in own coordinates.
  const double ax = std::clamp(arrowPoint_.x - frame().origin.x, kCornerRadius + kArrowHeight,
                               bubble_.size.width - kCornerRadius - kArrowHeight);
  CGContextSetFillColorWithColor(c, tipColor_);
  CGContextAddPath(c, CGPathCreateWithRoundedRect(bubble_, kCornerRadius, kCornerRadius));
  CGContextFillPath(c);
  CGContextBeginPath(c);
  // The arrow is a triangle whose base, 2 * kArrowHeight wide, lies on the bubble's edge and whose
  // point touches the frame's edge.
  if (direction_ == PopTipPointDirectionDown) {
    CGContextMoveToPoint(c, ax - kArrowHeight, CGRectGetMaxY(bubble_));
    CGContextAddLineToPoint(c, ax, CGRectGetMaxY(bubble_) + kArrowHeight);
    CGContextAddLineToPoint(c, ax + kArrowHeight, CGRectGetMaxY(bubble_));
  } else {
    CGContextMoveToPoint(c, ax - kArrowHeight, CGRectGetMinY(bubble_));
    CGContextAddLineToPoint(c, ax, 0);
    CGContextAddLineToPoint(c, ax + kArrowHeight, CGRectGetMinY(bubble_));
  }
  CGContextClosePath(c);
  CGContextFillPath(c);
  CGContextSetFillColorWithColor(c, textColor_);
  NSStringDrawing::drawInRect(message_, CGRectInset(bubble_, kPadding, kPadding), font_, NSLineBreakByWordWrapping,
                              NSTextAlignmentCenter);
}
