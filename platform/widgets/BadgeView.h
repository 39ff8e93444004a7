#pragma once
// A drawn badge: a pill of a fill colour with an optional light frame and
// centred text (a count). It sizes itself to its text. Shining lays a soft
// white gloss over the upper half of the pill, under the text.

#include <memory>
#include <string>

#include "graphics/CGContext.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "ui/UIView.h"

class BadgeView : public UIView {
 public:
  using Ptr = std::shared_ptr<BadgeView>;
  static constexpr double kMinimumSize = 18;
  static constexpr double kShineAlpha = 0.35;

  static Ptr badgeWithString(const std::string& text);
  explicit BadgeView(std::string text);

  const std::string& badgeText() const { return text_; }
  // Sets the text and resizes the badge around it (keeping its centre).
  void autoBadgeSizeWithString(const std::string& text);
  UIColor::Ptr badgeTextColor() const { return textColor_; }
  void setBadgeTextColor(UIColor::Ptr color) { textColor_ = std::move(color); setNeedsDisplay(); }
  UIColor::Ptr badgeInsetColor() const { return insetColor_; }
  void setBadgeInsetColor(UIColor::Ptr color) { insetColor_ = std::move(color); setNeedsDisplay(); }
  UIColor::Ptr badgeFrameColor() const { return frameColor_; }
  void setBadgeFrameColor(UIColor::Ptr color) { frameColor_ = std::move(color); setNeedsDisplay(); }
  bool badgeFrame() const { return hasFrame_; }
  void setBadgeFrame(bool on) { hasFrame_ = on; setNeedsDisplay(); }
  bool badgeShining() const { return shining_; }
  void setBadgeShining(bool on) { shining_ = on; setNeedsDisplay(); }
  double badgeScaleFactor() const { return scale_; }
  void setBadgeScaleFactor(double factor);

  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;

 private:
  UIFont::Ptr font() const;
  void drawShine(const CGContextRef& c, CGRect pill, double radius);

  std::string text_;
  UIColor::Ptr textColor_;
  UIColor::Ptr insetColor_;
  UIColor::Ptr frameColor_;
  bool hasFrame_ = true;
  bool shining_ = false;
  double scale_ = 1.0;
};
