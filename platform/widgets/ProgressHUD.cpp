/*
 * Lays out a box of optional spinner or custom view, label and details, paints its background, and
 * fades the whole overlay in and out. Setters only store content and request layout;
 * layoutSubviews decides which subviews are attached and computes the box that drawRect fills.
 * Every hide, direct or delayed, ends in done, which removes the view if asked and then calls the
 * delegate. The showing flag makes repeated hides harmless, and a transition counter lets a new
 * show overrule a fade-out still running.
 */
#include "ProgressHUD.h"

#include <algorithm>

#include "graphics/CGContext.h"
#include "graphics/CGPath.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"

namespace {
constexpr double kMargin = 20;
constexpr double kHUDPadding = 4;
constexpr double kMinBox = 80;
}  // namespace

ProgressHUD::Ptr ProgressHUD::create(const UIView::Ptr& view) {
  return makeView<ProgressHUD>(view ? view->bounds() : CGRectMake(0, 0, 320, 480));
}

ProgressHUD::ProgressHUD(CGRect frame) : UIView(frame) {
  setOpaque(false);
  setBackgroundColor(UIColor::clearColor());
  // Starts transparent, so an overlay added to a view stays unseen until show is called.
  setAlpha(0);
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  label_ = UILabel::create();
  label_->setFont(UIFont::boldSystemFontOfSize(16));
  label_->setTextColor(UIColor::whiteColor());
  label_->setBackgroundColor(UIColor::clearColor());
  label_->setTextAlignment(NSTextAlignmentCenter);
  detailsLabel_ = UILabel::create();
  detailsLabel_->setFont(UIFont::boldSystemFontOfSize(12));
  detailsLabel_->setTextColor(UIColor::whiteColor());
  detailsLabel_->setBackgroundColor(UIColor::clearColor());
  detailsLabel_->setTextAlignment(NSTextAlignmentCenter);
  detailsLabel_->setNumberOfLines(0);
  indicator_ = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleWhiteLarge);
  indicator_->startAnimating();
}

// ---- Finding overlays ------------------------------------------------------------------

std::vector<ProgressHUD::Ptr> ProgressHUD::allHUDsForView(const UIView::Ptr& view) {
  std::vector<Ptr> huds;
  if (!view) return huds;
  // Looks at direct subviews only and keeps their back-to-front order, which is why HUDForView
  // takes the last one as the top-most.
  for (const auto& sub : view->subviews()) {
    if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(sub)) huds.push_back(hud);
  }
  return huds;
}

ProgressHUD::Ptr ProgressHUD::HUDForView(const UIView::Ptr& view) {
  auto huds = allHUDsForView(view);
  return huds.empty() ? nullptr : huds.back();
}

ProgressHUD::Ptr ProgressHUD::showHUDAddedTo(const UIView::Ptr& view, bool animated) {
  if (!view) return nullptr;
  auto hud = create(view);
  view->addSubview(hud);
  hud->show(animated);
  return hud;
}

bool ProgressHUD::hideHUDForView(const UIView::Ptr& view, bool animated) {
  auto hud = HUDForView(view);
  if (!hud) return false;
  hud->setRemoveFromSuperViewOnHide(true);
  hud->hide(animated);
  // True means an overlay was found, even if it was already hiding and the call to hide did
  // nothing.
  return true;
}

int ProgressHUD::hideAllHUDsForView(const UIView::Ptr& view, bool animated) {
  // The loop runs over a separate list of strong pointers, since an unanimated hide changes the
  // view's subviews at once.
  auto huds = allHUDsForView(view);
  for (const auto& hud : huds) {
    // Also works for an overlay already fading out, because done reads this flag only at the end
    // of the fade.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
  }
  return static_cast<int>(huds.size());
}

// ---- Content ---------------------------------------------------------------------------

void ProgressHUD::setMode(ProgressHUDMode mode) {
  mode_ = mode;
  setNeedsLayout();
  setNeedsDisplay();
}

void ProgressHUD::setLabelText(std::string text) {
  labelText_ = std::move(text);
  label_->setText(labelText_);
  setNeedsLayout();
  setNeedsDisplay();
}

void ProgressHUD::setDetailsLabelText(std::string text) {
  detailsText_ = std::move(text);
  detailsLabel_->setText(detailsText_);
  setNeedsLayout();
  setNeedsDisplay();
}

void ProgressHUD::setCustomView(UIView::Ptr view) {
  // Detaches the old view only while it is still a subview here; it may have been moved to another
  // parent since.
  if (customView_ && customView_->superview().get() == this) customView_->removeFromSuperview();
  customView_ = std::move(view);
  setNeedsLayout();
}

