#pragma once
// UINavigationBar: the bar at the top of a navigation screen. It keeps a stack
// of navigation items and shows the top one: its title (or title view), its
// left and right items and, when there is an item below and nothing hides it,
// a back button titled after that item. Tapping the back button asks the
// delegate (the navigation controller) whether to pop.

#include <functional>
#include <memory>
#include <vector>

#include "graphics/UIColor.h"
#include "graphics/UIImage.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationItem.h"
#include "ui/UIView.h"

class UINavigationBar;

enum UIBarStyle : int {
  UIBarStyleDefault = 0,
  UIBarStyleBlack = 1,
  UIBarStyleBlackOpaque = 1,
  UIBarStyleBlackTranslucent = 2,
};

enum UIBarMetrics : int {
  UIBarMetricsDefault = 0,
  UIBarMetricsLandscapePhone = 1,
};

class UINavigationBarDelegate {
 public:
  virtual ~UINavigationBarDelegate() = default;
  virtual bool navigationBarShouldPushItem(UINavigationBar& bar, const UINavigationItem::Ptr& item) {
    (void)bar;
    (void)item;
    return true;
  }
  virtual void navigationBarDidPushItem(UINavigationBar& bar, const UINavigationItem::Ptr& item) {
    (void)bar;
    (void)item;
  }
  virtual bool navigationBarShouldPopItem(UINavigationBar& bar, const UINavigationItem::Ptr& item) {
    (void)bar;
    (void)item;
    return true;
  }
  virtual void navigationBarDidPopItem(UINavigationBar& bar, const UINavigationItem::Ptr& item) {
    (void)bar;
    (void)item;
  }
};

class UINavigationBar : public UIView {
 public:
  using Ptr = std::shared_ptr<UINavigationBar>;

  // A process-wide hook on every bar, the form the program's bar category
  // takes: `didMoveToSuperview` runs each time a bar moves to a superview;
  // `drawRect` runs each time a bar draws, and when it answers true the
  // bar's own tint fill is left out. Either may be empty.
  struct ProcessHook {
    std::function<void(UINavigationBar& bar)> didMoveToSuperview;
    std::function<bool(UINavigationBar& bar, CGRect rect)> drawRect;
  };
  static void setProcessHook(ProcessHook hook);

  static constexpr CGFloat kDefaultHeight = 44;
  static Ptr create(CGRect frame = CGRectMake(0, 0, 320, kDefaultHeight)) { return makeView<UINavigationBar>(frame); }
  explicit UINavigationBar(CGRect frame = CGRectMake(0, 0, 320, kDefaultHeight));

  std::shared_ptr<UINavigationBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UINavigationBarDelegate> delegate) { delegate_ = std::move(delegate); }

  // ---- Items ----
  const std::vector<UINavigationItem::Ptr>& items() const { return items_; }
  void setItems(std::vector<UINavigationItem::Ptr> items, bool animated = false);
  UINavigationItem::Ptr topItem() const { return items_.empty() ? nullptr : items_.back(); }
  UINavigationItem::Ptr backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }
  // Pushes unless the delegate refuses.
  void pushNavigationItem(const UINavigationItem::Ptr& item, bool animated);
  // Pops the top item (the root item stays); the popped item or nullptr.
  UINavigationItem::Ptr popNavigationItemAnimated(bool animated);

  // ---- Appearance ----
  UIBarStyle barStyle() const { return barStyle_; }
  void setBarStyle(UIBarStyle style) { barStyle_ = style; setNeedsDisplay(); }
  const UIColor::Ptr& tintColor() const { return tintColor_; }
  void setTintColor(UIColor::Ptr color) { tintColor_ = std::move(color); setNeedsDisplay(); }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool on) { translucent_ = on; }
  void setBackgroundImage(UIImage::Ptr image, UIBarMetrics metrics);
  UIImage::Ptr backgroundImageForBarMetrics(UIBarMetrics metrics) const;
  const UIImage::Ptr& shadowImage() const { return shadowImage_; }
  void setShadowImage(UIImage::Ptr image) { shadowImage_ = std::move(image); }

  // ---- What is shown (for drivers and tests) ----
  // The back button, or nullptr when none shows.
  UIButton::Ptr backButton();
  // The label showing the top item's title (hidden when a title view shows).
  const UILabel::Ptr& titleLabel();
  // Taps the back button when it shows: the delegate decides, then pop.
  bool simulateBackButtonTap();

  void layoutSubviews() override;
  CGSize sizeThatFits(CGSize size) const override { return {size.width, kDefaultHeight}; }
  void drawRect(CGRect rect) override;
  void didMoveToSuperview() override;

 private:
  void setUpViews();
  void itemsChanged();
  std::vector<UIView::Ptr> layoutItems(const std::vector<UIBarButtonItem::Ptr>& items, bool fromLeft, CGFloat& edge);

  std::weak_ptr<UINavigationBarDelegate> delegate_;
  std::vector<UINavigationItem::Ptr> items_;
  UIBarStyle barStyle_ = UIBarStyleDefault;
  UIColor::Ptr tintColor_;
  bool translucent_ = false;
  UIImage::Ptr backgroundImage_, landscapeBackgroundImage_, shadowImage_;
  UIImageView::Ptr backgroundView_;
  UILabel::Ptr titleLabel_;
  UIButton::Ptr backButton_;
  UIColor::Ptr backShapeTint_;  // the tint the back button's shape was drawn in
  bool backButtonShown_ = false;
  std::vector<UIView::Ptr> shownViews_;
};
