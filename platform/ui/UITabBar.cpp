/*
 * Keeps a row of buttons in step with a list of items, one button per item at the same index.
 * setItems builds the buttons, layoutSubviews copies each item's image, title and state onto its
 * button, and drawRect paints the mark behind the selected one. A tap goes through itemTapped,
 * which selects first and tells the delegate after, while setSelectedItem from code stays silent.
 */
#include "ui/UITabBar.h"

#include <algorithm>

#include "graphics/CGContext.h"

UITabBar::UITabBar(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::colorWithRGBA(0.12, 0.12, 0.12, 1));
}

void UITabBar::setItems(std::vector<UITabBarItem::Ptr> items, bool) {
  std::erase(items, nullptr);
  items_ = std::move(items);
  // An item that stays on the bar keeps its selection across the change.
  if (selectedItem_ && std::find(items_.begin(), items_.end(), selectedItem_) == items_.end()) selectedItem_ = nullptr;
  std::weak_ptr<UIView> weakSelf = sharedView();
  for (auto& item : items_) item->setOwningBar(weakSelf);
  for (auto& button : buttons_) button->removeFromSuperview();
  buttons_.clear();
  // Buttons hold the bar weakly: the bar owns them, and a strong pointer would form a cycle that
  // keeps both alive.
  std::weak_ptr<UITabBar> weakBar = std::static_pointer_cast<UITabBar>(sharedView());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(10));
    button->addTarget(this, std::function<void()>([weakBar, i] {
                        if (auto bar = weakBar.lock()) bar->itemTapped(i);
                      }),
                      UIControlEventTouchUpInside);
    buttons_.push_back(button);
    addSubview(button);
  }
  setNeedsLayout();
}

void UITabBar::setSelectedItem(const UITabBarItem::Ptr& item) {
  selectedItem_ = std::find(items_.begin(), items_.end(), item) == items_.end() ? nullptr : item;
  setNeedsLayout();
  setNeedsDisplay();
}

UIButton::Ptr UITabBar::buttonAtIndex(std::size_t index) {
  layoutIfNeeded();
  return index < buttons_.size() ? buttons_[index] : nullptr;
}

void UITabBar::itemTapped(std::size_t index) {
  if (index >= items_.size() || !items_[index]->isEnabled()) return;
  // The delegate may drop the last outside owner of the bar.
  auto keepAlive = shared_from_this();
  auto item = items_[index];
  // The highlight moves before the delegate is told, so a delegate that refuses has to set the old
  // item back.
  setSelectedItem(item);
  if (auto d = delegate()) d->tabBarDidSelectItem(*this, item);
}

void UITabBar::layoutSubviews() {
  const CGRect b = bounds();
  if (buttons_.empty()) return;
  const CGFloat w = b.size.width / static_cast<CGFloat>(buttons_.size());
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const auto& item = items_[i];
    const bool selected = item == selectedItem_;
    auto& button = buttons_[i];
    button->setFrame(CGRectMake(w * static_cast<CGFloat>(i), 0, w, b.size.height));
    button->setImage(selected ? item->selectedImage() : item->image(), UIControlStateNormal);
    button->setTitle(item->image() ? std::optional<std::string>() : std::optional<std::string>(item->title()),
                     UIControlStateNormal);
    button->setTitleColor(selected ? UIColor::whiteColor() : UIColor::colorWithWhite(0.6, 1), UIControlStateNormal);
    button->setEnabled(item->isEnabled());
    button->setSelected(selected);
  }
}

void UITabBar::drawRect(CGRect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!context || !selectedItem_) return;
  // A lighter well behind the selected item.
  const auto it = std::find(items_.begin(), items_.end(), selectedItem_);
  if (it == items_.end() || items_.empty()) return;
  const CGRect b = bounds();
  const CGFloat w = b.size.width / static_cast<CGFloat>(items_.size());
  // On a 320 wide bar with four items w is 80, so item 2 starts at 160 and its well covers 162 to
  // 238.
  const CGFloat x = w * static_cast<CGFloat>(it - items_.begin());
  CGContextSetFillColorWithColor(context, UIColor::colorWithWhite(1, 0.12));
  CGContextFillRect(context, CGRectMake(x + 2, 2, w - 4, b.size.height - 4));
}
