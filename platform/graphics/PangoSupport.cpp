/*
 * Creates Pango layouts for measuring and drawing, and converts between UTF-8 byte offsets and
 * UTF-16 offsets. Layouts share one context per thread, with hinting off. PiecewiseLayout handles
 * long text: its constructor cuts the text into pieces with a Pango layout each, and place() moves
 * their finished lines into one list in whole-text coordinates and byte offsets. The line list,
 * the pieces and the line-to-piece table grow together, and drawLines follows that table back to
 * the Pango line it paints. Line pointers point into the layouts that the pieces own.
 */
#include "graphics/PangoSupport.h"

#include <cmath>

#include "graphics/UIFont.h"

namespace PangoSupport {

// With metrics hinting and glyph position rounding both off, advances stay fractional, so widths
// scale with the font size instead of snapping to whole pixels. The language guides the font
// choice for Han characters, whose code points alone do not tell regional forms apart.
GPtr<PangoContext> createMeasuringContext(PangoFontMap* map) {
  GPtr<PangoContext> ctx(pango_font_map_create_context(map));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(ctx.get(), options);
  // The context keeps its own copy of the options, so they can be destroyed here.
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(ctx.get(), FALSE);
  pango_context_set_language(ctx.get(), pango_language_from_string("zh-cn"));
  return ctx;
}

// The pointer is borrowed: the thread's context stays owned here, and callers must neither unref
// it nor hand it to another thread.
PangoContext* measuringContext() {
  thread_local GPtr<PangoContext> context = createMeasuringContext(pango_cairo_font_map_get_default());
  return context.get();
}

GPtr<PangoLayout> createLayout() { return GPtr<PangoLayout>(pango_layout_new(measuringContext())); }

FontDescriptionPtr fontDescription(const UIFont& font) {
  return FontDescriptionPtr(pango_font_description_from_string(font.pangoDescription().c_str()));
}

// Stepping a single byte below 0xE2 is enough even inside a two- or three-byte character, since
// continuation bytes (0x80 to 0xBF) are below 0xE2 too. Malformed or cut-off input ends the search
// with false, even if CJK text follows it.
bool hasCjk(std::string_view text) {
  for (const char* p = text.data(); p < text.data() + text.size();) {
    if (static_cast<unsigned char>(*p) < 0xE2) {  // below U+2000
      ++p;
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(p, gssize(text.data() + text.size() - p));
    if (c == gunichar(-1) || c == gunichar(-2)) return false;
    if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF))
      return true;
    p = g_utf8_next_char(p);
  }
  return false;
}

// For text with CJK characters, moves kCjkFamily to the front of the family list so that it is
// tried first; the other families keep their order. With kCjkFamily as C, the list "A, C, B"
// becomes "C,A,B". A list without that family, or text without CJK, leaves the description as the
// font gave it.
FontDescriptionPtr fontDescription(const UIFont& font, std::string_view text) {
  auto desc = fontDescription(font);
  const char* families = pango_font_description_get_family(desc.get());
  if (!families || !hasCjk(text)) return desc;
  gchar** names = g_strsplit(families, ",", -1);
  std::string cjk, others;
  for (gchar** name = names; *name; ++name) {
    gchar* trimmed = g_strstrip(*name);
    if (!*trimmed) continue;
    if (g_ascii_strcasecmp(trimmed, kCjkFamily) == 0) cjk = trimmed;
    else others += std::string(others.empty() ? "" : ",") + trimmed;
  }
  // The trimmed names point into this array; cjk and others hold copies, so it can go before they
  // are used.
  g_strfreev(names);
  if (!cjk.empty()) pango_font_description_set_family(desc.get(), (cjk + (others.empty() ? "" : ",") + others).c_str());
  return desc;
}

bool familyInstalled(const std::string& family) {
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(pango_context_get_font_map(measuringContext()), &families, &count);
  bool found = false;
  for (int i = 0; i < count && !found; ++i)
    found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), family.c_str()) == 0;
  // Only the array belongs to the caller; the families in it belong to the font map.
  g_free(families);
  return found;
}

