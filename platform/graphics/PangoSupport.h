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
// A context measuring as measuringContext() does, on the given font map (a
// map owned by one user, which may move between threads with it).
GPtr<PangoContext> createMeasuringContext(PangoFontMap* map);
GPtr<PangoLayout> createLayout();
FontDescriptionPtr fontDescription(const UIFont& font);
// The CJK family in every font's family list; it has Latin letters and
// digits too.
inline constexpr const char* kCjkFamily = "WenQuanYi Micro Hei";
// Whether the text has Chinese, Japanese or Korean characters.
bool hasCjk(std::string_view text);
// The font's description for drawing `text`. A text with CJK characters
// gets the CJK family first, so that its Latin letters and digits come in
// the same family and weight as its ideographs rather than in a Latin face
// (thin for a light font) beside them.
FontDescriptionPtr fontDescription(const UIFont& font, std::string_view text);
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

// How a text is laid out; lengths in Pango units.
struct LayoutSpec {
  const PangoFontDescription* font = nullptr;  // the default font
  PangoAttrList* attributes = nullptr;         // byte ranges over the whole text (not owned)
  int width = -1;                              // -1: no wrapping
  int indent = 0;
  PangoAlignment alignment = PANGO_ALIGN_LEFT;
  bool justify = false;
  int spacing = 0;
  float lineSpacing = 0;
  PangoWrapMode wrap = PANGO_WRAP_WORD_CHAR;
  PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
  int height = -1;  // the layout height that limits ellipsized lines
  bool autoDir = true;
};

// A text laid out line by line as one Pango layout of it would be, but in
// pieces of a few kilobytes, so that the work grows linearly with the text
// (Pango reshapes the rest of a paragraph for each line it breaks), and only
// as far down as asked: lines are laid out until one starts below
// `neededHeight` (negative: no limit but kMaxLaidOutHeight), so a short
// label never lays out the lines it cannot show.
//
// A piece starting inside a paragraph lays out its first line as a later
// line of that paragraph (indent and width of later lines); its line
// positions follow the previous piece's last line exactly as Pango spaces
// lines. Texts with right-to-left letters, and unwrapped texts aligned other
// than left, are laid out in one piece, since their lines depend on the
// whole text.
class PiecewiseLayout {
 public:
  // The height below which nothing is laid out when there is no limit.
  static constexpr double kMaxLaidOutHeight = 100000;
  // The widest an unwrapped line is measured: a wider one answers this.
  static constexpr double kMaxLineWidth = 8192;

  PiecewiseLayout(std::string text, const LayoutSpec& spec, double neededHeight);
  // The lines [0, keep) of `above`, then the rest of `text` from where they
  // end laid out by `spec` as one piece, its lines placed after them as a
  // piece's are. `text` holds what `above` laid out up to there. For the
  // last lines of a box, laid out with settings of their own (an ellipsis).
  PiecewiseLayout(const PiecewiseLayout& above, size_t keep, std::string text, const LayoutSpec& spec);
  PiecewiseLayout(PiecewiseLayout&&) noexcept = default;
  PiecewiseLayout& operator=(PiecewiseLayout&&) noexcept = default;

  const std::string& text() const { return text_; }
  // Layout coordinates (y down) and byte offsets in the whole text.
  const std::vector<LineBox>& lines() const { return lines_; }
  // Whether the lines reach the end of the text.
  bool complete() const { return complete_; }
  // Draws lines [0, count) with the layout's top left at (x, y) in cairo's
  // current user space, as pango_cairo_show_layout would.
  void drawLines(cairo_t* cr, size_t count, double x, double y) const;

 private:
  struct Piece {
    GPtr<PangoLayout> layout;
    std::vector<PangoLayoutLine*> lines;  // the kept lines, owned by the layout
  };
  struct RawLine;
  static std::vector<RawLine> rawLines(PangoLayout* layout);
  // Appends lines [0, keep) of a piece laid out from text[start, end).
  void place(Piece piece, const std::vector<RawLine>& raw, size_t keep, size_t start, size_t end,
             const LayoutSpec& spec, bool continuation);
  std::string text_;
  std::vector<Piece> pieces_;
  std::vector<LineBox> lines_;
  std::vector<std::pair<size_t, size_t>> lineSource_;  // (piece, line in piece) of each line
  bool complete_ = false;
};

}  // namespace PangoSupport