void ProgressHUD::layoutSubviews() {
  const CGRect b = bounds();
  UIView::Ptr top;
  if (mode_ == ProgressHUDModeIndeterminate) top = indicator_;
  else if (mode_ == ProgressHUDModeCustomView) top = customView_;
  // Detaches whichever of the two candidates the mode did not choose, so changing the mode needs
  // only a new layout.
  for (const auto& v : {UIView::Ptr(indicator_), customView_}) {
    if (v && v != top && v->superview().get() == this) v->removeFromSuperview();
  }
  if (top && top->superview().get() != this) addSubview(top);

  const CGSize topSize = top ? top->frame().size : CGSizeZero;
  // Leaves room for the box's inner margins and equal outer ones: with bounds 320 wide, text gets
  // up to 240, which makes a box of 280.
  const double maxWidth = b.size.width - 4 * kMargin;
  CGSize labelSize = labelText_.empty() ? CGSizeZero : label_->sizeThatFits(CGSizeMake(maxWidth, 100));
  labelSize.width = std::min(labelSize.width, maxWidth);
  CGSize detailsSize = detailsText_.empty() ? CGSizeZero : detailsLabel_->sizeThatFits(CGSizeMake(maxWidth, 200));
  detailsSize.width = std::min(detailsSize.width, maxWidth);

  // For a spinner of 37 by 37 and a label of 60 by 20, the box is 60 + 40 = 100 wide and 37 + 20 +
  // 40 + 4 = 101 high. A spinner alone would give 77 by 77, which the minimum raises to 80 by 80.
  double width = std::max({topSize.width, labelSize.width, detailsSize.width}) + 2 * kMargin;
  double height = topSize.height + labelSize.height + detailsSize.height + 2 * kMargin;
  if (top && labelSize.height > 0) height += kHUDPadding;
  if (detailsSize.height > 0) height += kHUDPadding;
  if (mode_ != ProgressHUDModeText) {
    width = std::max(width, kMinBox);
    height = std::max(height, kMinBox);
  }
  box_ = CGRectMake(std::round((b.size.width - width) / 2), std::round((b.size.height - height) / 2), width, height);

  // Centres the content vertically, which matters when the minimum height made the box taller than
  // its content. A lone spinner 37 high in a box from y 200 to 280 starts at 221.5, rounded to
  // 222.
  double y = box_.origin.y + (height - (topSize.height + labelSize.height + detailsSize.height +
                                        ((top && labelSize.height > 0) ? kHUDPadding : 0) +
                                        (detailsSize.height > 0 ? kHUDPadding : 0))) / 2;
  if (top) {
    top->setFrame(CGRectMake(std::round(CGRectGetMidX(box_) - topSize.width / 2), std::round(y), topSize.width,
                             topSize.height));
    y += topSize.height + (labelSize.height > 0 ? kHUDPadding : 0);
  }
  if (labelSize.height > 0) {
    // The parent is checked first so that repeated layouts do not add the label again.
    if (label_->superview().get() != this) addSubview(label_);
    label_->setFrame(CGRectMake(std::round(CGRectGetMidX(box_) - labelSize.width / 2), std::round(y),
                                labelSize.width, labelSize.height));
    y += labelSize.height + kHUDPadding;
  } else if (label_->superview().get() == this) {
    label_->removeFromSuperview();
  }
  if (detailsSize.height > 0) {
    if (detailsLabel_->superview().get() != this) addSubview(detailsLabel_);
    detailsLabel_->setFrame(CGRectMake(std::round(CGRectGetMidX(box_) - detailsSize.width / 2), std::round(y),
                                       detailsSize.width, detailsSize.height));
  } else if (detailsLabel_->superview().get() == this) {
    detailsLabel_->removeFromSuperview();
  }
}

void ProgressHUD::drawRect(CGRect) {
  auto c = UIGraphicsGetCurrentContext();
  // The box is empty until the first layout, so there is nothing to paint before then.
  if (!c || CGRectIsEmpty(box_)) return;
  auto path = CGPathCreateWithRoundedRect(box_, 10, 10);
  CGContextSetGrayFillColor(c, 0, 0.8);
  CGContextAddPath(c, path);
  CGContextFillPath(c);
}

// ---- Showing and hiding ----------------------------------------------------------------

void ProgressHUD::cancelDelayedHide() {
  if (hideTimer_) hideTimer_->invalidate();
  hideTimer_.reset();
}

void ProgressHUD::show(bool animated) {
  // A hide scheduled for an earlier showing would otherwise take this one away.
  cancelDelayedHide();
  ++transition_;
  showing_ = true;
  setNeedsLayout();
  // Lays out now, outside the animation block, so that the box and subviews have their final
  // places before the fade and only the alpha is animated.
  layoutIfNeeded();
  setNeedsDisplay();
  if (animated) {
    UIView::animateWithDuration(kFadeDuration, [self = sharedView()] { self->setAlpha(1); });
  } else {
    setAlpha(1);
  }
}

void ProgressHUD::hide(bool animated) {
  cancelDelayedHide();
  // Without this check a second hide would call the delegate again for the same showing.
  if (!showing_) return;
  showing_ = false;
  const unsigned transition = ++transition_;
  if (!animated) {
    setAlpha(0);
    // Without animation the delegate is called before hide returns.
    done();
    return;
  }
  std::weak_ptr<UIView> weakSelf = sharedView();
  UIView::animateWithDuration(
      kFadeDuration, [weakSelf] { if (auto self = weakSelf.lock()) self->setAlpha(0); },
      [weakSelf, transition](bool) {
        auto self = std::static_pointer_cast<ProgressHUD>(weakSelf.lock());
        // If show ran during the fade, the counter has moved on and the overlay must be neither
        // removed nor reported as hidden.
        if (self && self->transition_ == transition) self->done();
      });
}

void ProgressHUD::hide(bool animated, double delay) {
  // The newest delay replaces an earlier one; isShowing stays true until the timer fires.
  cancelDelayedHide();
  std::weak_ptr<UIView> weakSelf = sharedView();
  hideTimer_ = NSTimer::scheduledTimerWithTimeInterval(delay, false, [weakSelf, animated](NSTimer&) {
    if (auto self = std::static_pointer_cast<ProgressHUD>(weakSelf.lock())) {
      // Cleared first, so that cancelDelayedHide inside hide finds no timer to invalidate while
      // this one is firing.
      self->hideTimer_.reset();
      self->hide(animated);
    }
  });
}

void ProgressHUD::done() {
  auto self = std::static_pointer_cast<ProgressHUD>(sharedView());  // stays alive through the callbacks
  // Removal comes before the delegate call, so a delegate that adds and shows the overlay again
  // does not have that undone here.
  if (removeOnHide_) removeFromSuperview();
  if (auto d = delegate()) d->hudWasHidden(self);
}
