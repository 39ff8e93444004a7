#pragma once
// Shared Pango plumbing for fonts, plain-text drawing and the Core Text
// stand-in (internal to the graphics module).
//
// Every layout is made from one measuring context per thread (unhinted
// metrics, absolute sizes: one point is one user-space unit) and drawn as is,
// so what is measured is exactly what is drawn.

#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class UIFont;

namespace PangoSupport {

struct GObjectUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct FontDescriptionFree {
  void operator()(PangoFontDescription* d) const {
    if (d) pango_font_description_free(d);
  }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;

PangoContext* measuringContext();
GPtr<PangoLayout> createLayout();
FontDescriptionPtr fontDescription(const UIFont& font);
bool familyInstalled(const std::string& family);

// The text as valid UTF-8 (invalid bytes replaced).
std::string validUtf8(std::string_view text);
// Byte offset of each UTF-16 index 0..length (an index inside a surrogate
// pair maps to the end of that pair).
std::vector<size_t> utf16ToByteOffsets(std::string_view utf8);
size_t byteOffsetToUtf16(std::string_view utf8, size_t byteOffset);

inline double fromPango(int units) { return double(units) / PANGO_SCALE; }
inline int toPango(double points) { return int(points * PANGO_SCALE + (points >= 0 ? 0.5 : -0.5)); }

struct LineBox {
  double x = 0, top = 0, width = 0, height = 0, baseline = 0;  // layout coordinates, y down
  int startByte = 0, endByte = 0;                                // end excludes the line break
  int nextStartByte = 0;                                         // where the next line starts
};
std::vector<LineBox> lineBoxes(PangoLayout* layout);

}  // namespace PangoSupport
