/*
 * Turns a UTF-16 index into a caret box by laying the whole text out once, finding the line with
 * the matching byte offset, then measuring the text before the point on that line. The index is
 * converted on the repaired UTF-8, so offsets, layout and line boxes count the same bytes. An
 * empty text and a text ending in a line break have no glyphs to measure from, so their x comes
 * from the alignment alone.
 */
#include "graphics/TextInsertionPoint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/PangoSupport.h"

namespace TextInsertionPoint {

namespace {

// Justified and natural text is set as left.
PangoAlignment pangoAlignmentOf(NSTextAlignment alignment) {
  return alignment == NSTextAlignmentCenter  ? PANGO_ALIGN_CENTER
         : alignment == NSTextAlignmentRight ? PANGO_ALIGN_RIGHT
                                             : PANGO_ALIGN_LEFT;
}

// The advance of `run` set on one line in `font`.
double runAdvance(std::string_view run, const PangoFontDescription* font) {
  if (run.empty()) return 0;
  auto layout = PangoSupport::createLayout();
  pango_layout_set_font_description(layout.get(), font);
  pango_layout_set_text(layout.get(), run.data(), static_cast<int>(run.size()));
  PangoRectangle logical{};
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  return PangoSupport::fromPango(logical.width);
}

}  // namespace

CGRect lineRectAt(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width, std::size_t utf16Index,
                  NSTextAlignment alignment) {
  const auto shownFont = font ? font : UIFont::systemFontOfSize(UIFont::systemFontSize());
  // Also turns NaN into 1; Pango would read a negative width as no wrapping.
  const double wrapWidth = std::max<double>(1, width);
  std::string valid = PangoSupport::validUtf8(text);
  if (valid.empty()) {
    const double x = alignment == NSTextAlignmentCenter ? wrapWidth / 2
                     : alignment == NSTextAlignmentRight ? wrapWidth
                                                         : 0;
    return CGRectMake(x, 0, 0, std::ceil(shownFont->lineHeight()));
  }
  const auto offsets = PangoSupport::utf16ToByteOffsets(valid);
  const int byte = static_cast<int>(offsets[std::min(utf16Index, offsets.size() - 1)]);

  // Must come before `valid` is moved into the layout. The same description measures the run
  // below, so its font matches the line's.
  auto description = PangoSupport::fontDescription(*shownFont, valid);
  PangoSupport::LayoutSpec spec;
  spec.font = description.get();
  spec.alignment = pangoAlignmentOf(alignment);
  spec.width = PangoSupport::toPango(wrapWidth);
  spec.wrap = PANGO_WRAP_WORD_CHAR;
  PangoSupport::PiecewiseLayout laid(std::move(valid), spec, -1);
  const auto& lines = laid.lines();
  if (lines.empty()) return CGRectMake(0, 0, 0, std::ceil(shownFont->lineHeight()));

  // The last line starting at or before the point holds it.
  std::size_t at = 0;
  // Line starts must ascend. With starts 0, 6 and 12, byte 6 ends at index 1.
  for (std::size_t i = 0; i < lines.size() && lines[i].startByte <= byte; ++i) at = i;
  PangoSupport::LineBox line = lines[at];
  const std::string_view all = laid.text();
  double x = line.x;
  if (at + 1 == lines.size() && byte > line.endByte && byte == static_cast<int>(all.size())) {
    // After a final line break the layout has no line of its own there:
    // the point opens an empty line below.
    line.top += line.height;
    line.width = 0;
    x = alignment == NSTextAlignmentCenter  ? wrapWidth / 2
        : alignment == NSTextAlignmentRight ? wrapWidth
                                            : 0;
  } else {
    // A point beyond endByte is pulled back to it, so a line break is not measured.
    const int end = std::clamp(byte, line.startByte, line.endByte);
    x += runAdvance(all.substr(line.startByte, end - line.startByte), description.get());
  }
  return CGRectMake(x, line.top, 0, line.height);
}

}  // namespace TextInsertionPoint