// Each invalid byte is replaced by U+FFFD, which takes three bytes, so byte offsets taken in the
// input may not fit the returned string.
std::string validUtf8(std::string_view text) {
  if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return std::string(text);
  gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// The result is indexed by UTF-16 offset and has one more entry for the end of the text. For "a",
// a four-byte emoji and "b" it is 0, 1, 5, 5, 6: both surrogates get an entry, and the low one
// maps to the end of the character, so no offset falls inside it.
std::vector<size_t> utf16ToByteOffsets(std::string_view s) {
  std::vector<size_t> offsets;
  offsets.reserve(s.size() + 1);
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text is clamped, so no entry points past it.
    const size_t next = std::min(s.size(), i + len);
    offsets.push_back(i);
    if (len == 4) offsets.push_back(next);  // the low surrogate: end of the pair
    i = next;
  }
  offsets.push_back(s.size());
  return offsets;
}

// Counts the units of every character that starts before byteOffset, so an offset inside a
// character counts all of it. With "a" and a four-byte emoji, offset 3 gives 1 + 2 = 3 units. An
// offset past the end gives the length of the whole text.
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

// Even an empty text has one line in Pango, so the result is never empty and the loop can read a
// line before testing for the next.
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
  // endByte leaves out a paragraph break and nextStartByte steps over it: in "ab\ncd" the first
  // line has endByte 2 and nextStartByte 3. It needs the following line's start, hence this second
  // pass; the last line gets the text's length.
  const int textLength = int(strlen(pango_layout_get_text(layout)));
  for (size_t i = 0; i < boxes.size(); ++i)
    boxes[i].nextStartByte = i + 1 < boxes.size() ? boxes[i + 1].startByte : textLength;
  return boxes;
}

}  // namespace PangoSupport

namespace PangoSupport {

namespace {

// A piece's nominal length; one whose lines are all longer grows.
constexpr size_t kPieceBytes = 1024;
// Lines ending this close to a piece's cut are laid out again in the next
// piece: shaping and break rules look a little past a character.
constexpr size_t kCutMargin = 128;

// Tests whole blocks of right-to-left scripts, plus the invisible marks and controls (U+200F,
// U+202B, U+202E, U+2067) that turn the direction without any such letter.
bool isRightToLeft(gunichar c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x202B ||
         c == 0x202E || c == 0x2067;
}

// Expects valid UTF-8: unlike hasCjk, it decodes without checking.
bool hasRightToLeft(const std::string& text) {
  for (const char* p = text.data(); p < text.data() + text.size();) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    if (isRightToLeft(g_utf8_get_char(p))) return true;
    p = g_utf8_next_char(p);
  }
  return false;
}

// The three bytes are U+2029, the paragraph separator. The position between '\r' and '\n' also
// counts as a start here, so a caller choosing a cut has to rule it out itself.
bool paragraphStartsAt(const std::string& text, size_t i) {
  return i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r' ||
         (i >= 3 && text.compare(i - 3, 3, "\xE2\x80\xA9") == 0);
}

// The attributes over [start, end), moved to start at 0.
PangoAttrList* sliceAttributes(GSList* attributes, size_t start, size_t end) {
  PangoAttrList* list = pango_attr_list_new();
  for (GSList* node = attributes; node; node = node->next) {
    const auto* attr = static_cast<const PangoAttribute*>(node->data);
    // Ranges are half open, so an attribute that only touches the slice's edge is left out.
    if (attr->end_index <= start || attr->start_index >= end) continue;
    PangoAttribute* copy = pango_attribute_copy(attr);
    // For a slice of 1024 to 2048, an attribute over 1000 to 1100 becomes 0 to 76.
    copy->start_index = guint(std::max<size_t>(attr->start_index, start) - start);
    copy->end_index = guint(std::min<size_t>(attr->end_index, end) - start);
    // The list takes ownership of the copy. Attributes with equal starts stay in insertion order,
    // so those clipped to 0 keep their precedence.
    pango_attr_list_insert(list, copy);
  }
  return list;
}

// Sets a piece's layout up for text[start, end): a piece that continues a
// paragraph lays its first line out as a later line of it.
void configurePiece(PangoLayout* layout, const std::string& text, size_t start, size_t end, const LayoutSpec& spec,
                    bool continuation, int laterIndent) {
  pango_layout_set_text(layout, text.data() + start, int(end - start));
  if (spec.font) pango_layout_set_font_description(layout, spec.font);
  pango_layout_set_alignment(layout, spec.alignment);
  pango_layout_set_justify(layout, spec.justify);
  pango_layout_set_spacing(layout, spec.spacing);
  pango_layout_set_line_spacing(layout, spec.lineSpacing);
  pango_layout_set_auto_dir(layout, spec.autoDir);
  pango_layout_set_indent(layout, continuation ? 0 : spec.indent);
  pango_layout_set_wrap(layout, spec.wrap);
  // A width of 200 with an indent of -20 leaves 180 for later lines, so a continuing piece gets
  // 180 and no indent. The minimum of 1 matters because a negative width would turn wrapping off
  // in Pango.
  if (spec.width >= 0) pango_layout_set_width(layout, continuation ? std::max(1, spec.width - laterIndent) : spec.width);
  pango_layout_set_ellipsize(layout, spec.ellipsize);
  pango_layout_set_height(layout, spec.height);
}

// Whether text[start, end) is ASCII letters and digits only: no line may
// break between two of them, so wrapping them at words falls back to
// breaking between characters at each line, which Pango does directly (and
// several times faster) when asked to wrap at characters.
bool lettersAndDigitsOnly(const std::string& text, size_t start, size_t end) {
  for (size_t i = start; i < end; ++i)
    if (!g_ascii_isalnum(text[i])) return false;
  return end > start;
}

// Later lines of a paragraph: Pango narrows them by a negative indent and
// shifts them by it when left aligned (right aligned they keep their right
// edge); centred lines ignore the indent.
int laterIndentOf(const LayoutSpec& spec) { return spec.alignment == PANGO_ALIGN_CENTER ? 0 : std::max(0, -spec.indent); }

}  // namespace

