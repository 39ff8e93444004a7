#pragma once
// The caret of the editable texts (UITextField, UITextView): a bar two
// points wide and one line high in the platform's blue, drawn at the
// insertion point while the text is first responder. It does not blink, so
// it is always there to be seen.

#include "graphics/CGContext.h"
#include "graphics/Geometry.h"
#include "graphics/UIColor.h"

namespace TextCaret {

inline constexpr CGFloat kWidth = 2;

UIColor::Ptr color();
// The caret's rect for a line box `line` (its x is the insertion point),
// kept inside [minX, maxX] so that it never leaves the text area.
CGRect rectOnLine(CGRect line, CGFloat minX, CGFloat maxX);
// Fills `caret` in the caret's colour.
void draw(const CGContextRef& context, CGRect caret);

}  // namespace TextCaret
