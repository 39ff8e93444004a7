#pragma once
// UINavigationItem: what a navigation bar shows for one screen: its title or
// title view, its left and right bar items and the back item that screens
// above it show. A bar that shows the item lays itself out again when the
// item changes.

#include <memory>
#include <string>
#include <vector>

#include "ui/UIBarButtonItem.h"
#include "ui/UIView.h"

class UINavigationItem : public std::enable_shared_from_this<UINavigationItem> {
 public:
  using Ptr = std::shared_ptr<UINavigationItem>;

  static Ptr create(std::string title = "") { return std::make_shared<UINavigationItem>(std::move(title)); }
  explicit UINavigationItem(std::string title = "") : title_(std::move(title)) {}

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  const std::string& prompt() const { return prompt_; }
  void setPrompt(const std::string& prompt) { prompt_ = prompt; changed(); }
  const UIView::Ptr& titleView() const { return titleView_; }
  void setTitleView(UIView::Ptr view);

  // The item screens above this one show as their back button; nullptr
  // means a back button titled with this item's title.
  const UIBarButtonItem::Ptr& backBarButtonItem() const { return backItem_; }
  void setBackBarButtonItem(UIBarButtonItem::Ptr item) { backItem_ = std::move(item); changed(); }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides, bool animated = false);
  bool leftItemsSupplementBackButton() const { return supplementBack_; }
  void setLeftItemsSupplementBackButton(bool on) { supplementBack_ = on; changed(); }

  UIBarButtonItem::Ptr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(UIBarButtonItem::Ptr item, bool animated = false);
  const std::vector<UIBarButtonItem::Ptr>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<UIBarButtonItem::Ptr> items, bool animated = false);
  UIBarButtonItem::Ptr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(UIBarButtonItem::Ptr item, bool animated = false);
  // The first item stands at the right edge.
  const std::vector<UIBarButtonItem::Ptr>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<UIBarButtonItem::Ptr> items, bool animated = false);

  // The bar showing this item (set by the bar).
  void setOwningBar(std::weak_ptr<UIView> bar) { bar_ = std::move(bar); }

 private:
  void changed();

  std::string title_;
  std::string prompt_;
  UIView::Ptr titleView_;
  UIBarButtonItem::Ptr backItem_;
  bool hidesBackButton_ = false;
  bool supplementBack_ = false;
  std::vector<UIBarButtonItem::Ptr> left_, right_;
  std::weak_ptr<UIView> bar_;
};
