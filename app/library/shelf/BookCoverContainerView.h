#pragma once
// The grid's scrolling container, its own scroll delegate. On every layout
// pass (the platform makes one whenever the offset changes) it tells each
// cover whether it is on screen, so only visible covers hold images and
// image requests; when a drag or a deceleration ends it snaps the band above
// the covers (the page's search bar) fully shown or hidden.

#include <memory>

#include "ui/UIScrollView.h"

class BookshelfView;

class BookCoverContainerView : public UIScrollView, public UIScrollViewDelegate {
 public:
  using Ptr = std::shared_ptr<BookCoverContainerView>;
  static Ptr create(CGRect frame, const std::shared_ptr<BookshelfView>& bookshelfView);
  explicit BookCoverContainerView(CGRect frame = CGRectZero);

  std::shared_ptr<BookshelfView> bookshelfView() const { return bookshelfView_.lock(); }
  void setBookshelfView(std::weak_ptr<BookshelfView> view) { bookshelfView_ = std::move(view); }

  void layoutSubviews() override;
  void checkControlsShouldDisplayCover();
  void adjustContentOffsetWhileScrollDidStopped();

  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

 private:
  std::weak_ptr<BookshelfView> bookshelfView_;
};
