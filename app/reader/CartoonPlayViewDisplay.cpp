// The page view: fitting, page, step and frame drawing, the fill layers,
// the first drawing of an arrived page, read modes and the rotation relayout.
#include <algorithm>
#include <cmath>

#include "reader/CartoonPlayView.h"
#include "ui/CATransaction.h"
#include "ui/UIScreen.h"
#include "widgets/BottomStatusBar.h"

namespace {

// Fits the current image into the window and draws it as a whole page, in overlapping vertical
// steps or frame by frame. pageRect_ holds the page at its base size and paintRect_ what zooming
// has made of it. drawCartoonProcess picks page or frame drawing by pageFlag_, and drawCartoonPage
// then chooses between the whole page, the entry into steps and the next step by stepMode_ and the
// page's drawState. Page and frame drawing both finish through drawFillRect, which masks what lies
// outside the shown box. A rotation must renew winSize_ first, then the rectangles, and draw last.
CGRect scaled(CGRect r, double k) {
  return CGRectMake(r.origin.x * k, r.origin.y * k, r.size.width * k, r.size.height * k);
}

// Catches the results of dividing by a zero width or height, which would otherwise spread through
// later geometry.
bool isNumber(double v) { return !std::isnan(v) && !std::isinf(v); }

// UIKit numbers portrait 1 and upside-down portrait 2; other values count as landscape here.
bool isPortrait(int orientation) { return orientation == 1 || orientation == 2; }

}  // namespace

// ---------------------------------------------------------------- geometry

CGSize CartoonPlayView::windowSizeForOrientation(int orientation) {
  // The screen bounds are taken as portrait, so landscape swaps the two sides, and the status bar
  // comes off whichever side is then the height. A 320 x 480 screen with a bar of 20 gives 320 x
  // 460 upright and 480 x 300 on its side.
  const CGRect screen = UIScreen::mainScreen().bounds();
  const double bar = UIScreen::mainScreen().statusBarHeight();
  if (isPortrait(orientation)) return {screen.size.width, screen.size.height - bar};
  return {screen.size.height, screen.size.width - bar};
}

// Null for an empty list or an index out of range, so callers test the result. The pointer leads
// into pageList_ and must not be kept across a change of that list.
PageInfo* CartoonPlayView::displayedPage() {
  if (displayPageIndex_ < 0 || displayPageIndex_ >= static_cast<int>(pageList_.size())) return nullptr;
  return &pageList_[static_cast<std::size_t>(displayPageIndex_)];
}

const PageInfo* CartoonPlayView::displayedPage() const {
  return const_cast<CartoonPlayView*>(this)->displayedPage();
}

CGSize CartoonPlayView::imageSize() const { return currtImage_ ? currtImage_->size() : CGSizeZero; }

// The smaller ratio lets the whole image fit on both axes. An 800 x 1200 image in 320 x 460 has
// ratios 0.4 and 0.383, so it is drawn at 0.383, about 307 x 460. Without an image the scale is 1,
// which keeps callers from dividing by zero.
double CartoonPlayView::fitScale() const {
  const CGSize image = imageSize();
  if (image.width <= 0 || image.height <= 0) return 1;
  return std::min(winSize_.width / image.width, winSize_.height / image.height);
}

// Meaningful while pageRect_ holds the fitted page. A 400 x 2000 image in 320 x 460 is fitted to
// 92 x 460, and 320 / 92 = 3.5 makes it tall. Once pageRect_ is widened to the window for steps
// the ratio is 1 and this returns false.
bool CartoonPlayView::isTallPage() const {
  return pageRect_.size.width > 0 && winSize_.width / pageRect_.size.width > 1.5;
}

// Bad origins become 0 but bad sizes become 1, because other methods divide by these sizes.
void CartoonPlayView::setAndCheckPaintRect(CGRect rect) {
  paintRect_ = CGRectMake(isNumber(rect.origin.x) ? rect.origin.x : 0, isNumber(rect.origin.y) ? rect.origin.y : 0,
                          isNumber(rect.size.width) ? rect.size.width : 1,
                          isNumber(rect.size.height) ? rect.size.height : 1);
}

