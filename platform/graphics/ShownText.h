#pragma once
// The part of a text that a layout can show, taken before Pango sees it, so
// that laying out a text costs in proportion to its box, whatever its length
// (internal to the graphics module).
//
// A box of some lines, each at most `lineChars` characters wide, shows at
// most that many characters of each paragraph: the rest of a paragraph is
// left out (for head and middle truncation its last characters are kept as
// well, since those show), and so are the paragraphs below the last line. A
// run of zero-width characters (combining marks, format characters) after a
// character keeps its first `maxMarks`: thousands of marks on one letter
// draw as a few do. Cuts fall before a character that has width, so a
// character never loses its marks and UTF-8 sequences stay whole. Invalid
// bytes count as one character each.
//
// Offsets: the kept text is a few segments of the original; the maps below
// go between byte offsets in the kept text and UTF-16 indexes in the
// original (indexes inside a left-out part go to the next kept character).

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace PangoSupport {

struct ShownTextLimits {
  static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
  std::size_t lineChars = kUnlimited;  // characters with width that fit one line
  std::size_t lines = kUnlimited;      // lines that can show
  bool oneLinePerParagraph = false;    // each paragraph takes one line (unwrapped or ellipsized)
  bool keepParagraphEnds = false;      // a cut paragraph keeps its last characters too
  std::size_t maxMarks = 32;           // zero-width characters kept after a character
  bool mapsUnits = true;               // whether unitOfByte is asked (it counts what is left out)
};

class ShownText {
 public:
  ShownText(std::string_view text, const ShownTextLimits& limits);

  const std::string& text() const { return text_; }
  std::string&& takeText() { return std::move(text_); }
  // Whether anything was left out.
  bool isCut() const { return cut_; }
  // Whether the end of the original is left out.
  bool endIsCut() const { return endCut_; }

  // The kept text's byte offset of an original UTF-16 index.
  std::size_t byteOfUnit(std::size_t unit) const;
  // The original UTF-16 index of a byte offset of the kept text.
  std::size_t unitOfByte(std::size_t byte) const;

 private:
  struct Segment {
    std::size_t keptByte, keptUnit, originalUnit;
  };
  std::size_t keptUnitAt(std::size_t byte) const;
  void keep(std::string_view original, std::size_t from, std::size_t to, std::size_t originalUnit);

  std::string text_;
  std::vector<Segment> segments_;
  std::vector<std::size_t> unitBytes_;  // byte offset of each UTF-16 index of the kept text
  std::size_t endUnit_ = 0;  // the original index the kept text's end stands for
  bool cut_ = false;
  bool endCut_ = false;
};

// The limits of a box of lines `width` points wide (negative: unwrapped
// lines, shown up to PiecewiseLayout::kMaxLineWidth) down to `height` points
// (negative: to PiecewiseLayout::kMaxLaidOutHeight), for text whose
// characters with width are at least `narrowest` points wide and whose
// lines are at least `lineHeight` points apart.
ShownTextLimits shownTextLimits(double narrowest, double lineHeight, double width, double height);

// What a font of a given size can be taken to need at least: no character
// with width is narrower than a sixteenth of an em (the hair and thin
// spaces are wider), no line closer to the next than half an em.
inline constexpr double kNarrowestAdvanceEm = 1.0 / 16;
inline constexpr double kLeastLineHeightEm = 0.5;

// UTF-16 units of UTF-8 bytes, read eight at a time: one for each byte
// that is not a continuation byte, and one more for each four-byte lead
// (so an invalid byte counts as one, as ShownText counts it).
std::size_t utf16UnitsOfUtf8(std::string_view s);

}  // namespace PangoSupport
