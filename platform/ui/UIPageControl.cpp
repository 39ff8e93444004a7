/*
 * Draws a row of page dots and turns taps into page changes. Two page numbers are kept: the
 * current one, and the displayed one that decides which dot takes the current tint. They differ
 * only after a tap while display is deferred, until updateCurrentPageDisplay or one of the setters
 * brings them together.
 */
#include "ui/UIPageControl.h"

#include <algorithm>

namespace {
constexpr CGFloat kDot = 6;
constexpr CGFloat kSpacing = 10;
}  // namespace

UIPageControl::UIPageControl(CGRect frame) : UIControl(frame) {
  setOpaque(false);
  tint_ = UIColor::colorWithWhite(1, 0.3);
  currentTint_ = UIColor::whiteColor();
}

void UIPageControl::setNumberOfPages(long pages) {
  pages_ = std::max(0L, pages);
  // The inner max keeps the upper bound at 0 when there are no pages, since std::clamp needs its
  // low bound not to exceed its high one.
  current_ = std::clamp(current_, 0L, std::max(0L, pages_ - 1));
  displayed_ = current_;
  rebuildDots();
  updateVisibility();
}

void UIPageControl::setCurrentPage(long page) {
  current_ = std::clamp(page, 0L, std::max(0L, pages_ - 1));
  displayed_ = current_;
  updateDots();
}

void UIPageControl::setHidesForSinglePage(bool on) {
  hidesForSinglePage_ = on;
  updateVisibility();
}

void UIPageControl::updateVisibility() {
  if (hidesForSinglePage_) setHidden(pages_ <= 1);
}

void UIPageControl::updateCurrentPageDisplay() {
  displayed_ = current_;
  updateDots();
}

// Three pages give 3 * 6 + 2 * 10 = 38 points of width. Without the early return, zero pages would
// give -10.
CGSize UIPageControl::sizeForNumberOfPages(long pages) const {
  if (pages <= 0) return CGSizeZero;
  return {pages * kDot + (pages - 1) * kSpacing, 36};
}

const std::vector<UIImageView::Ptr>& UIPageControl::dots() {
  if (static_cast<long>(dots_.size()) != pages_) rebuildDots();
  return dots_;
}

// Makes new image views, so images set on the old dots are lost and must be set again.
void UIPageControl::rebuildDots() {
  for (auto& dot : dots_) dot->removeFromSuperview();
  dots_.clear();
  for (long i = 0; i < pages_; ++i) {
    auto dot = UIImageView::create(CGRectMake(0, 0, kDot, kDot));
    dot->setContentMode(UIViewContentModeCenter);
    dots_.push_back(dot);
    addSubview(dot);
  }
  updateDots();
  setNeedsLayout();
}

void UIPageControl::updateDots() {
  for (long i = 0; i < static_cast<long>(dots_.size()); ++i) {
    dots_[i]->setBackgroundColor(i == displayed_ ? currentTint_ : tint_);
  }
}

void UIPageControl::layoutSubviews() {
  const CGRect b = bounds();
  const CGSize total = sizeForNumberOfPages(pages_);
  CGFloat x = (b.size.width - total.width) / 2;
  for (auto& dot : dots_) {
    const CGSize s = dot->image() ? dot->image()->size() : CGSize{kDot, kDot};
    // A custom image is centred on its dot's 6-point slot without moving the neighbours: one 10
    // points wide starts 2 points left of the slot.
    dot->setFrame(CGRectMake(x + (kDot - s.width) / 2, (b.size.height - s.height) / 2, s.width, s.height));
    x += kDot + kSpacing;
  }
}

void UIPageControl::endTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event) {
  if (!isPointInsideForTracking(point) || pages_ == 0) return;
  const long target = point.x < CGRectGetMidX(bounds()) ? current_ - 1 : current_ + 1;
  if (target < 0 || target >= pages_) return;
  current_ = target;
  if (!defers_) displayed_ = current_;
  updateDots();
  sendActionsForControlEvents(UIControlEventValueChanged, event);
}