void CartoonPlayView::setAndCheckPageRect(CGRect rect) {
  pageRect_ = CGRectMake(isNumber(rect.origin.x) ? rect.origin.x : 0, isNumber(rect.origin.y) ? rect.origin.y : 0,
                         isNumber(rect.size.width) ? rect.size.width : 1,
                         isNumber(rect.size.height) ? rect.size.height : 1);
}

// Page mode needs just the window and the screen scale. The other modes enlarge parts of the page,
// so they add the frame sizes and allow steps; an index out of range simply yields no frame sizes.
PageDecodeTarget CartoonPlayView::decodeTargetForPage(int index) const {
  PageDecodeTarget target;
  target.window = winSize_;
  target.screenScale = UIScreen::mainScreen().scale();
  if (myReadMode_ == CartoonReadModePage) return target;
  target.stepsAllowed = true;
  if (index >= 0 && index < static_cast<int>(pageList_.size())) {
    for (const FrameInfo& frame : pageList_[static_cast<std::size_t>(index)].frames) {
      target.frameSizes.push_back(frame.rect.size);
    }
  }
  return target;
}

// ---------------------------------------------------------------- fitting

void CartoonPlayView::resetPaintRect() {
  // Centres the fitted page in the window and drops any zoom or step position from the
  // bookkeeping. The image view itself is not moved, so callers place it afterwards.
  PageInfo* page = displayedPage();
  if (!currtImage_ || !page) return;
  page->drawState = PageDrawStateWhole;
  const CGSize image = imageSize();
  const double s = fitScale();
  pageRect_ = CGRectMake((winSize_.width - s * image.width) / 2, (winSize_.height - s * image.height) / 2,
                         s * image.width, s * image.height);
  // Equal rectangles mean no zoom. Whole-page zooming later grows paintRect_ alone, so pageRect_
  // width over paintRect_ width is the factor that undoes it.
  paintRect_ = pageRect_;
  // Frames are kept in fitted-page units measured from the page's top left corner, so they must be
  // rebuilt whenever the window or the image changes the fit.
  frameRectList_.clear();
  for (const FrameInfo& frame : page->frames) frameRectList_.push_back(scaled(frame.rect, s));
}

void CartoonPlayView::resetMyImageView() {
  // A new view starts without the transform that zooming left on the old one. With no image the
  // view stays null, which is why the drawing methods test myImgView_.
  if (myImgView_) {
    myImgView_->removeFromSuperview();
    myImgView_.reset();
  }
  if (!currtImage_) return;
  myImgView_ = UIImageView::create(currtImage_);
  addSubview(myImgView_);
  resetPaintRect();
  myImgView_->setFrame(pageRect_);
}

void CartoonPlayView::placeImageView(CGRect frame) {
  if (myImgView_) myImgView_->setFrame(frame);
}

// ---------------------------------------------------------------- drawing

void CartoonPlayView::drawCartoonPage() {
  if (!currtImage_ || !myImgView_) return;
  const PageInfo* page = displayedPage();
  const bool modeAllowsSteps = myReadMode_ != CartoonReadModePage;
  // During a rotation this branch is skipped although stepMode_ is set, since a relayout must
  // redraw the current step and not advance to the next. Such a call ends in the last branch,
  // which places the image at the pageRect_ just computed.
  if (stepMode_ && !isRotating_ && modeAllowsSteps) {
    drawCartoonPageStep();
  } else if (page && page->drawState == PageDrawStateSteps && !stepMode_ && modeAllowsSteps) {
    drawStepEntry();
  } else {
    placeImageView(pageRect_);
    myImgView_->setAlpha(0);
    // The block holds its own reference, so the fade can finish even if resetMyImageView replaces
    // the view meanwhile.
    auto view = myImgView_;
    UIView::animateWithDuration(myDuration_, 0, UIViewAnimationOptionBeginFromCurrentState,
                                [view] { view->setAlpha(1); }, nullptr);
  }
  // The first page has no earlier box to move the fill layers from, so they start at its own box.
  if (displayPageIndex_ == 0) tmp_rect_ = pageRect_;
  drawFillRect(tmp_rect_, pageRect_);
  tmp_rect_ = pageRect_;
  auto self = std::static_pointer_cast<CartoonPlayView>(sharedView());
  UIView::animateWithDuration(myDuration_, [self] { self->changeTCViewFrame(1.0); });
}

