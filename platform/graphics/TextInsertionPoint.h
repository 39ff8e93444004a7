#pragma once
// Where an insertion point stands in a text laid out as
// NSStringDrawing::drawInRect lays it out with word wrapping: on the line
// that holds it (a point where a line wraps belongs to the next line; after
// a final line break, the empty line below), after the text before it on
// that line.

#include <cstddef>
#include <memory>
#include <string_view>

#include "graphics/Geometry.h"
#include "graphics/TextTypes.h"
#include "graphics/UIFont.h"

namespace TextInsertionPoint {

// The line box at the point, zero wide, in the layout's coordinates (top
// left of the text at 0,0; y down). `utf16Index` counts UTF-16 units and is
// clamped to the text; `width` is the wrapping width.
CGRect lineRectAt(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width, std::size_t utf16Index,
                  NSTextAlignment alignment = NSTextAlignmentLeft);

}  // namespace TextInsertionPoint