// A line's extents in Pango units, layout coordinates.
struct PiecewiseLayout::RawLine {
  // Borrowed from the layout, and valid only while that layout lives unchanged.
  PangoLayoutLine* line;
  PangoRectangle logical;
  int baseline;
  // Byte offset within the piece's own text, not the whole text.
  int start;
};

std::vector<PiecewiseLayout::RawLine> PiecewiseLayout::rawLines(PangoLayout* layout) {
  std::vector<RawLine> raw;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    RawLine r;
    r.line = pango_layout_iter_get_line_readonly(iter);
    pango_layout_iter_get_line_extents(iter, nullptr, &r.logical);
    r.baseline = pango_layout_iter_get_baseline(iter);
    r.start = r.line->start_index;
    raw.push_back(r);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return raw;
}

// Appends the first `keep` lines of a piece to the layout and takes the piece over. `raw` must
// come from this piece's layout, and `start` and `end` are the piece's byte range in text_.
void PiecewiseLayout::place(Piece piece, const std::vector<RawLine>& raw, size_t keep, size_t start, size_t end,
                            const LayoutSpec& spec, bool continuation) {
  const auto nextStart = [&](size_t i) { return i + 1 < raw.size() ? size_t(raw[i + 1].start) : end - start; };
  // Place the piece's first line after the last one laid out, as Pango
  // spaces lines: by the line's height and the spacing, or baseline to
  // baseline by the spacing factor times the line's height.
  int dy = 0;
  if (!lines_.empty()) {
    const LineBox& last = lines_.back();
    if (spec.lineSpacing == 0) {
      // One shift serves all lines of the piece, because Pango has already spaced them among
      // themselves. If the last line has top 40 and height 20 with spacing 2, this piece's first
      // line gets its top at 62.
      dy = toPango(last.top) + toPango(last.height) + spec.spacing - raw[0].logical.y;
    } else {
      int height = 0;
      pango_layout_line_get_height(raw[0].line, &height);
      // With the last baseline at 15, a factor of 1.5 and a line height of 20, the new baseline is
      // 45.
      const int baseline = int(float(toPango(last.baseline)) + spec.lineSpacing * float(height));
      dy = baseline - raw[0].baseline;
    }
  }
  // A continuing piece was laid out narrower and without indent; when left aligned, its lines
  // still need the shift Pango would have given them.
  const int dx = continuation && spec.alignment == PANGO_ALIGN_LEFT ? laterIndentOf(spec) : 0;
  // Read before the piece is appended below, so it is the index the piece will have.
  const size_t pieceIndex = pieces_.size();
  for (size_t i = 0; i < keep; ++i) {
    const RawLine& r = raw[i];
    LineBox box;
    box.x = fromPango(r.logical.x + dx);
    box.top = fromPango(r.logical.y + dy);
    box.width = spec.width < 0 ? std::min(fromPango(r.logical.width), kMaxLineWidth) : fromPango(r.logical.width);
    box.height = fromPango(r.logical.height);
    box.baseline = fromPango(r.baseline + dy);
    box.startByte = int(start) + r.start;
    box.endByte = box.startByte + r.line->length;
    box.nextStartByte = int(start + nextStart(i));
    lines_.push_back(box);
    lineSource_.emplace_back(pieceIndex, i);
    piece.lines.push_back(r.line);
  }
  pieces_.push_back(std::move(piece));
}

