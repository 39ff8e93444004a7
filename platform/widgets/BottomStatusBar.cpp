/*
 * Shows one notice at a time in a strip added straight to a window. The show calls meet in
 * present(), which sets the state and text, places the bar, fades it in and may start a timer that
 * calls dismiss(); dismiss() fades it out and then takes it off the window. generation_ ties these
 * delayed steps together: a new notice or a dismissal raises it, and a timer or fade-out that
 * remembers an older number does nothing.
 */
#include "BottomStatusBar.h"

#include <algorithm>

#include "graphics/CGContext.h"
#include "graphics/UIColor.h"
#include "foundation/NSNotificationCenter.h"
#include "graphics/UIFont.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

namespace {
constexpr double kMarkSize = 12;

constexpr double kBarPi = 3.14159265358979323846;

std::shared_ptr<UIWindow> mainWindow() {
  auto app = UIApplication::sharedApplication();
  if (auto key = app->keyWindow()) return key;
  auto windows = app->windows();
  return windows.empty() ? nullptr : windows.front();
}

// Where a point of the turned interface lies on the window's portrait
// points: the interface's top is the window's right edge when turned to
// the right, its left edge when turned to the left.
CGPoint interfacePointOnWindow(CGPoint p, int orientation, CGSize window) {
  // In a 320 by 480 window, a bottom bar's centre is (240, 310) in the turned interface. It lands
  // at (10, 240) when turned right and at (310, 240) when turned left.
  if (orientation == UIInterfaceOrientationLandscapeRight) return {window.width - p.y, p.x};
  return {p.y, window.height - p.x};
}
}  // namespace

BottomStatusBar::Ptr BottomStatusBar::shared() {
  // The pointer is allocated and not deleted, so the bar is not destroyed among other statics at
  // exit.
  static auto* bar = new Ptr([] {
    auto made = makeView<BottomStatusBar>(CGRectMake(0, 460, 320, kHeight));
    // Subviews need the bar to live in a shared_ptr first.
    made->addSubview(made->label_);
    made->addSubview(made->indicator_);
    // A notice on screen while the device turns goes along the new bottom.
    // Kept for the whole run, as the bar is.
    static const ObserverToken turnToken(NSNotificationCenter::defaultCenter().addObserver(
        UIApplicationDidChangeStatusBarOrientationNotification,
        [weak = std::weak_ptr<BottomStatusBar>(made)](const NSNotification&) {
          auto bar = weak.lock();
          // A hidden bar needs no move, since present() places it anew. A bar fading out already
          // counts as hidden and stays where it is.
          if (bar && bar->state_ != BottomStatusBarHidden && bar->superview()) bar->placeInWindow();
        }));
    return made;
  }());
  return *bar;
}

BottomStatusBar::BottomStatusBar(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::colorWithWhite(0, 0.85));
  setAlpha(0);
  // Touches go through to whatever the strip covers.
  setUserInteractionEnabled(false);
  label_ = UILabel::create();
  label_->setFont(UIFont::boldSystemFontOfSize(12));
  label_->setTextColor(UIColor::whiteColor());
  label_->setBackgroundColor(UIColor::clearColor());
  label_->setTextAlignment(NSTextAlignmentCenter);
  indicator_ = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleWhite);
  indicator_->setHidesWhenStopped(true);
}

void BottomStatusBar::showProgress(const std::string& text, double duration) {
  present(BottomStatusBarProgress, text, duration);
}

void BottomStatusBar::showSuccess(const std::string& text, double duration) {
  present(BottomStatusBarSuccess, text, duration);
}

void BottomStatusBar::showError(const std::string& text, double duration) {
  present(BottomStatusBarError, text, duration);
}

void BottomStatusBar::placeInWindow() {
  auto window = mainWindow();
  if (!window) return;
  // Views added straight to a window keep its portrait points: in landscape
  // the bar takes the interface's width and turns itself onto the edge that
  // is the interface's bottom (or top).
  const CGSize size = window->bounds().size;
  const int orientation = UIApplication::sharedApplication()->statusBarOrientation();
  const bool landscape = UIInterfaceOrientationIsLandscape(orientation);
  // The window keeps its portrait size, so in landscape its height serves as the interface's
  // width.
  const double width = landscape ? size.height : size.width;
  const double height = landscape ? size.width : size.height;
  // In a portrait window 480 points high this is 460 at the bottom; 20 at the top clears the
  // system status bar.
  const double y = position_ == BottomStatusBarAtBottom ? height - kHeight : 20;
  // Undone first, because setting the frame of a view that is still rotated does not give the
  // intended rectangle.
  setTransform(CGAffineTransformIdentity);
  if (landscape) {
    // Size and centre are set apart from each other, as the rotation turns the bar about its
    // centre.
    setBounds(CGRectMake(0, 0, width, kHeight));
    setCenter(interfacePointOnWindow({width / 2, y + kHeight / 2}, orientation, size));
    setTransform(CGAffineTransformMakeRotation(orientation == UIInterfaceOrientationLandscapeRight ? kBarPi / 2
                                                                                                 : -kBarPi / 2));
  } else {
    setFrame(CGRectMake(0, y, width, kHeight));
  }
  if (superview() != window) window->addSubview(sharedView());
  else window->bringSubviewToFront(sharedView());
}

