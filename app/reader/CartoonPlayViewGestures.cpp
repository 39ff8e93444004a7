// The page view: the tap zones, the double tap, the pinch and the pan, with
// the zoom of each way of showing (whole page, steps, frame) and the drag
// limits of a zoomed page.
#include <algorithm>
#include <cmath>

#include "foundation/DelayedPerform.h"
#include "reader/CartoonPlayView.h"
#include "ui/UIControl.h"
#include "ui/UIPanGestureRecognizer.h"
#include "ui/UIPinchGestureRecognizer.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITouch.h"
#include "widgets/ProgressHUD.h"

namespace {

// Turns taps, pinches and one-finger drags into page moves, menu toggles and zooms. At the fitted
// size a tap or swipe moves on or back; when zoomed, a drag moves the picture and a tap in a move
// zone first undoes the zoom. zoomInImage picks the zoom by the page's drawState, and each zoom
// changes paintRect_ together with the image view's transform, since later factors are derived
// from that rectangle. doubelTap_, pinchGesture_ and beforeCenter_ carry what the handlers know
// into the frame zoom.
constexpr double kQuickDuration = 0.01;

// The origin is scaled too, so positions measured from the page's corner stay in proportion.
CGRect scaledRect(CGRect r, double k) {
  return CGRectMake(r.origin.x * k, r.origin.y * k, r.size.width * k, r.size.height * k);
}

// How far a span [low, low + length] must shift so that it covers
// [0, window] (or sits centred when shorter); `beyondLow` and `beyondHigh`
// receive how far it had come inside the window at either edge.
double coverShift(double low, double length, double window, double* beyondLow, double* beyondHigh) {
  *beyondLow = *beyondHigh = 0;
  // A span shorter than the window is centred and reports nothing beyond either edge: 300 long at
  // 50 in a window of 320 shifts by 10 - 50 = -40. Dragging such content can therefore never count
  // as a page turn.
  if (length <= window) return (window - length) / 2 - low;
  if (low > 0) {
    *beyondLow = low;
    return -low;
  }
  // A span from -400 with length 640 ends at 240, so in a window of 320 it is 80 short and moves
  // right by 80.
  if (low + length < window) {
    *beyondHigh = window - (low + length);
    return *beyondHigh;
  }
  return 0;
}

}  // namespace

void CartoonPlayView::addUserGesture() {
  // The view holds the recognizers, so a strong reference in their actions would form a cycle and
  // keep the view alive.
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  std::weak_ptr<UIGestureRecognizerDelegate> weakDelegate = weakSelf.lock();
  auto action = [weakSelf](void (CartoonPlayView::*handler)(UIGestureRecognizer&)) {
    return [weakSelf, handler](UIGestureRecognizer& recognizer) {
      if (auto self = weakSelf.lock()) ((*self).*handler)(recognizer);
    };
  };
  pinchRecognizer_ = UIPinchGestureRecognizer::create(this, action(&CartoonPlayView::pinchGesture));
  auto pan = UIPanGestureRecognizer::create(this, action(&CartoonPlayView::handldPanDynamicEvent));
  // Leaves two-finger movement to the pinch.
  pan->setMaximumNumberOfTouches(1);
  panRecognizer_ = pan;
  auto single = UITapGestureRecognizer::create(this, action(&CartoonPlayView::handleSingleTapEvent));
  auto twice = UITapGestureRecognizer::create(this, action(&CartoonPlayView::handleDoubleTapEvent));
  twice->setNumberOfTapsRequired(2);
  // Without this the first tap of a double tap would already turn the page or toggle the menu. The
  // price is that a single tap waits until a second one can no longer follow.
  single->requireGestureRecognizerToFail(twice);
  singleTapRecognizer_ = single;
  doubleTapRecognizer_ = twice;
  for (const auto& recognizer : {pinchRecognizer_, panRecognizer_, singleTapRecognizer_, doubleTapRecognizer_}) {
    recognizer->setDelegate(weakDelegate);
    addGestureRecognizer(recognizer);
  }
}

