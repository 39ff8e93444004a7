#pragma once
// UILabel: read-only text in one font and colour, wrapped or truncated in its
// bounds. Sizes come from the Pango text measurement (NSStringDrawing).

#include <memory>
#include <string>

#include "graphics/TextTypes.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "ui/UIView.h"

class UILabel : public UIView {
 public:
  using Ptr = std::shared_ptr<UILabel>;

  static Ptr create(CGRect frame = CGRectZero) { return makeView<UILabel>(frame); }
  explicit UILabel(CGRect frame = CGRectZero);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  // Defaults: system font 17, black, left, one line, tail truncation.
  const UIFont::Ptr& font() const { return font_; }
  void setFont(UIFont::Ptr font);
  const UIColor::Ptr& textColor() const { return textColor_; }
  void setTextColor(UIColor::Ptr color);
  const UIColor::Ptr& highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(UIColor::Ptr color) { highlightedTextColor_ = std::move(color); setNeedsDisplay(); }
  NSTextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(NSTextAlignment alignment) { alignment_ = alignment; setNeedsDisplay(); }
  // 0 means as many lines as the height allows.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines) { numberOfLines_ = lines < 0 ? 0 : lines; setNeedsDisplay(); }
  NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(NSLineBreakMode mode) { lineBreakMode_ = mode; setNeedsDisplay(); }
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool on) { adjustsFontSize_ = on; setNeedsDisplay(); }
  double minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(double size) { minimumFontSize_ = size; setNeedsDisplay(); }
  const UIColor::Ptr& shadowColor() const { return shadowColor_; }
  void setShadowColor(UIColor::Ptr color) { shadowColor_ = std::move(color); setNeedsDisplay(); }
  CGSize shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(CGSize offset) { shadowOffset_ = offset; setNeedsDisplay(); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on) { highlighted_ = on; setNeedsDisplay(); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; setNeedsDisplay(); }

  // The size the text needs within `size` (width limits wrapping, height
  // limits the lines), honouring numberOfLines.
  CGSize sizeThatFits(CGSize size) const override;
  // Where the text is drawn within `bounds` for `numberOfLines` (0: any).
  virtual CGRect textRectForBounds(CGRect bounds, int numberOfLines) const;
  // With adjustsFontSizeToFitWidth on one line: the point size the text is
  // drawn at in the current width (never below minimumFontSize).
  double effectiveFontSize() const;

  void drawRect(CGRect rect) override;
  // Draws the text in `rect` (subclasses may inset it).
  virtual void drawTextInRect(CGRect rect);

 private:
  UIFont::Ptr drawingFont() const;

  std::string text_;
  UIFont::Ptr font_;
  UIColor::Ptr textColor_;
  UIColor::Ptr highlightedTextColor_;
  UIColor::Ptr shadowColor_;
  CGSize shadowOffset_{0, -1};
  NSTextAlignment alignment_ = NSTextAlignmentLeft;
  NSLineBreakMode lineBreakMode_ = NSLineBreakByTruncatingTail;
  int numberOfLines_ = 1;
  bool adjustsFontSize_ = false;
  double minimumFontSize_ = 0;
  bool highlighted_ = false;
  bool enabled_ = true;
};
