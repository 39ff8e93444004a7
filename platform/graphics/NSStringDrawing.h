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

// One line, unconstrained (line breaks in the text still start new lines).
CGSize sizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font);
// Wrapped within constrainedSize.width; only the lines that fit in
// constrainedSize.height count (at least one).
CGSize sizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font, CGSize constrainedSize,
                    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping);
// One line within width, truncated or clipped as the mode says.
CGSize sizeWithFontForWidth(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width,
                            NSLineBreakMode lineBreakMode);
// The number of lines the text wraps into at this width (height unlimited).
int lineCount(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width,
              NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping);

// Drawing into the current context in the current fill colour. They return
// the size drawn; nothing is drawn without a current context.
CGSize drawAtPoint(std::string_view text, CGPoint point, const std::shared_ptr<UIFont>& font);
CGSize drawInRect(std::string_view text, CGRect rect, const std::shared_ptr<UIFont>& font,
                  NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping,
                  NSTextAlignment alignment = NSTextAlignmentLeft);

}  // namespace NSStringDrawing