// Refuses touches on controls, so a button on the page does not also turn it, and touches on other
// subviews not listed below.
bool CartoonPlayView::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) {
  (void)recognizer;
  auto view = touch.view();
  if (!view || std::dynamic_pointer_cast<UIControl>(view)) return false;
  // The page itself (its image takes no touches of its own) or a
  // roast-comment bubble on it.
  return view.get() == this || view == myImgView_ || std::dynamic_pointer_cast<TCView>(view);
}

// ---------------------------------------------------------------- taps

void CartoonPlayView::handleSingleTapEvent(UIGestureRecognizer& recognizer) {
  const CGPoint p = recognizer.locationInView(sharedView());
  // The view may stand shifted sideways, so p.x + o is the position in the window, which the side
  // zones use.
  const double o = frame().origin.x;
  const double W = winSize_.width, H = winSize_.height;
  if (tapInTCView(p)) return;
  removeTCMenu();
  enum class Zone { Backward, Forward, Menu } zone;
  // The order settles the corners. In 320 x 460 the top strip (y < 115, x < 240) and the left
  // quarter go back, and the bottom strip (y > 345, x > 80) goes forward. What remains between x =
  // 80 and 240 is the menu, and the right quarter goes forward, its top corner included.
  if (p.y < H / 4 && p.x < 3 * W / 4) {
    zone = Zone::Backward;
  } else if (p.x + o < W / 4) {
    zone = Zone::Backward;
  } else if (p.y > 3 * H / 4 && p.x > W / 4) {
    zone = Zone::Forward;
  } else if (p.x + o <= 3 * W / 4) {
    zone = Zone::Menu;
  } else {
    zone = Zone::Forward;
  }

  if (zone == Zone::Menu) {
    hideMenu_ = !hideMenu_;
    auto target = delegate();
    if (!target) return;
    // In this autoplay mode an open menu pauses the play, and closing it starts the play again
    // after one interval.
    if (!hideMenu_ && autoPlayMode_ == 2) pauseAutoPlay();
    if (hideMenu_ && autoPlayMode_ == 2) {
      std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
      DelayedPerform::perform(this, "startAutoPlay", intervalTime_, [weakSelf] {
        if (auto self = weakSelf.lock()) self->startAutoPlay();
      });
    }
    target->showMenu(!hideMenu_);
    target->setCurrPage(displayPageIndex_ + 1);
    return;
  }

  const bool waiting = myHud_ && !myHud_->isHidden();
  // Moves are dropped while nothing is loaded, a visible progress display is up or a request is
  // running.
  if (maxPage_ == 0 || pageList_.empty() || waiting || isRequesting_) return;
  hideMenu_ = true;
  if (auto target = delegate()) {
    if (!firstShowMenu_) target->showMenu(false);
    target->setCurrPage(displayPageIndex_ + 1);
  }
  const bool frameFills = !pageFlag_ && frameFillsWindow();
  // The factor back to the fitted size: a page 300 wide painted at 600 gives 0.5. A zero width
  // gives 1, which changes nothing.
  const double back = paintRect_.size.width > 0 ? pageRect_.size.width / paintRect_.size.width : 1;
  if (zone == Zone::Backward) {
    if (!(frameFills || isUnzoomed())) zoomInImage(back);
    movePrevious();
    return;
  }
  const bool pageShown = pageFlag_ || myReadMode_ == CartoonReadModePage;
  if ((pageShown && paintRect_.size.width == pageRect_.size.width) || frameFills) {
    moveNext();
    return;
  }
  // Back to the fitted size at once, then the move a moment later.
  myDuration_ = kQuickDuration;
  zoomInImage(back);
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  DelayedPerform::perform(this, "moveNext", kQuickDuration, [weakSelf] {
    if (auto self = weakSelf.lock()) self->moveNext();
  });
  myDuration_ = kDisplayDuration;
}