// Each turn lays out one piece from `start`, keeps the lines that the cut cannot have affected,
// and resumes where the last kept line ends. Empty text still yields one line.
PiecewiseLayout::PiecewiseLayout(std::string text, const LayoutSpec& spec, double neededHeight)
    : text_(std::move(text)) {
  const size_t length = text_.size();
  // These cases depend on more than a piece can see: bidirectional order is resolved over whole
  // paragraphs, unwrapped lines that are not left aligned are placed against the widest line, and
  // a height limit with an ellipsis applies to the whole layout.
  const bool onePiece = hasRightToLeft(text_) || (spec.width < 0 && spec.alignment != PANGO_ALIGN_LEFT) ||
                        (spec.ellipsize != PANGO_ELLIPSIZE_NONE && spec.height >= 0);
  const int limit = toPango(neededHeight >= 0 && neededHeight < kMaxLaidOutHeight ? neededHeight : kMaxLaidOutHeight);
  // Pango returns a list of copies, which is freed after the loop.
  GSList* attributes = spec.attributes && !onePiece ? pango_attr_list_get_attributes(spec.attributes) : nullptr;
  const int laterIndent = laterIndentOf(spec);
  size_t start = 0, want = kPieceBytes;
  for (;;) {
    size_t end = onePiece ? length : std::min(length, start + want);
    while (end < length && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
    const bool continuation = !paragraphStartsAt(text_, start);
    // A piece ends after a paragraph where it can (a clean cut: its lines
    // are final); one continuing a paragraph ends with that paragraph, so
    // the later paragraphs start a piece with their own first-line indent.
    bool cleanCut = end == length;
    if (!cleanCut) {
      // For a new paragraph at 0 with a nominal end of 1024, the search starts at 512, so short
      // paragraphs share a piece instead of each getting a layout.
      const size_t from = continuation ? start : start + (end - start) / 2;
      for (size_t i = from; i < end && !cleanCut; ++i) {
        // A cut between '\r' and '\n' would turn one break into two and add an empty line.
        if (paragraphStartsAt(text_, i + 1) && (i + 1 == length || text_[i] != '\r' || text_[i + 1] != '\n')) {
          end = i + 1;
          cleanCut = true;
        }
      }
    }

    Piece piece;
    piece.layout = createLayout();
    PangoLayout* layout = piece.layout.get();
    configurePiece(layout, text_, start, end, spec, continuation, laterIndent);
    // Must come after configurePiece, which sets the spec's own wrap mode.
    if (spec.wrap == PANGO_WRAP_WORD_CHAR && spec.width >= 0 && !onePiece && lettersAndDigitsOnly(text_, start, end))
      pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
    if (spec.attributes) {
      if (onePiece) pango_layout_set_attributes(layout, spec.attributes);
      else {
        PangoAttrList* slice = sliceAttributes(attributes, start, end);
        pango_layout_set_attributes(layout, slice);
        pango_attr_list_unref(slice);
      }
    }
    const std::vector<RawLine> raw = rawLines(layout);

    const auto nextStart = [&](size_t i) { return i + 1 < raw.size() ? size_t(raw[i + 1].start) : end - start; };
    size_t keep = raw.size();
    if (cleanCut && end < length) {
      // Pango ends a text ending in a paragraph break with an empty line:
      // the next paragraph's first line, laid out in the next piece.
      keep = raw.size() - 1;
    } else if (end < length) {
      // With a cut at 1024 and lines of 100 bytes, the line ending at 800 is kept (800 + 128 <=
      // 1024) but the one ending at 900 is not, so the next piece starts at 800.
      keep = 0;
      while (keep < raw.size() && start + nextStart(keep) + kCutMargin <= end) ++keep;
      if (keep == 0) {  // one line longer than the piece
        // The piece is dropped and laid out again from the same start at twice the length. This
        // ends at the latest when the piece reaches the end of the text, where all lines are kept.
        want *= 2;
        continue;
      }
    }
    want = kPieceBytes;

    // Held apart from `start`, which place() still needs as this piece's own offset.
    const size_t next = start + nextStart(keep - 1);
    place(std::move(piece), raw, keep, start, end, spec, continuation);
    start = next;
    if (keep == raw.size() && end == length) {
      complete_ = true;
      break;
    }
    // Stops only once a line starts below the limit, so the line crossing the limit is laid out as
    // well; complete_ is not set on this way out.
    if (toPango(lines_.back().top) > limit) break;
  }
  if (attributes) g_slist_free_full(attributes, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
}

// Reuses the first `keep` lines of another layout and lays out the rest of `text` after them as a
// single piece. The kept lines keep their byte offsets, so `text` must match the other layout's
// text up to where they end.
PiecewiseLayout::PiecewiseLayout(const PiecewiseLayout& above, size_t keep, std::string text, const LayoutSpec& spec)
    : text_(std::move(text)) {
  keep = std::min(keep, above.lines_.size());
  // The pieces the kept lines come from, shared.
  const size_t pieces = keep == 0 ? 0 : above.lineSource_[keep - 1].first + 1;
  for (size_t p = 0; p < pieces; ++p) {
    Piece shared;
    // The added reference keeps the layout, and so the copied line pointers, alive even if `above`
    // is destroyed first.
    shared.layout.reset(PANGO_LAYOUT(g_object_ref(above.pieces_[p].layout.get())));
    shared.lines = above.pieces_[p].lines;
    pieces_.push_back(std::move(shared));
  }
  lines_.assign(above.lines_.begin(), above.lines_.begin() + std::ptrdiff_t(keep));
  lineSource_.assign(above.lineSource_.begin(), above.lineSource_.begin() + std::ptrdiff_t(keep));
  const size_t start = keep == 0 ? 0 : size_t(lines_.back().nextStartByte);
  // The kept lines already cover the text. With none kept, empty text goes on below and gets its
  // one line.
  if (start >= text_.size() && keep > 0) {
    complete_ = true;
    return;
  }
  const bool continuation = !paragraphStartsAt(text_, start);
  Piece piece;
  piece.layout = createLayout();
  configurePiece(piece.layout.get(), text_, start, text_.size(), spec, continuation, laterIndentOf(spec));
  const std::vector<RawLine> raw = rawLines(piece.layout.get());
  // place() positions the new lines after lines_.back() and numbers the piece by pieces_.size(),
  // so the kept lines and shared pieces must be in by now.
  place(std::move(piece), raw, raw.size(), start, text_.size(), spec, continuation);
  complete_ = true;
}

// Paints at most `count` lines, with the layout's origin at (x, y). Pango draws a line from its
// baseline at the current point, hence the move to the baseline rather than the top.
void PiecewiseLayout::drawLines(cairo_t* cr, size_t count, double x, double y) const {
  count = std::min(count, lines_.size());
  for (size_t i = 0; i < count; ++i) {
    const auto [piece, line] = lineSource_[i];
    cairo_move_to(cr, x + lines_[i].x, y + lines_[i].baseline);
    pango_cairo_show_layout_line(cr, pieces_[piece].lines[line]);
  }
}

}  // namespace PangoSupport
