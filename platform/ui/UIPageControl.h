#pragma once
// UIPageControl: a row of page dots. Each dot is an image-view subview, so a
// screen may give the dots images of its own. A tap on the left or right half
// moves one page and sends value changed.

#include <memory>
#include <vector>

#include "graphics/UIColor.h"
#include "ui/UIControl.h"
#include "ui/UIImageView.h"

class UIPageControl : public UIControl {
 public:
  using Ptr = std::shared_ptr<UIPageControl>;
  static Ptr create(CGRect frame = CGRectZero) { return makeView<UIPageControl>(frame); }
  explicit UIPageControl(CGRect frame = CGRectZero);

  long numberOfPages() const { return pages_; }
  void setNumberOfPages(long pages);
  long currentPage() const { return current_; }
  // Clamped into [0, pages - 1].
  void setCurrentPage(long page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool on);
  bool defersCurrentPageDisplay() const { return defers_; }
  void setDefersCurrentPageDisplay(bool on) { defers_ = on; }
  void updateCurrentPageDisplay();
  // The page whose dot shows as current (differs while display is deferred).
  long displayedPage() const { return displayed_; }
  const UIColor::Ptr& pageIndicatorTintColor() const { return tint_; }
  void setPageIndicatorTintColor(UIColor::Ptr c) { tint_ = std::move(c); updateDots(); }
  const UIColor::Ptr& currentPageIndicatorTintColor() const { return currentTint_; }
  void setCurrentPageIndicatorTintColor(UIColor::Ptr c) { currentTint_ = std::move(c); updateDots(); }

  CGSize sizeForNumberOfPages(long pages) const;
  CGSize sizeThatFits(CGSize) const override { return sizeForNumberOfPages(pages_); }
  // The dot views, left to right.
  const std::vector<UIImageView::Ptr>& dots();

  void endTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event) override;
  void layoutSubviews() override;

 private:
  void rebuildDots();
  void updateDots();
  void updateVisibility();

  long pages_ = 0, current_ = 0, displayed_ = 0;
  bool hidesForSinglePage_ = false;
  bool defers_ = false;
  UIColor::Ptr tint_, currentTint_;
  std::vector<UIImageView::Ptr> dots_;
};