void CartoonPlayView::handleDoubleTapEvent(UIGestureRecognizer& recognizer) {
  PageInfo* page = displayedPage();
  if (maxPage_ == 0 || pageList_.empty() || !page || !myImgView_) return;
  tapPos_ = recognizer.locationInView(sharedView());
  doubelTap_ = true;
  removeTCMenu();
  // Toggles the zoom: a page painted at twice its width gets 0.5 and returns to the fit, and an
  // unzoomed one gets 2. The frame zoom may replace this factor with its own.
  double f = paintRect_.size.width > 0 ? pageRect_.size.width / paintRect_.size.width : 1;
  if (f == 1) {
    // The resting place is stored before enlarging, so that a zoomed frame can be put back there.
    beforeCenter_ = myImgView_->center();
    f = 2;
  }
  if (page->drawState == PageDrawStateSteps || page->drawState == PageDrawStateFrames) {
    zoomInImage(f);
    return;
  }
  const double W = winSize_.width, H = winSize_.height;
  const double w = paintRect_.size.width * f, h = paintRect_.size.height * f;
  // On an axis the page fills, the tapped point stays under the finger. With W = 320, w = 640 and
  // a tap at 240, the left edge goes to 0.75 * -320 = -240, and the tapped spot, now at 480 on the
  // page, is still at 240. An axis the page does not fill is centred.
  const double x = pageRect_.size.width < W ? (W - w) / 2
                                            : paintRect_.origin.x + (tapPos_.x - pageRect_.origin.x) /
                                                                        pageRect_.size.width * (W - w);
  const double y = pageRect_.size.height < H ? (H - h) / 2
                                             : paintRect_.origin.y + (tapPos_.y - pageRect_.origin.y) /
                                                                         pageRect_.size.height * (H - h);
  // The origin keeps its fitted value, because the formulas above start from it at the next double
  // tap.
  paintRect_.size = CGSizeMake(w, h);
  auto view = myImgView_;
  const CGPoint center = {x + w / 2, y + h / 2};
  // Multiplies onto the current transform, so the factor is relative to what is on screen.
  const CGAffineTransform transform = CGAffineTransformScale(view->transform(), f, f);
  UIView::animateWithDuration(myDuration_, 0, UIViewAnimationOptionBeginFromCurrentState,
                              [view, center, transform] {
                                view->setCenter(center);
                                view->setTransform(transform);
                              },
                              nullptr);
  drawFillRect(tmp_rect_, paintRect_);
  tmp_rect_ = paintRect_;
  auto self = std::static_pointer_cast<CartoonPlayView>(sharedView());
  UIView::animateWithDuration(myDuration_, [self, f] { self->changeTCViewFrame(f); });
}

// ---------------------------------------------------------------- pinch

