// The reader's side of the end-of-chapter page: made for the comic's last
// chapter (or a chapter opened without a list), kept hidden to the right of
// the reader's view, slid in beside the page view after the last page and
// hidden again when the page view comes back.

#include "reader/CartoonViewController.h"
#include "reader/EndRecommendViewController.h"
#include "reader/ReadType.h"

void CartoonViewController::addEndRecommentView() {
  if (!isViewLoaded() || !cartoonPlayView_) return;
  const std::string pageChapter = cartoonPlayView_->chapterId();
  if (!chapterArray_.empty() && chapterArray_.back().chapterId() != pageChapter) return;
  // The hook comes with each opening of the chapter; the page is made once.
  if (endControl_ && endControlChapterId_ == pageChapter) return;
  if (endControl_) {
    endControl_->setParentController({});
    if (endControl_->isViewLoaded()) endControl_->view()->removeFromSuperview();
  }
  endControl_ = EndRecommendViewController::initWithComicController(self());
  endControlChapterId_ = pageChapter;
  auto page = endControl_->view();
  page->setHidden(true);
  view()->insertSubviewBelowSubview(page, cartoonPlayView_);
  placeEndView(false);
  endControl_->interfaceOrientation(myInterFaceOrientation_ ? myInterFaceOrientation_ : interfaceOrientation());
}

// The end page stands at x = 25 when shown, else just right of the reader's view.
void CartoonViewController::placeEndView(bool shown) {
  if (!endControl_ || !endControl_->isViewLoaded()) return;
  auto page = endControl_->view();
  CGRect frame = page->frame();
  frame.origin = CGPointMake(shown ? CartoonPlayView::kEndRecommendVisibleWidth : view()->frame().size.width, 0);
  page->setFrame(frame);
}

void CartoonViewController::showEndView(bool show) {
  if (!endControl_ || !endControl_->isViewLoaded()) return;
  if (show) view()->bringSubviewToFront(endControl_->view());
  placeEndView(show);
}

void CartoonViewController::pageEnd() {
  if (cartoonPlayView_) cartoonPlayView_->stopAutoPlay();
  if (endControl_ && endControl_->isViewLoaded()) endControl_->view()->setHidden(false);
  hideRoastCommentViews();
}

void CartoonViewController::recommendViewBack() {
  if (endControl_ && endControl_->isViewLoaded()) {
    endControl_->view()->setHidden(true);
    endControl_->cancelEdit();
  }
  const int type = readType();
  if (type == ReadTypeDownloaded || type == ReadTypeOnline) showTCControlView(true);
}
