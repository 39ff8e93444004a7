/*
 * Stores what one screen puts on the bar; the setters replace a value and then have the owning bar
 * lay out at once.
 */
#include "ui/UINavigationItem.h"

void UINavigationItem::changed() {
  // Without a living bar the change is only stored.
  if (auto bar = bar_.lock()) {
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
  }
}

void UINavigationItem::setTitle(const std::string& title) {
  title_ = title;
  changed();
}

void UINavigationItem::setTitleView(UIView::Ptr view) {
  // The old view is detached while the item still points to it; setting the same view again leaves
  // it in place.
  if (titleView_ && titleView_ != view) titleView_->removeFromSuperview();
  titleView_ = std::move(view);
  changed();
}

void UINavigationItem::setHidesBackButton(bool hides, bool) {
  hidesBackButton_ = hides;
  changed();
}

void UINavigationItem::setLeftBarButtonItem(UIBarButtonItem::Ptr item, bool animated) {
  std::vector<UIBarButtonItem::Ptr> items;
  // A null item leaves the list empty, which clears that side.
  if (item) items.push_back(std::move(item));
  setLeftBarButtonItems(std::move(items), animated);
}

void UINavigationItem::setLeftBarButtonItems(std::vector<UIBarButtonItem::Ptr> items, bool) {
  left_ = std::move(items);
  changed();
}

void UINavigationItem::setRightBarButtonItem(UIBarButtonItem::Ptr item, bool animated) {
  std::vector<UIBarButtonItem::Ptr> items;
  if (item) items.push_back(std::move(item));
  setRightBarButtonItems(std::move(items), animated);
}

void UINavigationItem::setRightBarButtonItems(std::vector<UIBarButtonItem::Ptr> items, bool) {
  right_ = std::move(items);
  changed();
}