void CartoonPlayView::pinchGesture(UIGestureRecognizer& recognizer) {
  if (myHud_ || !myImgView_ || !displayedPage()) return;
  auto& pinch = static_cast<UIPinchGestureRecognizer&>(recognizer);
  switch (pinch.state()) {
    case UIGestureRecognizerStateBegan:
      removeTCMenu();
      // Makes zoomInFramePage keep the frame centred and use the pinch's own factor while the
      // fingers move.
      pinchGesture_ = true;
      beforeCenter_ = myImgView_->center();
      [[fallthrough]];
    case UIGestureRecognizerStateChanged:
      tapPos_ = pinch.locationInView(myImgView_);
      zoomInImage(pinch.scale());
      // The recognizer reports its scale since the start of the pinch. Resetting it makes each
      // event a factor since the last one; otherwise readings of 1.1 and then 1.2 would multiply
      // to 1.32.
      pinch.setScale(1);
      break;
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled: {
      // On release the zoom is brought back between 1 and 2 times the base width, which is the
      // window for a frame and the fitted page otherwise. With a base of 320, a width of 800 is
      // 2.5 times and gets 0.8, ending at 640; a width of 240 gets 4 / 3.
      const bool frameShown = !pageFlag_;
      const double d = frameShown ? winSize_.width : pageRect_.size.width;
      const double e = frameShown ? getFrameRect().size.width : paintRect_.size.width;
      if (d > 0 && e > 0) {
        if (e / d > 2) {
          zoomInImage(2 * d / e);
        } else if (e / d < 1) {
          zoomInImage(d / e);
        }
      }
      // Cleared after the correcting zoom, which needs the same centred placement as the pinch
      // itself.
      pinchGesture_ = false;
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------- zoom

void CartoonPlayView::zoomInImage(double factor) {
  const PageInfo* page = displayedPage();
  // Zero, negative, NaN and infinite factors are refused, since they would be multiplied into the
  // transform and paintRect_ and no later factor could undo them.
  if (!page || !myImgView_ || !(factor > 0) || std::isinf(factor)) return;
  switch (page->drawState) {
    case PageDrawStateSteps: zoomInStepPage(factor); break;
    case PageDrawStateFrames: zoomInFramePage(factor); break;
    default: zoomInPageView(factor); break;
  }
}

void CartoonPlayView::zoomInPageView(double f) {
  // Only the size grows, and the page returns to the middle of the window, so any earlier drag is
  // dropped.
  paintRect_.size = CGSizeMake(paintRect_.size.width * f, paintRect_.size.height * f);
  auto view = myImgView_;
  const CGPoint center = {winSize_.width / 2, winSize_.height / 2};
  const CGAffineTransform transform = CGAffineTransformScale(view->transform(), f, f);
  UIView::animateWithDuration(myDuration_, 0, UIViewAnimationOptionBeginFromCurrentState,
                              [view, center, transform] {
                                view->setCenter(center);
                                view->setTransform(transform);
                              },
                              nullptr);
  drawFillRect(tmp_rect_, paintRect_);
  tmp_rect_ = paintRect_;
  auto self = std::static_pointer_cast<CartoonPlayView>(sharedView());
  UIView::animateWithDuration(myDuration_, [self, f] { self->changeTCViewFrame(f); });
}

void CartoonPlayView::zoomInStepPage(double f) {
  // pageRect_ is left alone so that the ratio of the two widths still gives the way back.
  paintRect_ = scaledRect(paintRect_, f);
  auto view = myImgView_;
  // Scaled about the window's vertical middle.
  const CGPoint center = {winSize_.width / 2, view->center().y * f - (f - 1) * winSize_.height / 2};
  const CGAffineTransform transform = CGAffineTransformScale(view->transform(), f, f);
  UIView::animateWithDuration(myDuration_, 0, UIViewAnimationOptionBeginFromCurrentState,
                              [view, center, transform] {
                                view->setCenter(center);
                                view->setTransform(transform);
                              },
                              nullptr);
  auto self = std::static_pointer_cast<CartoonPlayView>(sharedView());
  UIView::animateWithDuration(myDuration_, [self, f] { self->changeTCViewFrame(f); });
}

void CartoonPlayView::zoomInFramePage(double f) {
  // Read before paintRect_ changes, because getFrameRect derives the frame's size on screen from
  // it.
  const CGRect r = getFrameRect();
  const double W = winSize_.width, H = winSize_.height;
  auto view = myImgView_;
  CGPoint target;
  if (frameFillsWindow() || pinchGesture_) {
    // The double tap's factor compares whole-page widths, which says nothing about the frame, so a
    // fitted frame is simply doubled. Its centre is stored for the way back.
    if (doubelTap_) {
      doubelTap_ = false;
      beforeCenter_ = view->center();
      f = 2;
    }
    // Starts from the frame's new left edge, steps back to the page's edge and adds half the page.
    // With W = 320, a frame at 320 that is 320 wide, a page of 640 and f = 2, the centre is -160 -
    // 640 + 640 = -160, and the frame then spans -160 to 480, centred on 160.
    target = {(W - f * r.size.width) / 2 - f * r.origin.x + f * paintRect_.size.width / 2,
              (H - f * r.size.height) / 2 - f * r.origin.y + f * paintRect_.size.height / 2};
  } else {
    if (doubelTap_) {
      doubelTap_ = false;
      // Fits the enlarged frame again: 640 wide in a window of 320 gives 0.5, if the height allows
      // it.
      if (r.size.width > 0 && r.size.height > 0) f = std::min(W / r.size.width, H / r.size.height);
    }
    // The page goes back to where it stood before the enlargement.
    target = beforeCenter_;
  }
  paintRect_ = scaledRect(paintRect_, f);
  const CGAffineTransform transform = CGAffineTransformScale(view->transform(), f, f);
  UIView::animateWithDuration(myDuration_, 0, UIViewAnimationOptionBeginFromCurrentState,
                              [view, target, transform] {
                                view->setCenter(target);
                                view->setTransform(transform);
                              },
                              nullptr);
  const CGRect shown = scaledRect(r, f);
  drawFillRect(tmp_rect_, shown);
  tmp_rect_ = shown;
  auto self = std::static_pointer_cast<CartoonPlayView>(sharedView());
  UIView::animateWithDuration(myDuration_, [self, f] { self->changeTCViewFrame(f); });
}

// ---------------------------------------------------------------- pan

void CartoonPlayView::handldPanDynamicEvent(UIGestureRecognizer& recognizer) {
  if (myHud_ && !myHud_->isHidden()) return;
  removeTCMenu();
  auto& pan = static_cast<UIPanGestureRecognizer&>(recognizer);
  // Counted from the start of the drag, not from the previous event.
  const CGPoint t = pan.translationInView(sharedView());
  const bool ended = pan.state() == UIGestureRecognizerStateEnded;
  // A fitted frame does not follow the finger. The drag is judged when it ends, and past the swipe
  // distance right means back and left means on.
  if (!pageFlag_ && frameFillsWindow()) {
    if (!ended || isRequesting_) return;
    if (t.x > kSwipeDistance) {
      movePrevious();
    } else if (t.x < -kSwipeDistance) {
      moveNext();
    }
    return;
  }
  // An unzoomed page is treated the same way, and a real swipe also hides the menus before the
  // move.
  if (pageFlag_ && isUnzoomed()) {
    if (!ended || isRequesting_ || maxPage_ == 0 || pageList_.empty()) return;
    if (std::fabs(t.x) <= kSwipeDistance) return;
    hideMenu_ = true;
    if (auto target = delegate()) {
      target->showMenu(false);
      target->setCurrPage(displayPageIndex_ + 1);
    }
    if (t.x > 0) {
      movePrevious();
    } else {
      moveNext();
    }
    return;
  }
  panZoomed(recognizer, t);
}

void CartoonPlayView::panZoomed(UIGestureRecognizer& recognizer, CGPoint t) {
  const PageInfo* page = displayedPage();
  if (!myImgView_ || !page) return;
  // Each position is computed from this starting centre plus the whole translation, so corrections
  // at the edges do not add up during the drag.
  if (recognizer.state() == UIGestureRecognizerStateBegan) firstPoint_ = myImgView_->center();
  const CGPoint current = myImgView_->center();
  const CGRect image = myImgView_->frame();
  // What must cover the window: the painted page, or the frame on screen.
  CGRect content = image;
  if (!pageFlag_) {
    // The view's width on screen over its untransformed width is its current scale. That already
    // contains the zoom, so the unscaled currentFrameRect is used and not getFrameRect.
    const double k = myImgView_->bounds().size.width > 0 ? image.size.width / myImgView_->bounds().size.width : 1;
    const CGRect r = currentFrameRect();
    content = CGRectMake(image.origin.x + r.origin.x * k, image.origin.y + r.origin.y * k, r.size.width * k,
                         r.size.height * k);
  }
  CGPoint wanted = {firstPoint_.x + t.x, firstPoint_.y + t.y};
  // Where the content's left edge would lie if the view followed the finger freely.
  const double low_x = content.origin.x + wanted.x - current.x;
  const double low_y = content.origin.y + wanted.y - current.y;
  double beyondLeft = 0, beyondRight = 0, beyondTop = 0, beyondBottom = 0;
  // Pulls the content back so that no empty space opens. A left edge dragged to 60 is moved back
  // by 60, and that amount remains in beyondLeft as the measure of the overdrag.
  wanted.x += coverShift(low_x, content.size.width, winSize_.width, &beyondLeft, &beyondRight);
  wanted.y += coverShift(low_y, content.size.height, winSize_.height, &beyondTop, &beyondBottom);
  const bool steps = pageFlag_ && page->drawState == PageDrawStateSteps;
  // Dragging a zoomed page past its side edge turns it on release, and then the centre is not set
  // here. Pages read in steps are left out and just settle at the edge.
  if (recognizer.state() == UIGestureRecognizerStateEnded && !steps) {
    if (beyondLeft > kSwipeDistance) return movePrevious();
    if (beyondRight > kSwipeDistance) return moveNext();
  }
  myImgView_->setCenter(wanted);
  changeTCViewFrame(1.0);
}
