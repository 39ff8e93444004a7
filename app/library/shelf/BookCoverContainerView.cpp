/*
 * Decides from the scroll offset which covers hold images and where the offset comes to rest.
 * Layout passes and both scroll-end callbacks lead into the same visibility check, and the snap
 * runs after it once movement has stopped. The grid is held weakly and supplies the band height
 * through its top padding.
 */
#include "library/shelf/BookCoverContainerView.h"

#include "library/shelf/BookCoverControl.h"
#include "library/shelf/BookshelfView.h"

BookCoverContainerView::BookCoverContainerView(CGRect frame) : UIScrollView(frame) {}

BookCoverContainerView::Ptr BookCoverContainerView::create(CGRect frame,
                                                           const std::shared_ptr<BookshelfView>& bookshelfView) {
  auto container = makeView<BookCoverContainerView>(frame);
  container->bookshelfView_ = bookshelfView;
  // The delegate is set here because the constructor has no shared pointer to itself yet.
  container->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(container));
  return container;
}

void BookCoverContainerView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  checkControlsShouldDisplayCover();
}

void BookCoverContainerView::checkControlsShouldDisplayCover() {
  const double y = contentOffset().y;
  const double height = bounds().size.height;
  // A copy: displaying a cover never changes the subviews, but stay safe.
  const auto children = subviews();
  for (const auto& child : children) {
    auto cover = std::dynamic_pointer_cast<BookCoverControl>(child);
    if (!cover) continue;
    const CGRect f = cover->frame();
    // With offset 200 and height 480, a cover ending at 200 still counts as visible, while one
    // starting at 680 does not.
    const bool visible = CGRectGetMaxY(f) - y >= 0 && CGRectGetMinY(f) - y < height;
    if (visible && !cover->isCoverDisplayed()) {
      cover->displayCover();
    } else if (!visible && cover->isCoverDisplayed()) {
      cover->hideCover();
    }
  }
}

void BookCoverContainerView::adjustContentOffsetWhileScrollDidStopped() {
  if (isDragging() || isDecelerating()) return;
  auto grid = bookshelfView();
  if (!grid) return;
  const double band = grid->padding().top;
  const double y = contentOffset().y;
  // With a band of 44, offset 30 moves to 44 and offset 22 moves to 0. Offsets of 44 or more, and
  // negative ones, stay put.
  if (band / 2 < y && y < band) {
    setContentOffset(CGPointMake(0, band), true);
  } else if (0 <= y && y <= band / 2) {
    setContentOffset(CGPointMake(0, 0), true);
  }
}

void BookCoverContainerView::scrollViewDidEndDragging(UIScrollView&, bool willDecelerate) {
  checkControlsShouldDisplayCover();
  // If the view will still glide, the snap waits for scrollViewDidEndDecelerating.
  if (!willDecelerate) adjustContentOffsetWhileScrollDidStopped();
}

void BookCoverContainerView::scrollViewDidEndDecelerating(UIScrollView&) {
  checkControlsShouldDisplayCover();
  adjustContentOffsetWhileScrollDidStopped();
}
