/*
 * Draws styled text through Core Text. The setters store a value and ask for a redraw; the work
 * happens in drawRect, which flips the context, fills the background, fits the font if asked, then
 * lays out and draws the text between the two draw hooks. Measuring and drawing both start from
 * buildAttributedString, so what the string hook changes counts in both.
 */
#include "common/CoreTextLabel.h"

#include <algorithm>
#include <limits>

#include "graphics/CGContext.h"

namespace {

constexpr double kFitStep = 0.5;
// The smallest size fitting ever goes to, whatever the minimum says.
constexpr double kFitFloor = 1;

}  // namespace

CoreTextLabel::CoreTextLabel(CGRect frame)
    : UIView(frame), textColor_(UIColor::blackColor()), font_(UIFont::systemFontOfSize(UIFont::systemFontSize())) {
  setUserInteractionEnabled(false);
  setOpaque(false);
  // A change of size must lay the text out again; other content modes would stretch or shift the
  // old drawing.
  setContentMode(UIViewContentModeRedraw);
}

void CoreTextLabel::setText(const std::string& text) {
  text_ = text;
  plainText_ = NSAttributedString(text);
  setNeedsDisplay();
}

void CoreTextLabel::setBounds(CGRect bounds) {
  // Compared before the base call overwrites the old size. A mere move keeps the line breaks, so
  // it asks for no redraw.
  const bool resized = bounds.size != this->bounds().size;
  UIView::setBounds(bounds);
  if (resized) setNeedsDisplay();
}

void CoreTextLabel::setFrame(CGRect frame) {
  const bool resized = frame.size != this->frame().size;
  UIView::setFrame(frame);
  if (resized) setNeedsDisplay();
}

std::vector<CTParagraphStyleSetting> CoreTextLabel::generateParagraphSettings() const {
  return {
      {kCTParagraphStyleSpecifierAlignment, static_cast<double>(textAlignment_)},
      {kCTParagraphStyleSpecifierLineBreakMode, static_cast<double>(lineBreakMode_)},
      {kCTParagraphStyleSpecifierFirstLineHeadIndent, firstLineHeadIndent_},
      {kCTParagraphStyleSpecifierHeadIndent, headIndent_},
      {kCTParagraphStyleSpecifierTailIndent, tailIndent_},
      {kCTParagraphStyleSpecifierDefaultTabInterval, defaultTabInterval_},
      {kCTParagraphStyleSpecifierLineHeightMultiple, lineHeightMultiple_},
      {kCTParagraphStyleSpecifierMaximumLineHeight, maximumLineHeight_},
      {kCTParagraphStyleSpecifierMinimumLineHeight, minimumLineHeight_},
      {kCTParagraphStyleSpecifierLineSpacing, lineSpacing_},
      {kCTParagraphStyleSpecifierBaseWritingDirection, static_cast<double>(baseWritingDirection_)},
  };
}

NSMutableAttributedString CoreTextLabel::buildAttributedString() const {
  // A working copy: the attributes and the hook's edits stay out of plainText_.
  NSMutableAttributedString string(plainText_);
  const NSRange whole{0, string.length()};
  auto font = font_ ? UIFont::fontWithName(font_->fontName(), font_->pointSize())
                    : UIFont::systemFontOfSize(UIFont::systemFontSize());
  string.addAttribute(kCTForegroundColorAttributeName, textColor_ ? textColor_ : UIColor::blackColor(), whole);
  string.addAttribute(kCTFontAttributeName, font, whole);
  string.addAttribute(kCTParagraphStyleAttributeName, CTParagraphStyleCreate(generateParagraphSettings()), whole);
  // Runs last so that the hook can override the whole-length attributes for ranges of its own.
  if (masCreatedBlock_) masCreatedBlock_(string);
  return string;
}

CGSize CoreTextLabel::sizeThatFits(CGSize size) const {
  auto framesetter = CTFramesetterCreateWithAttributedString(buildAttributedString());
  return CTFramesetterSuggestFrameSizeWithConstraints(framesetter, CFRangeMake(0, 0), size);
}

