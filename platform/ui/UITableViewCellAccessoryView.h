#pragma once
// The drawn accessory a cell shows for its accessory type when it has no
// accessory view of its own: a checkmark, a disclosure chevron, or the
// detail-disclosure button (a blue disc with a white chevron). Its tag is the
// accessory type. While its cell is highlighted or selected it draws white.

#include <memory>

#include "graphics/CGContext.h"
#include "ui/UITableViewCell.h"

class UITableViewCellAccessoryView : public UIView {
 public:
  using Ptr = std::shared_ptr<UITableViewCellAccessoryView>;
  static Ptr create() { return makeView<UITableViewCellAccessoryView>(); }
  UITableViewCellAccessoryView();

  // The size the accessory type takes (zero for none).
  static CGSize sizeForType(UITableViewCellAccessoryType type);
  // Strokes the checkmark's tick in `bounds` with `color`: a short stroke
  // down to the heel, a long one up to the right.
  static void strokeCheckmark(CGContextRef context, CGRect bounds, const UIColor::Ptr& color);

  UITableViewCellAccessoryType type() const { return type_; }
  void setType(UITableViewCellAccessoryType type);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on);

  void drawRect(CGRect rect) override;

 private:
  UITableViewCellAccessoryType type_ = UITableViewCellAccessoryNone;
  bool highlighted_ = false;
};
