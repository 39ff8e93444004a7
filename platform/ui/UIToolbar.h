/*
 * Declares a bar that keeps its items apart from the views it shows for them, so that a layout
 * pass can tell which views to remove.
 */
#pragma once
// UIToolbar: a bar of bar button items laid out left to right; flexible
// spaces share the room left over.

#include <memory>
#include <vector>

#include "ui/UIBarButtonItem.h"
#include "ui/UIImageView.h"
#include "ui/UINavigationBar.h"
#include "ui/UIView.h"

class UIToolbar : public UIView {
 public:
  using Ptr = std::shared_ptr<UIToolbar>;

  static Ptr create(CGRect frame = CGRectMake(0, 0, 320, 44)) { return makeView<UIToolbar>(frame); }
  explicit UIToolbar(CGRect frame = CGRectMake(0, 0, 320, 44));

  const std::vector<UIBarButtonItem::Ptr>& items() const { return items_; }
  void setItems(std::vector<UIBarButtonItem::Ptr> items, bool animated = false);
  UIBarStyle barStyle() const { return barStyle_; }
  void setBarStyle(UIBarStyle style) { barStyle_ = style; }
  const UIColor::Ptr& tintColor() const { return tintColor_; }
  void setTintColor(UIColor::Ptr color) { tintColor_ = std::move(color); }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool on) { translucent_ = on; }
  void setBackgroundImage(UIImage::Ptr image, UIBarMetrics metrics);
  // One image is kept for all metrics, so the argument makes no difference.
  UIImage::Ptr backgroundImageForBarMetrics(UIBarMetrics metrics) const { (void)metrics; return backgroundImage_; }

  void layoutSubviews() override;
  CGSize sizeThatFits(CGSize size) const override { return {size.width, 44}; }

 private:
  std::vector<UIBarButtonItem::Ptr> items_;
  // Item views placed by the last layout. The next one compares them with the views it wants and
  // removes those left over.
  std::vector<UIView::Ptr> shownViews_;
  UIBarStyle barStyle_ = UIBarStyleDefault;
  UIColor::Ptr tintColor_;
  bool translucent_ = false;
  UIImage::Ptr backgroundImage_;
  // Created by the first layout pass and inserted at index 0, behind the item views.
  UIImageView::Ptr backgroundView_;
};
