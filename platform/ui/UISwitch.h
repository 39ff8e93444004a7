#pragma once
// UISwitch: an on/off control. A tap flips it and sends value changed;
// setOn from code sends nothing.

#include <memory>

#include "graphics/UIColor.h"
#include "ui/UIControl.h"

class UISwitch : public UIControl {
 public:
  using Ptr = std::shared_ptr<UISwitch>;
  static Ptr create(CGRect frame = CGRectMake(0, 0, 79, 27)) { return makeView<UISwitch>(frame); }
  explicit UISwitch(CGRect frame = CGRectMake(0, 0, 79, 27));

  bool isOn() const { return on_; }
  void setOn(bool on) { setOn(on, false); }
  void setOn(bool on, bool animated);
  const UIColor::Ptr& onTintColor() const { return onTintColor_; }
  void setOnTintColor(UIColor::Ptr color) { onTintColor_ = std::move(color); setNeedsDisplay(); }

  CGSize sizeThatFits(CGSize) const override { return {79, 27}; }
  void endTrackingAt(CGPoint point, const std::shared_ptr<UIEvent>& event) override;
  void drawRect(CGRect rect) override;
  // The track's colour while off (on, it is the on tint colour).
  static UIColor::Ptr offTrackColor();

 private:
  bool on_ = false;
  UIColor::Ptr onTintColor_;
};
