#pragma once
// UITabBar: a bar of items at the bottom of a tab screen, one button per
// item in equal widths, the selected one drawn with its selected image.
// Tapping an item selects it and tells the delegate (the tab bar
// controller).

#include <memory>
#include <vector>

#include "ui/UIButton.h"
#include "ui/UITabBarItem.h"
#include "ui/UIView.h"

class UITabBar;

class UITabBarDelegate {
 public:
  virtual ~UITabBarDelegate() = default;
  virtual void tabBarDidSelectItem(UITabBar& bar, const UITabBarItem::Ptr& item) {
    (void)bar;
    (void)item;
  }
};

class UITabBar : public UIView {
 public:
  using Ptr = std::shared_ptr<UITabBar>;

  static constexpr CGFloat kDefaultHeight = 49;
  static Ptr create(CGRect frame = CGRectMake(0, 0, 320, kDefaultHeight)) { return makeView<UITabBar>(frame); }
  explicit UITabBar(CGRect frame = CGRectMake(0, 0, 320, kDefaultHeight));

  std::shared_ptr<UITabBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UITabBarDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::vector<UITabBarItem::Ptr>& items() const { return items_; }
  void setItems(std::vector<UITabBarItem::Ptr> items, bool animated = false);
  const UITabBarItem::Ptr& selectedItem() const { return selectedItem_; }
  // Selects without telling the delegate (an item not on the bar selects none).
  void setSelectedItem(const UITabBarItem::Ptr& item);
  // The button standing for item `index` (for drivers and tests), or nullptr.
  UIButton::Ptr buttonAtIndex(std::size_t index);

  void layoutSubviews() override;
  CGSize sizeThatFits(CGSize size) const override { return {size.width, kDefaultHeight}; }
  void drawRect(CGRect rect) override;

 private:
  void itemTapped(std::size_t index);

  std::weak_ptr<UITabBarDelegate> delegate_;
  std::vector<UITabBarItem::Ptr> items_;
  UITabBarItem::Ptr selectedItem_;
  std::vector<UIButton::Ptr> buttons_;
};