void CartoonPlayView::drawStepEntry() {
  // Enlarges a fitted tall page to the window's width and shows its top, or its bottom when moving
  // backward. Pages with frames are refused, since they are read frame by frame. stepArmed_ must
  // be set and paintRect_ must already be the window, because its height positions the page below.
  const PageInfo* page = displayedPage();
  if (!page || !page->frames.empty() || !stepArmed_ || pageRect_.size.width <= 0) return;
  const bool backward = keyLeftFlag_;
  const double b = winSize_.width / pageRect_.size.width;
  const double height = pageRect_.size.height * b;
  // The centre is derived from the edge that must show. A 92 x 460 page in 320 x 460 grows to 320
  // x 1600: forward, centre 800 puts the top at 0; backward, 800 - 1140 = -340 puts the bottom at
  // 460.
  const double y = backward ? height / 2 - (height - winSize_.height) : height / 2;
  auto view = myImgView_;
  const CGAffineTransform transform = CGAffineTransformMakeScale(b, b);
  const CGPoint center = {pageRect_.size.width * b / 2, y};
  UIView::animateWithDuration(myDuration_, [view, center, transform] {
    view->setCenter(center);
    view->setTransform(transform);
  });
  pageRect_ = CGRectMake(0, 0, b * pageRect_.size.width, height);
  if (backward) pageRect_.origin.y = paintRect_.size.height - pageRect_.size.height;
  paintRect_.origin = CGPointZero;
  // From here on drawCartoonPage moves by steps instead of entering them again.
  stepMode_ = true;
}

void CartoonPlayView::drawCartoonPageStep() {
  // Moves a page that is wider than its fit by two thirds of the window height, leaving a third of
  // the previous view visible. pageRect_.origin.y is the scroll position, zero at the top and
  // negative further down.
  if (!stepArmed_ || !myImgView_) return;
  const double H = paintRect_.size.height;
  CGRect P = pageRect_;
  auto view = myImgView_;
  if (stepForward_) {
    double newY = P.origin.y;
    // A full step is taken if the page still covers the window afterwards. With H = 460 and a page
    // of 1600 the top goes 0, -307, -613, -920; one more full step would leave a gap, so the last
    // goes to 460 - 1600 = -1140. At the bottom the position stays.
    if (std::fabs(P.origin.y) + H * 5 / 3 <= P.size.height) {
      newY = P.origin.y - H * 2 / 3;
    } else if (P.size.height > std::fabs(P.origin.y) + H) {
      newY = H - P.size.height;
    }
    const double dy = newY - P.origin.y;
    const CGPoint center = {view->center().x, view->center().y + dy};
    UIView::animateWithDuration(myDuration_, [view, center] { view->setCenter(center); });
    // UIKit gives a view its final centre as soon as the animation block runs, so this frame is
    // the end position, not a halfway one.
    pageRect_ = view->frame();
  } else {
    // Going back, a step that would pass the top is cut to it: -1140, -833, -527, -220, then 0.
    if (P.origin.y + H * 2 / 3 <= 0) {
      P.origin.y += H * 2 / 3;
    } else if (P.origin.y < 0) {
      P.origin.y = 0;
    }
    pageRect_ = P;
    UIView::animateWithDuration(myDuration_, [view, P] { view->setFrame(P); });
  }
}

CGRect CartoonPlayView::currentFrameRect() const {
  // Prefers the fitted rectangles and falls back to the page's own ones when that list is empty. A
  // negative index is read as 0, and one past the end leaves an empty rectangle, which becomes the
  // whole page.
  const PageInfo* page = displayedPage();
  CGRect r = CGRectZero;
  const auto index = static_cast<std::size_t>(std::max(0, currFrameIndex_));
  if (!frameRectList_.empty()) {
    if (index < frameRectList_.size()) r = frameRectList_[index];
  } else if (page && index < page->frames.size()) {
    r = page->frames[index].rect;
  }
  // A frame without a width or height is shown as the whole page.
  if (!(r.size.width > 0) || !(r.size.height > 0)) {
    const CGSize image = imageSize();
    const double s = fitScale();
    r = CGRectMake(0, 0, s * image.width, s * image.height);
  }
  return r;
}

