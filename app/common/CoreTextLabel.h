#pragma once
// A label drawn with Core Text, so that callers can set paragraph settings a
// plain label lacks (line spacing, line heights, indents) and colour or
// restyle ranges of the text before it is drawn (the attributed-string hook
// runs once the string is built, before it is measured or drawn).
//
// Each measurement and drawing builds the attributed string anew (colour,
// font, paragraph style, then the hook); only the text itself, checked as
// UTF-8 when it is set, is kept and shared with those strings, so that
// neither costs anything in the text's length beyond what shows.
// Font fitting (adjustsFontSizeToFitWidth) moves the font size in 0.5-point
// steps between a floor (minimumFontSize, never under 1 point) and a ceiling
// (the bounds' height), so an empty text or empty bounds end it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CTParagraphStyle.h"
#include "graphics/CoreText.h"
#include "graphics/NSAttributedString.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "ui/UIView.h"

class CoreTextLabel : public UIView {
 public:
  using Ptr = std::shared_ptr<CoreTextLabel>;
  using DrawBlock = std::function<void(const CGContextRef& context, const CTFrameRef& frame)>;
  using MasCreatedBlock = std::function<void(NSMutableAttributedString& string)>;

  static Ptr create(CGRect frame = CGRectZero) { return makeView<CoreTextLabel>(frame); }
  explicit CoreTextLabel(CGRect frame = CGRectZero);

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const UIColor::Ptr& textColor() const { return textColor_; }
  void setTextColor(UIColor::Ptr color) { textColor_ = std::move(color); setNeedsDisplay(); }
  const UIFont::Ptr& font() const { return font_; }
  void setFont(UIFont::Ptr font) { font_ = std::move(font); setNeedsDisplay(); }
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
  void setAdjustsFontSizeToFitWidth(bool on) { adjustsFontSizeToFitWidth_ = on; setNeedsDisplay(); }
  double minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(double size) { minimumFontSize_ = size; setNeedsDisplay(); }
  uint8_t textAlignment() const { return textAlignment_; }
  void setTextAlignment(uint8_t alignment) { textAlignment_ = alignment; setNeedsDisplay(); }
  uint8_t lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(uint8_t mode) { lineBreakMode_ = mode; setNeedsDisplay(); }
  double firstLineHeadIndent() const { return firstLineHeadIndent_; }
  void setFirstLineHeadIndent(double v) { firstLineHeadIndent_ = v; setNeedsDisplay(); }
  double headIndent() const { return headIndent_; }
  void setHeadIndent(double v) { headIndent_ = v; setNeedsDisplay(); }
  double tailIndent() const { return tailIndent_; }
  void setTailIndent(double v) { tailIndent_ = v; setNeedsDisplay(); }
  double defaultTabInterval() const { return defaultTabInterval_; }
  void setDefaultTabInterval(double v) { defaultTabInterval_ = v; setNeedsDisplay(); }
  double lineHeightMultiple() const { return lineHeightMultiple_; }
  void setLineHeightMultiple(double v) { lineHeightMultiple_ = v; setNeedsDisplay(); }
  double maximumLineHeight() const { return maximumLineHeight_; }
  void setMaximumLineHeight(double v) { maximumLineHeight_ = v; setNeedsDisplay(); }
  double minimumLineHeight() const { return minimumLineHeight_; }
  void setMinimumLineHeight(double v) { minimumLineHeight_ = v; setNeedsDisplay(); }
  double lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(double v) { lineSpacing_ = v; setNeedsDisplay(); }
  int8_t baseWritingDirection() const { return baseWritingDirection_; }
  void setBaseWritingDirection(int8_t v) { baseWritingDirection_ = v; setNeedsDisplay(); }

  void setBeforeDrawBlock(DrawBlock block) { beforeDrawBlock_ = std::move(block); }
  void setAfterDrawBlock(DrawBlock block) { afterDrawBlock_ = std::move(block); }
  void setMasCreatedBlock(MasCreatedBlock block) { masCreatedBlock_ = std::move(block); }

  // The eleven paragraph settings, in order: alignment, line break mode,
  // first-line head indent, head indent, tail indent, default tab interval,
  // line height multiple, maximum and minimum line height, line spacing and
  // base writing direction.
  std::vector<CTParagraphStyleSetting> generateParagraphSettings() const;
  // The text with colour, font and paragraph style over its whole length,
  // after the attributed-string hook.
  NSMutableAttributedString buildAttributedString() const;

  // The size the text needs within `size`.
  CGSize sizeThatFits(CGSize size) const override;
  // Sets the view's size to what the text needs without limits.
  void sizeToFit() override;
  void drawRect(CGRect rect) override;
  void setBounds(CGRect bounds) override;
  void setFrame(CGRect frame) override;

  // The size fitting settles on for the current text, font and bounds (the
  // font is not changed).
  double fittedFontSize() const;

 private:
  // Characters of `string` at font size `size` that fit the bounds.
  std::size_t fittingLength(NSMutableAttributedString& string, double size) const;

  std::string text_;
  NSAttributedString plainText_;  // text_ as valid UTF-8, without attributes
  UIColor::Ptr textColor_;
  UIFont::Ptr font_;
  bool adjustsFontSizeToFitWidth_ = false;
  double minimumFontSize_ = 0;
  uint8_t textAlignment_ = kCTTextAlignmentLeft;
  uint8_t lineBreakMode_ = kCTLineBreakByWordWrapping;
  double firstLineHeadIndent_ = 0;
  double headIndent_ = 0;
  double tailIndent_ = 0;
  double defaultTabInterval_ = 0;
  double lineHeightMultiple_ = 0;
  double maximumLineHeight_ = 0;
  double minimumLineHeight_ = 0;
  double lineSpacing_ = 0;
  int8_t baseWritingDirection_ = kCTWritingDirectionLeftToRight;
  DrawBlock beforeDrawBlock_;
  DrawBlock afterDrawBlock_;
  MasCreatedBlock masCreatedBlock_;
};
