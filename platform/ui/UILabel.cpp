/*
 * Measures and paints a single text in a single font. Most setters store a value and mark the view
 * for redraw. The size the text is drawn at is not stored but worked out from the current bounds,
 * so measuring and drawing both ask drawingFont and agree. Drawing runs from drawRect through
 * drawTextInRect to textRectForBounds, and the last two are virtual, so a subclass can move the
 * text at either step.
 */
#include "ui/UILabel.h"

#include <cmath>

#include "graphics/CGContext.h"
#include "graphics/NSStringDrawing.h"

namespace {
// Large finite size handed to the text measurement where a width or height has no limit.
// keptLinesHeight also returns it when no line is dropped, so that a std::min with it changes
// nothing.
constexpr CGFloat kUnlimited = 1e7;
// The smallest size a shrinking label goes to when no minimum is set.
constexpr double kSmallestShrinkSize = 4;

// Several lines wrap at words; a truncating mode only shortens the last line,
// so measuring uses word wrapping.
NSLineBreakMode wrappingMode(NSLineBreakMode mode) {
  return mode == NSLineBreakByCharWrapping ? NSLineBreakByCharWrapping : NSLineBreakByWordWrapping;
}
// The height of the first `kept` lines: the whole block scaled to the lines
// kept; a text too long to lay out whole takes its first lines' height.
CGFloat keptLinesHeight(const NSStringDrawing::WrappedLines& lines, int kept) {
  if (lines.count <= kept) return kUnlimited;
  if (!lines.complete) return lines.first.height;
  return std::ceil(lines.all.height * kept / lines.count);
}
}  // namespace

UILabel::UILabel(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor()) {
  setUserInteractionEnabled(false);
  setBackgroundColor(UIColor::whiteColor());
}

void UILabel::setText(std::string text) {
  if (text_ == text) return;
  text_ = std::move(text);
  setNeedsDisplay();
}

void UILabel::setFont(UIFont::Ptr font) {
  font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
  setNeedsDisplay();
}

void UILabel::setTextColor(UIColor::Ptr color) {
  textColor_ = color ? std::move(color) : UIColor::blackColor();
  setNeedsDisplay();
}

// Steps down from the font's own size until the unwrapped text fits the bounds width. A 17 point
// font with no minimum tries 17, 16 and so on to 5, then returns 4 without measuring it, so at the
// floor the text may still be too wide.
double UILabel::effectiveFontSize() const {
  const double size = font_ ? font_->pointSize() : 17;
  if (!adjustsFontSize_ || numberOfLines_ != 1 || text_.empty() || !font_) return size;
  const CGFloat width = bounds().size.width;
  const double floorSize = std::max(minimumFontSize_, kSmallestShrinkSize);
  double candidate = size;
  while (candidate > floorSize) {
    if (NSStringDrawing::sizeWithFont(text_, font_->fontWithSize(candidate)).width <= width) return candidate;
    // The clamp lands the last step on the floor: from 10.5 with a floor of 10 the next candidate
    // is 10, not 9.5.
    candidate = std::max(floorSize, candidate - 1);
  }
  return floorSize;
}

UIFont::Ptr UILabel::drawingFont() const {
  const double size = effectiveFontSize();
  if (!font_ || size == font_->pointSize()) return font_;
  return font_->fontWithSize(size);
}

CGSize UILabel::sizeThatFits(CGSize size) const {
  if (text_.empty() || !font_) return CGSizeZero;
  const UIFont::Ptr font = drawingFont();
  if (numberOfLines_ == 1) return NSStringDrawing::sizeWithFont(text_, font);
  const CGFloat width = size.width > 0 ? size.width : kUnlimited;
  const CGFloat height = size.height > 0 ? size.height : kUnlimited;
  const NSLineBreakMode wrap = wrappingMode(lineBreakMode_);
  // Only 0 gets here, because the setter turns negative counts into 0 and 1 has already returned.
  if (numberOfLines_ <= 1) return NSStringDrawing::sizeWithFont(text_, font, CGSize{width, height}, wrap);
  const auto lines = NSStringDrawing::measureLines(text_, font, width, numberOfLines_, wrap);
  // A text longer than the lines laid out reaches their width anyway.
  CGSize full = NSStringDrawing::sizeWithFont(text_, font, CGSize{width, lines.complete ? height : std::min(height, lines.reach)}, wrap);
  full.height = std::min(full.height, keptLinesHeight(lines, numberOfLines_));
  return full;
}

// The result spans the full width of rect, so that the alignment passed to the draw call works
// across it; only the height follows the text.
CGRect UILabel::textRectForBounds(CGRect rect, int lines) const {
  if (text_.empty() || !font_) return CGRectMake(rect.origin.x, rect.origin.y, 0, 0);
  const UIFont::Ptr font = drawingFont();
  CGSize size;
  if (lines == 1) {
    size = NSStringDrawing::sizeWithFontForWidth(text_, font, rect.size.width, lineBreakMode_);
  } else {
    const NSLineBreakMode wrap = wrappingMode(lineBreakMode_);
    size = NSStringDrawing::sizeWithFont(text_, font, rect.size, wrap);
    if (lines > 1)
      size.height = std::min(size.height,
                             keptLinesHeight(NSStringDrawing::measureLines(text_, font, rect.size.width, lines, wrap), lines));
  }
  size.width = std::min(size.width, rect.size.width);
  // Without this limit a 60 high text in a 40 high rect would start 10 points above it; limited to
  // 40 it starts at the top.
  size.height = std::min(size.height, rect.size.height);
  // Labels centre their text vertically.
  return CGRectMake(rect.origin.x, rect.origin.y + (rect.size.height - size.height) / 2, rect.size.width, size.height);
}

void UILabel::drawRect(CGRect) { drawTextInRect(bounds()); }

void UILabel::drawTextInRect(CGRect rect) {
  if (text_.empty() || !font_) return;
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect textRect = textRectForBounds(rect, numberOfLines_);
  UIColor::Ptr color = (highlighted_ && highlightedTextColor_) ? highlightedTextColor_ : textColor_;
  // Scales the colour's own alpha, so a colour at 0.8 is drawn at 0.4.
  if (!enabled_ && color) color = color->colorWithAlphaComponent(color->alpha() * 0.5);
  // Saved and restored so that the shadow and fill colour do not carry over into later drawing.
  CGContextSaveGState(context);
  if (shadowColor_) CGContextSetShadowWithColor(context, shadowOffset_, 0, shadowColor_);
  CGContextSetFillColorWithColor(context, color);
  NSStringDrawing::drawInRect(text_, textRect, drawingFont(), lineBreakMode_, alignment_);
  CGContextRestoreGState(context);
}
