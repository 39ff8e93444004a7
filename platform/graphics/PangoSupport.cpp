#include "graphics/PangoSupport.h"

#include <cmath>

#include "graphics/UIFont.h"

namespace PangoSupport {

PangoContext* measuringContext() {
  thread_local GPtr<PangoContext> context = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    GPtr<PangoContext> ctx(pango_font_map_create_context(map));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx.get(), options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(ctx.get(), FALSE);
    pango_context_set_language(ctx.get(), pango_language_from_string("zh-cn"));
    return ctx;
  }();
  return context.get();
}

GPtr<PangoLayout> createLayout() { return GPtr<PangoLayout>(pango_layout_new(measuringContext())); }

FontDescriptionPtr fontDescription(const UIFont& font) {
  return FontDescriptionPtr(pango_font_description_from_string(font.pangoDescription().c_str()));
}

bool familyInstalled(const std::string& family) {
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(pango_context_get_font_map(measuringContext()), &families, &count);
  bool found = false;
  for (int i = 0; i < count && !found; ++i)
    found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), family.c_str()) == 0;
  g_free(families);
  return found;
}

std::string validUtf8(std::string_view text) {
  if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return std::string(text);
  gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

std::vector<size_t> utf16ToByteOffsets(std::string_view s) {
  std::vector<size_t> offsets;
  offsets.reserve(s.size() + 1);
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    const size_t next = std::min(s.size(), i + len);
    offsets.push_back(i);
    if (len == 4) offsets.push_back(next);  // the low surrogate: end of the pair
    i = next;
  }
  offsets.push_back(s.size());
  return offsets;
}

size_t byteOffsetToUtf16(std::string_view s, size_t byteOffset) {
  size_t units = 0, i = 0;
  while (i < s.size() && i < byteOffset) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

std::vector<LineBox> lineBoxes(PangoLayout* layout) {
  std::vector<LineBox> boxes;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    LineBox box;
    box.x = fromPango(logical.x);
    box.top = fromPango(logical.y);
    box.width = fromPango(logical.width);
    box.height = fromPango(logical.height);
    box.baseline = fromPango(pango_layout_iter_get_baseline(iter));
    box.startByte = line->start_index;
    box.endByte = line->start_index + line->length;
    boxes.push_back(box);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  const int textLength = int(strlen(pango_layout_get_text(layout)));
  for (size_t i = 0; i < boxes.size(); ++i)
    boxes[i].nextStartByte = i + 1 < boxes.size() ? boxes[i + 1].startByte : textLength;
  return boxes;
}

}  // namespace PangoSupport