CGRect CartoonPlayView::getFrameRect() const {
  CGRect r = currentFrameRect();
  // The fitted page touches the window on one axis, so the larger ratio is the zoom applied since.
  // A 307 x 460 page in 320 x 460 gives 1; zoomed to 614 x 920 it gives 2, and the frame is scaled
  // to match.
  const double k = std::max(paintRect_.size.width / winSize_.width, paintRect_.size.height / winSize_.height);
  if (k != 1) r = scaled(r, k);
  return r;
}

bool CartoonPlayView::frameFillsWindow() const {
  const CGRect r = getFrameRect();
  // Accepts a side less than one unit off, as scaling rarely lands exactly: 319.6 rounds up to 320
  // and 320.3 rounds down to it. One matching side is enough, because a fitted frame usually
  // leaves space on the other axis.
  auto fits = [](double value, double target) { return std::ceil(value) == target || std::floor(value) == target; };
  return fits(r.size.width, winSize_.width) || fits(r.size.height, winSize_.height);
}

void CartoonPlayView::drawCartoonFrame() {
  PageInfo* page = displayedPage();
  if (!currtImage_ || !myImgView_ || !page) return;
  page->drawState = PageDrawStateFrames;
  const CGRect r = getFrameRect();
  // Relative to the size on screen, since getFrameRect already includes the zoom. Drawing a frame
  // that is already fitted therefore gives 1 and does not enlarge it again.
  const double m = std::min(winSize_.width / r.size.width, winSize_.height / r.size.height);
  const CGRect oldPaint = paintRect_;
  paintRect_ = scaled(paintRect_, m);
  const double newWidth = oldPaint.size.width * m, newHeight = oldPaint.size.height * m;
  // Places the page's centre so that the frame's centre falls in the middle of the window. With a
  // 320 x 460 page and a frame at (160, 0) of 160 x 230, m is 2 and the centre becomes (0, 460):
  // the page's left edge lies at -320 and the frame spans 0 to 320.
  const CGPoint center = {winSize_.width / 2 + newWidth / 2 - m * (r.origin.x + r.size.width / 2),
                          winSize_.height / 2 + newHeight / 2 - m * (r.origin.y + r.size.height / 2)};
  auto view = myImgView_;
  const CGAffineTransform transform = CGAffineTransformScale(view->transform(), m, m);
  UIView::animateWithDuration(myDuration_, 0, UIViewAnimationOptionBeginFromCurrentState,
                              [view, center, transform] {
                                view->setCenter(center);
                                view->setTransform(transform);
                              },
                              nullptr);
  // The fill layers leave a centred opening of the frame's size, which hides the neighbouring
  // frames.
  const CGRect shown = scaled(r, m);
  drawFillRect(tmp_rect_, shown);
  tmp_rect_ = shown;
  auto self = std::static_pointer_cast<CartoonPlayView>(sharedView());
  UIView::animateWithDuration(myDuration_, [self] { self->changeTCViewFrame(1.0); });
  reloadTCView();
}

void CartoonPlayView::drawFillRect(CGRect sourceRect, CGRect destRect) {
  // Both rectangles count by size alone; the opening is always centred in the window, whatever
  // their origins.
  const double W = winSize_.width, H = winSize_.height;
  auto place = [&](CGSize box) {
    const double w = std::min(box.width, W), h = std::min(box.height, H);
    // A box 300 wide in a window of 320 leaves 10 on each side. Boxes larger than the window are
    // cut to it first, so their bars shrink to nothing.
    const double side = std::max(0.0, (W - w) / 2), band = std::max(0.0, (H - h) / 2);
    leftLayer_->setFrame(CGRectMake(0, band, side, h));
    rightLayer_->setFrame(CGRectMake(W - side, band, side, h));
    topLayer_->setFrame(CGRectMake(0, 0, W, band));
    bottomLayer_->setFrame(CGRectMake(0, H - band, W, band));
  };
  // Over the image again, so they hide whatever lies outside the box.
  for (const auto& fill : {leftLayer_, topLayer_, rightLayer_, bottomLayer_}) {
    fill->removeFromSuperlayer();
    layer()->addSublayer(fill);
  }
  place(sourceRect.size);

  const PageInfo* page = displayedPage();
  UIColor::Ptr pageColor = page && page->background ? page->background : UIColor::blackColor();
  UIColor::Ptr color = pageColor;
  // A frame's own colour applies to the bars while frames are shown. Otherwise, or when the frame
  // has none, the page's colour is used, and black when that is missing too.
  if (!pageFlag_ && page && currFrameIndex_ >= 0 && currFrameIndex_ < static_cast<int>(page->frames.size())) {
    const auto& frameColor = page->frames[static_cast<std::size_t>(currFrameIndex_)].background;
    if (frameColor) color = frameColor;
  }
  CATransaction::begin();
  // Layer changes animate by themselves only while actions are enabled, so they are switched on
  // here even if an enclosing transaction had them off.
  CATransaction::setDisableActions(false);
  CATransaction::setAnimationDuration(myDuration_);
  for (const auto& fill : {leftLayer_, topLayer_, rightLayer_, bottomLayer_}) fill->setBackgroundColor(color);
  place(destRect.size);
  CATransaction::commit();

  setBackgroundColor(pageColor);
  if (auto target = delegate()) target->setBgColor(pageColor);
  if (readType_ == ReadTypeImported) setBackgroundColor(UIColor::blackColor());
}

