#pragma once
// Measuring and drawing plain text with a font (Pango), as the platform's
// string-drawing additions do. Sizes are rounded up to whole points.
//
// Wrapping breaks at word boundaries and inside a word only when it does not
// fit a line by itself; CJK text breaks between characters. Truncation modes
// put an ellipsis on the last line that fits.

#include <memory>
#include <string_view>

#include "graphics/Geometry.h"
#include "graphics/TextTypes.h"
#include "graphics/UIFont.h"

namespace NSStringDrawing {

// The tallest a text is measured or drawn: a height above it, or no height
// limit, counts as this one, so that measuring a long text in a width lays
// out only the lines down to it (like PiecewiseLayout::kMaxLineWidth for
// unwrapped lines). A text taller than this measures the lines that fit in
// it, about 450 lines of the system font.
inline constexpr CGFloat kMaxMeasuredHeight = 8192;

// One line, unconstrained (line breaks in the text still start new lines).
CGSize sizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font);
// Wrapped within constrainedSize.width; only the lines that fit in
// constrainedSize.height (at most kMaxMeasuredHeight) count (at least one).
CGSize sizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font, CGSize constrainedSize,
                    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping);
// One line within width, truncated or clipped as the mode says.
CGSize sizeWithFontForWidth(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width,
                            NSLineBreakMode lineBreakMode);
// The number of lines the text wraps into at this width, down to
// kMaxMeasuredHeight.
int lineCount(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width,
              NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping);

// The first lines of the text wrapped at width. Only about `lines` lines
// are laid out (and never fewer than a screenful or so), so a long text
// costs no more than a short one.
struct WrappedLines {
  int count = 0;          // the lines laid out: every line when complete
  bool complete = false;  // whether they reach the end of the text
  double reach = 0;       // how far down lines were laid out
  CGSize all;             // size of the lines laid out, rounded up
  CGSize first;           // size of the first `lines` of them, rounded up
};
WrappedLines measureLines(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width, int lines,
                          NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping);

// Drawing into the current context in the current fill colour. They return
// the size drawn; nothing is drawn without a current context.
CGSize drawAtPoint(std::string_view text, CGPoint point, const std::shared_ptr<UIFont>& font);
CGSize drawInRect(std::string_view text, CGRect rect, const std::shared_ptr<UIFont>& font,
                  NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping,
                  NSTextAlignment alignment = NSTextAlignmentLeft);

}  // namespace NSStringDrawing