void CoreTextLabel::sizeToFit() {
  constexpr CGFloat kLargest = std::numeric_limits<float>::max();
  const CGSize size = sizeThatFits(CGSizeMake(kLargest, kLargest));
  CGRect f = frame();
  f.size = size;
  setFrame(f);
}

// Replaces the font in the caller's string, so one string serves a whole series of trial sizes.
// The range (0, 0) means the entire text, and fit receives how much of it the bounds can hold.
std::size_t CoreTextLabel::fittingLength(NSMutableAttributedString& string, double size) const {
  const std::string name = font_ ? font_->fontName() : UIFont::systemFontOfSize(size)->fontName();
  string.addAttribute(kCTFontAttributeName, UIFont::fontWithName(name, size), NSRange{0, string.length()});
  auto framesetter = CTFramesetterCreateWithAttributedString(string);
  CFRange fit{0, 0};
  CTFramesetterSuggestFrameSizeWithConstraints(framesetter, CFRangeMake(0, 0), bounds().size, &fit);
  return fit.length;
}

// Starts from the current size and moves one way only. With font 16, minimum 10 and a text that
// first fits at 12.5, it tries 15.5, 15 and so on and returns 12.5; if nothing fits it returns 10.
// A text that fits at 16 in bounds 20 high grows to 20 at most. A size already at or under the
// floor, or one that fits above the ceiling, comes back unchanged.
double CoreTextLabel::fittedFontSize() const {
  auto string = buildAttributedString();
  // Taken from the built string, not from text_, since the hook may have changed the length.
  const std::size_t length = string.length();
  const double floor = std::max(minimumFontSize_, kFitFloor);
  const double ceiling = bounds().size.height;
  double size = font_ ? font_->pointSize() : UIFont::systemFontSize();
  if (fittingLength(string, size) < length) {
    // Shrinking: down to the floor at most.
    while (size > floor) {
      // The clamp lands exactly on the floor: from 10.3 with floor 10 the next try is 10, not 9.8.
      size = std::max(size - kFitStep, floor);
      if (fittingLength(string, size) >= length) break;
    }
  } else {
    // Growing: up while the text still fits, never past the bounds' height
    // (a text that fits at every size, such as an empty one, stops there).
    while (size + kFitStep <= ceiling && fittingLength(string, size + kFitStep) >= length) size += kFitStep;
  }
  return size;
}

void CoreTextLabel::drawRect(CGRect) {
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect b = bounds();
  CGContextSetTextMatrix(context, CGAffineTransformIdentity);
  // Core Text's y axis points up while the view's points down. Together with the scale below, y
  // becomes height - y: in a view 40 high, 0 goes to 40 and 40 to 0. Without this the text would
  // come out upside down.
  CGContextTranslateCTM(context, 0, b.size.height);
  CGContextScaleCTM(context, 1, -1);
  CGContextSetFillColorWithColor(context, backgroundColor() ? backgroundColor() : UIColor::clearColor());
  CGContextFillRect(context, b);

  // The fitted size is kept in font_, so font() reports it and the next fitting starts from it.
  // The field is set directly because setFont would request another redraw from inside this one.
  if (adjustsFontSizeToFitWidth_) {
    const double size = fittedFontSize();
    if (!font_ || size != font_->pointSize()) {
      font_ = font_ ? UIFont::fontWithName(font_->fontName(), size) : UIFont::systemFontOfSize(size);
    }
  }
  // Built after the fitting so that it carries the new font.
  auto string = buildAttributedString();
  auto framesetter = CTFramesetterCreateWithAttributedString(string);
  auto frame = CTFramesetterCreateFrame(framesetter, CFRangeMake(0, 0), CGRectMake(0, 0, b.size.width, b.size.height));
  // Both hooks draw in the flipped coordinates, with the origin at the bottom left.
  if (beforeDrawBlock_) beforeDrawBlock_(context, frame);
  CTFrameDraw(frame, context);
  if (afterDrawBlock_) afterDrawBlock_(context, frame);
}
