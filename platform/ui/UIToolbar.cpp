/*
 * Lays out bar items from left to right over a background image view. setItems stores the items
 * and lays out at once, while setBackgroundImage waits for the next layout pass. layoutSubviews
 * measures the items, shares the spare width among flexible spaces, then matches the subviews to
 * the items.
 */
#include "ui/UIToolbar.h"

#include <algorithm>

namespace {
constexpr CGFloat kToolbarEdge = 6;
constexpr CGFloat kToolbarGap = 10;
}  // namespace

UIToolbar::UIToolbar(CGRect frame) : UIView(frame) { setBackgroundColor(UIColor::colorWithRGBA(0.43, 0.52, 0.64, 1)); }

void UIToolbar::setItems(std::vector<UIBarButtonItem::Ptr> items, bool) {
  // Null items are dropped here because layout dereferences each one unchecked.
  std::erase(items, nullptr);
  items_ = std::move(items);
  setNeedsLayout();
  layoutIfNeeded();
}

void UIToolbar::setBackgroundImage(UIImage::Ptr image, UIBarMetrics) {
  backgroundImage_ = std::move(image);
  setNeedsLayout();
}

void UIToolbar::layoutSubviews() {
  const CGRect b = bounds();
  if (!backgroundView_) {
    backgroundView_ = UIImageView::create(CGRectZero);
    insertSubviewAtIndex(backgroundView_, 0);
  }
  backgroundView_->setFrame(b);
  backgroundView_->setImage(backgroundImage_);

  CGFloat fixed = 0;
  int flexible = 0;
  for (const auto& item : items_) {
    if (item->isFlexibleSpace()) ++flexible;
    else fixed += item->preferredSize().width;
  }
  const CGFloat gaps = items_.empty() ? 0 : kToolbarGap * (items_.size() - 1);
  const CGFloat spare = std::max<CGFloat>(0, b.size.width - 2 * kToolbarEdge - fixed - gaps);
  // In a bar 320 wide with two 50-point buttons around one flexible space, it gets 320 - 12 - 100
  // - 20 = 188, so the second button ends at 314.
  const CGFloat flexWidth = flexible ? spare / flexible : 0;

  std::vector<UIView::Ptr> wanted;
  CGFloat x = kToolbarEdge;
  for (const auto& item : items_) {
    if (item->isFlexibleSpace()) {
      x += flexWidth + kToolbarGap;
      continue;
    }
    const CGSize size = item->preferredSize();
    if (auto view = item->view()) {
      view->setFrame(CGRectMake(x, (b.size.height - size.height) / 2, size.width, size.height));
      wanted.push_back(view);
    }
    x += size.width + kToolbarGap;
  }
  for (auto& old : shownViews_) {
    // A view that has since moved to another parent is left there.
    if (std::find(wanted.begin(), wanted.end(), old) == wanted.end() && old->superview().get() == this)
      old->removeFromSuperview();
  }
  for (auto& v : wanted)
    if (v->superview().get() != this) addSubview(v);
  shownViews_ = std::move(wanted);
}