void BottomStatusBar::present(BottomStatusBarState state, const std::string& text, double duration) {
  // The timer of the replaced notice must not end the new one early.
  if (timer_) timer_->invalidate();
  timer_.reset();
  const unsigned generation = ++generation_;
  state_ = state;
  text_ = text;
  label_->setText(text);
  if (state == BottomStatusBarProgress) indicator_->startAnimating();
  else indicator_->stopAnimating();
  placeInWindow();
  // The text's width moves the label, and drawRect() places the mark from the label's frame, so
  // both layout and drawing are renewed.
  setNeedsLayout();
  setNeedsDisplay();
  UIView::animateWithDuration(kFadeDuration, [self = sharedView()] { self->setAlpha(1); });
  if (duration > 0) {
    std::weak_ptr<UIView> weakSelf = sharedView();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(duration, false, [weakSelf, generation](NSTimer&) {
      auto self = std::static_pointer_cast<BottomStatusBar>(weakSelf.lock());
      if (self && self->generation_ == generation) self->dismiss();
    });
  }
}

void BottomStatusBar::dismiss() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  // During a fade-out the state is already hidden, so a second call does not restart the fade.
  if (state_ == BottomStatusBarHidden) return;
  state_ = BottomStatusBarHidden;
  // If present() made this 1, it is now 2. A notice shown before the fade ends makes it 3, and the
  // completion below, still holding 2, leaves the bar on the window.
  const unsigned generation = ++generation_;
  std::weak_ptr<UIView> weakSelf = sharedView();
  UIView::animateWithDuration(
      kFadeDuration, [weakSelf] { if (auto self = weakSelf.lock()) self->setAlpha(0); },
      [weakSelf, generation](bool) {
        auto self = std::static_pointer_cast<BottomStatusBar>(weakSelf.lock());
        if (!self || self->generation_ != generation) return;  // a new notice came meanwhile
        self->indicator_->stopAnimating();
        self->removeFromSuperview();
      });
}

void BottomStatusBar::layoutSubviews() {
  const CGRect b = bounds();
  // The 40 points leave 20 on both sides for a spinner or mark. A text 100 wide in a 320-point bar
  // starts at 110, with the spinner from 92 to 106; the longest text, 280, starts at 20 and the
  // spinner at 2.
  CGSize textSize = label_->sizeThatFits(CGSizeMake(b.size.width - 40, b.size.height));
  textSize.width = std::min(textSize.width, b.size.width - 40);
  const double x = (b.size.width - textSize.width) / 2;
  label_->setFrame(CGRectMake(x, 0, textSize.width, b.size.height));
  indicator_->setFrame(CGRectMake(x - 18, (b.size.height - 14) / 2, 14, 14));
}

// Success draws a tick and error a cross left of the text.
void BottomStatusBar::drawRect(CGRect) {
  // A progress notice has the spinner in this place.
  if (state_ != BottomStatusBarSuccess && state_ != BottomStatusBarError) return;
  auto c = UIGraphicsGetCurrentContext();
  if (!c) return;
  const CGRect l = label_->frame();
  const CGRect mark = CGRectMake(l.origin.x - kMarkSize - 6, (bounds().size.height - kMarkSize) / 2, kMarkSize,
                                 kMarkSize);
  CGContextSetLineWidth(c, 2);
  if (state_ == BottomStatusBarSuccess) {
    CGContextSetRGBStrokeColor(c, 0.3, 0.85, 0.3, 1);
    // The y axis points down: the tick starts just below the middle of the left side, dips to the
    // bottom and rises to the top right corner.
    CGContextMoveToPoint(c, mark.origin.x, mark.origin.y + kMarkSize * 0.55);
    CGContextAddLineToPoint(c, mark.origin.x + kMarkSize * 0.4, mark.origin.y + kMarkSize);
    CGContextAddLineToPoint(c, mark.origin.x + kMarkSize, mark.origin.y);
  } else {
    CGContextSetRGBStrokeColor(c, 0.95, 0.3, 0.3, 1);
    CGContextMoveToPoint(c, mark.origin.x, mark.origin.y);
    CGContextAddLineToPoint(c, mark.origin.x + kMarkSize, mark.origin.y + kMarkSize);
    CGContextMoveToPoint(c, mark.origin.x + kMarkSize, mark.origin.y);
    CGContextAddLineToPoint(c, mark.origin.x, mark.origin.y + kMarkSize);
  }
  CGContextStrokePath(c);
}

void BottomStatusBar::resetForTesting() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  // Makes a fade-out still running stale, so its completion cannot remove a bar shown afterwards.
  // position_ keeps its value.
  ++generation_;
  state_ = BottomStatusBarHidden;
  text_.clear();
  setAlpha(0);
  removeFromSuperview();
}