void CartoonPlayView::drawCartoonProcess() {
  PageInfo* page = displayedPage();
  // A tall page entered backward is armed here so that reading starts at its bottom. Forward entry
  // goes through enterStepsForward instead.
  if (pageFlag_) {
    if (page && !stepMode_ && isTallPage() && !isRotating_ && keyLeftFlag_) {
      stepArmed_ = true;
      // The step code reads paintRect_ as the visible area, so it must be the window before
      // drawCartoonPage runs.
      paintRect_ = CGRectMake(0, 0, winSize_.width, winSize_.height);
      page->drawState = PageDrawStateSteps;
    }
    drawCartoonPage();
  } else {
    if (page) page->drawState = PageDrawStateFrames;
    drawCartoonFrame();
  }
}

// ---------------------------------------------------------------- arrival

void CartoonPlayView::enterStepsForward() {
  // Lays the page out at the window's full width with its top showing; a 400 x 2000 image in a
  // window 320 wide becomes 320 x 1600.
  PageInfo* page = displayedPage();
  const CGSize image = imageSize();
  if (!page || image.width <= 0) return;
  paintRect_ = CGRectMake(0, 0, winSize_.width, winSize_.height);
  pageRect_ = CGRectMake(0, 0, winSize_.width, winSize_.width / image.width * image.height);
  // Steps are off while drawing, or drawCartoonPage would move on by one step at once and the top
  // of the page would be skipped. They are switched on after it.
  stepMode_ = false;
  stepArmed_ = true;
  drawCartoonPage();
  page->drawState = PageDrawStateSteps;
  stepMode_ = true;
}

void CartoonPlayView::showFirstUnitForward() {
  PageInfo* page = displayedPage();
  if (!page || !currtImage_) return;
  // A move hides the menus once the first page has been shown.
  auto target = delegate();
  if (!hideMenu_ && target && !firstShowMenu_) {
    hideMenu_ = true;
    target->showMenu(false);
    target->setCurrPage(displayPageIndex_ + 1);
  }
  removeTCMenu();
  setMovingForward(true);
  if (!page->frames.empty() && myReadMode_ != CartoonReadModePage) {
    pageFlag_ = false;
    // The index may be left over from a page with more frames: 7 on a page of five becomes 4.
    currFrameIndex_ = std::clamp(currFrameIndex_, 0, static_cast<int>(page->frames.size()) - 1);
    page->drawState = PageDrawStateFrames;
    drawCartoonFrame();
  } else if (isTallPage() && pageFlag_ && myReadMode_ != CartoonReadModePage) {
    enterStepsForward();
  } else {
    drawCartoonProcess();
  }
}

void CartoonPlayView::drawArrivedPage() {
  // A page with a single frame is shown as that frame in either direction. Otherwise, in frame
  // mode, a forward move begins with the first frame or the top of a tall page, while backward
  // moves and the other modes draw whatever pageFlag_ selects.
  PageInfo* page = displayedPage();
  if (!page || !currtImage_) return;
  if (myReadMode_ == CartoonReadModeFrame && page->frames.size() == 1) {
    pageFlag_ = false;
    page->drawState = PageDrawStateFrames;
    drawCartoonFrame();
  } else if (myReadMode_ == CartoonReadModeFrame && keyRightFlag_ && (!page->frames.empty() || isTallPage())) {
    showFirstUnitForward();
  } else {
    drawCartoonProcess();
  }
}

// ---------------------------------------------------------------- modes

void CartoonPlayView::setReadMode(int mode) {
  // Page mode clears the frame and step state and redraws at once. The other two modes leave the
  // drawing as it is, and an unknown number changes nothing.
  switch (mode) {
    case 1: myReadMode_ = CartoonReadModeFrame; break;
    case 2: myReadMode_ = CartoonReadModeMixed; break;
    case 0:
      myReadMode_ = CartoonReadModePage;
      pageFlag_ = true;
      stepMode_ = false;
      currFrameIndex_ = 0;
      resetPaintRect();
      drawCartoonPage();
      return;
    default: return;
  }
  // Frames and steps show the page larger than the fitted whole.
  refineImageIfNeeded();
}

// ---------------------------------------------------------------- rotation

void CartoonPlayView::viewRotationFromInterfaceOrientation(int orientation) {
  destorientation_ = orientation;
  isRotating_ = true;
  BottomStatusBar::shared()->dismiss();
  // Must precede the fitting below, which reads winSize_.
  winSize_ = windowSizeForOrientation(orientation);
  setFrame(CGRectMake(0, 0, winSize_.width, winSize_.height));

  if (!pageList_.empty() && currtImage_) {
    refineImageIfNeeded();
    const CGSize image = imageSize();
    const double s = fitScale();
    // Worked out from the new window, because isTallPage would still see the pageRect_ of the old
    // one.
    const bool tallInWindow = image.width > 0 && winSize_.width / (image.width * s) > 1.5;
    if (!pageFlag_ || !stepMode_) {
      if (pageFlag_ && myReadMode_ == CartoonReadModeFrame && tallInWindow) {
        stepMode_ = true;
        showFirstUnitForward();
        drawCartoonProcess();
      } else {
        resetPaintRect();
        placeImageView(pageRect_);
        drawCartoonProcess();
      }
    } else if (isPortrait(orientation)) {
      if (!tallInWindow) {
        if (PageInfo* page = displayedPage()) page->drawState = PageDrawStateWhole;
        stepMode_ = false;
        resetPaintRect();
        placeImageView(pageRect_);
        drawCartoonProcess();
      } else {
        // Keeps the reader at the same share of the page. A 400 x 2000 image at y = -1200 of 2400
        // in landscape is halfway down, so at 1600 high it goes to -800. From the landscape
        // bottom, -2100 becomes -1400 and is raised to 460 - 1600 = -1140.
        const double J = winSize_.width / image.width;
        double y = pageRect_.origin.y / pageRect_.size.height * image.height * J;
        if (!isNumber(y)) y = 0;
        // No gap below the page.
        y = std::max(y, winSize_.height - image.height * J);
        paintRect_ = CGRectMake(0, 0, winSize_.width, winSize_.height);
        pageRect_ = CGRectMake(0, y, winSize_.width, image.height * J);
        drawCartoonProcess();
      }
    } else {
      // The same share is kept without a lower limit: a landscape window shows a smaller part of a
      // full-width page than a portrait one, so turning this way opens no gap at the bottom.
      const double E = winSize_.width / image.width;
      double f = pageRect_.origin.y / pageRect_.size.height;
      if (!isNumber(f)) f = 0;
      paintRect_ = CGRectMake(0, 0, winSize_.width, winSize_.height);
      pageRect_ = CGRectMake(0, f * E * image.height, winSize_.width, image.height * E);
      drawCartoonProcess();
    }
  }

  if (auto shadow = endShadowView()) {
    shadow->setFrame(CGRectMake(winSize_.width, 0, shadow->frame().size.width, winSize_.height));
  }
  if (isEndRecommend_) {
    CGRect frame = this->frame();
    // The frame set at the start put the view at x = 0, so its shifted position beside the end
    // page has to be restored.
    frame.origin.x = endRecommendOriginX();
    setFrame(frame);
  }
  // The chapter-end tip view follows the new frame, its panel centred.
  centreTipPanel();
  auto self = std::static_pointer_cast<CartoonPlayView>(sharedView());
  UIView::animateWithDuration(myDuration_, [self] { self->changeTCViewFrame(1.0); });
  // Cleared after the drawing, which relies on it to keep steps from advancing.
  isRotating_ = false;
  removeTCMenu();
}
