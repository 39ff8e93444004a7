// Text longer than its box: only the part that can show reaches Pango, and
// what is drawn and measured is what a layout of the whole text gives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "graphics/CGContext.h"
#include "graphics/CoreText.h"
#include "graphics/NSStringDrawing.h"
#include "graphics/PangoSupport.h"
#include "graphics/ShownText.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"

using namespace PangoSupport;

namespace {

// Tests the cut at three depths. ShownText alone gets small limits, and its kept text, cut flags
// and offset maps are compared with values worked out by hand. Then every box in kBoxes is painted
// twice, through NSStringDrawing and by one Pango layout of the full string, and the pixels and
// sizes of the two must agree. The last two tests compare a huge text with a shorter one that
// shows the same lines, since laying out the huge one whole would be slow.
std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string kAcute = "\xCC\x81";  // U+0301, a combining mark

// One row of the table below: the text and limits go in, the other two fields are what must come
// out. The name is printed when a row fails.
struct KeptCase {
  const char* name;
  std::string text;
  ShownTextLimits limits;
  std::string kept;
  bool endCut;
};

// Spells out each limit in one call so that a row of the table stays readable. The default of 32
// marks is above what the rows that leave it out use, so it takes no part in them.
ShownTextLimits keptLimits(size_t lineChars, size_t lines, bool onePerParagraph, bool ends, size_t marks = 32) {
  ShownTextLimits l;
  l.lineChars = lineChars;
  l.lines = lines;
  l.oneLinePerParagraph = onePerParagraph;
  l.keepParagraphEnds = ends;
  l.maxMarks = marks;
  return l;
}

TEST(ShownText, KeepsWhatTheLinesCanHold) {
  // With 3 characters a line and 2 lines, "abcdefghij" keeps 3 * 2 = 6 characters. A limit counts
  // characters, not bytes: four ideographs of 3 bytes each are kept whole, an invalid byte counts
  // as one character, and combining marks count as none. With paragraph ends kept, "abcdefgh" at 2
  // characters becomes "ab" plus "gh".
  const KeptCase cases[] = {
      {"fits", "abc\ndef", keptLimits(5, 3, false, false), "abc\ndef", false},
      {"wrapped_cut", "abcdefghij", keptLimits(3, 2, false, false), "abcdef", true},
      {"lines_run_out", "ab\ncd\nef", keptLimits(5, 2, false, false), "ab\ncd\n", true},
      {"line_per_paragraph", "abcdef\r\nxyz\xE2\x80\xA9uvwxyz", keptLimits(2, 9, true, false), "ab\r\nxy\xE2\x80\xA9uv",
       false},
      {"paragraph_ends", "abcdefgh\nijklmnop", keptLimits(2, 9, true, true), "abgh\nijop", false},
      {"marks_capped", "a" + repeated(kAcute, 10) + "b" + kAcute, keptLimits(9, 9, false, false, 3),
       "a" + repeated(kAcute, 3) + "b" + kAcute, false},
      {"cut_keeps_marks", "a" + kAcute + "b" + kAcute + "c", keptLimits(2, 1, false, false),
       "a" + kAcute + "b" + kAcute, true},
      {"multibyte_whole", "漫画漫画漫画", keptLimits(4, 1, false, false), "漫画漫画", true},
      {"invalid_bytes_count", std::string("\xff\xfe\xfd\xfc", 4), keptLimits(3, 1, false, false),
       std::string("\xff\xfe\xfd", 3), true},
  };
  for (const auto& c : cases) {
    const ShownText shown(c.text, c.limits);
    EXPECT_EQ(shown.text(), c.kept) << c.name;
    // The two flags differ: isCut is true when anything was left out, endIsCut only when the text
    // stops early. "abcdef" shortened to "ab" inside its paragraph sets the first and not the
    // second, because the last paragraph is still reached.
    EXPECT_EQ(shown.isCut(), c.kept != c.text) << c.name;
    EXPECT_EQ(shown.endIsCut(), c.endCut) << c.name;
  }
}

TEST(ShownText, MapsOffsetsAcrossWhatWasLeftOut) {
  // "x😀" + 40 marks + "y\n" + "abcdefgh": the marks after the third are
  // left out, and the second paragraph keeps its first and last three.
  const std::string text = "x\xF0\x9F\x98\x80" + repeated(kAcute, 40) + "y\nabcdefgh";
  // Three characters a line fit x, the emoji and y, so the first paragraph loses nothing but
  // marks. The second has eight letters and loses d and e.
  const ShownText shown(text, keptLimits(3, 9, true, true, 3));
  // Kept bytes: x at 0, the emoji at 1 to 4, three 2-byte marks at 5 to 10, y at 11, the newline
  // at 12, abc from 13, fgh from 16, and the end at 19. The tables below rest on this layout, so a
  // mismatch stops the test here.
  ASSERT_EQ(shown.text(), "x\xF0\x9F\x98\x80" + repeated(kAcute, 3) + "y\nabcfgh");
  // Original UTF-16 indexes: x 0, the pair 1-2, marks 3..42, y 43, \n 44, a 45 ... h 52.
  const std::pair<size_t, size_t> unitToByte[] = {{0, 0},   {1, 1},   {3, 5},   {6, 11},  {20, 11}, {43, 11},
                                                  {44, 12}, {45, 13}, {48, 16}, {50, 16}, {52, 18}, {53, 19}};
  // A unit that was left out maps to the byte where the kept text resumes. Unit 20 is a dropped
  // mark and gives 11, the byte of y; unit 48 is the dropped d and gives 16, the byte of f.
  for (const auto& [unit, byte] : unitToByte) EXPECT_EQ(shown.byteOfUnit(unit), byte) << unit;
  const std::pair<size_t, size_t> byteToUnit[] = {{0, 0}, {1, 1}, {5, 3}, {11, 43}, {13, 45}, {16, 50}, {19, 53}};
  // Going back, a byte at a gap gives the unit after the gap: 11 is y at unit 43, not the first
  // dropped mark at unit 6. Dropped units therefore do not survive a round trip.
  for (const auto& [byte, unit] : byteToUnit) EXPECT_EQ(shown.unitOfByte(byte), unit) << byte;
}

// The same box drawn from the whole text by one Pango layout, as
// NSStringDrawing sets it up.
struct Box {
  const char* name;
  // A function, so the long string is built when a test runs and not while the table is set up.
  std::function<std::string()> text;
  double width, height;
  NSLineBreakMode mode;
};

// Steps of 7 through 26 letters visit the whole alphabet before repeating (a, h, o, v, c and so
// on), so a piece taken from the wrong place shows up in the pixels. The capitals at the end mark
// the tail, which head and middle truncation must keep. The result is 3 bytes longer than asked:
// 3000 gives 3003.
std::string mixedWord(size_t bytes) {
  std::string out;
  for (size_t i = 0; out.size() < bytes; ++i) out += char('a' + (i * 7) % 26);
  return out + "END";
}

class ShownTextDrawing : public ::testing::TestWithParam<Box> {
 protected:
  UIFont::Ptr font = UIFont::systemFontOfSize(17);

  // Pixels of the whole text laid out and drawn at once.
  CGImageRef reference(const std::string& text, const Box& box) const {
    // Scale 1 makes one point one pixel, and drawn uses the same size and scale, so the two
    // bitmaps compare pixel by pixel.
    UIGraphicsBeginImageContextWithOptions({box.width, box.height}, false, 1);
    cairo_t* cr = UIGraphicsGetCurrentContext()->cairo();
    auto layout = createLayout();
    auto desc = fontDescription(*font, text);
    pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    pango_layout_set_font_description(layout.get(), desc.get());
    pango_layout_set_width(layout.get(), toPango(box.width));
    pango_layout_set_wrap(layout.get(), box.mode == NSLineBreakByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    // Relies on the enum's order: the three truncating modes come after the wrapping and clipping
    // ones.
    const bool ellipsized = box.mode >= NSLineBreakByTruncatingHead;
    if (ellipsized) {
      pango_layout_set_ellipsize(layout.get(), box.mode == NSLineBreakByTruncatingHead     ? PANGO_ELLIPSIZE_START
                                               : box.mode == NSLineBreakByTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                           : PANGO_ELLIPSIZE_END);
      // Without a height Pango ellipsizes each paragraph to a single line. With one, it fills the
      // lines that fit and puts the ellipsis where the text has to be shortened.
      pango_layout_set_height(layout.get(), toPango(box.height));
    }
    // The lines that fit the box.
    double bottom = 0;
    for (const auto& line : lineBoxes(layout.get())) {
      // The first line is kept even when it is taller than the box, since bottom is still 0 then.
      // The small tolerance keeps a line whose bottom misses the edge by rounding alone.
      if (bottom > 0 && line.top + line.height > box.height + 1e-3) break;
      bottom = line.top + line.height;
    }
    // Only the lower edge is meant to cut. The 10 extra points on either side keep the clip away
    // from glyphs that overhang their line. With lines of 20 points in a box of 64, the clip would
    // end at 60 and hide a partial fourth line.
    cairo_rectangle(cr, -10, 0, box.width + 20, bottom);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout.get());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image->CGImage();
  }

  CGImageRef drawn(const std::string& text, const Box& box) const {
    UIGraphicsBeginImageContextWithOptions({box.width, box.height}, false, 1);
    NSStringDrawing::drawInRect(text, CGRectMake(0, 0, box.width, box.height), font, box.mode);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image->CGImage();
  }
};

TEST_P(ShownTextDrawing, DrawsAndMeasuresWhatTheWholeTextWould) {
  const Box& box = GetParam();
  const std::string text = box.text();
  const auto want = reference(text, box), got = drawn(text, box);
  ASSERT_TRUE(want && got);
  int differing = 0, inked = 0;
  for (int y = 0; y < int(box.height); ++y)
    for (int x = 0; x < int(box.width); ++x) {
      const auto a = want->pixelAt(x, y), b = got->pixelAt(x, y);
      // Only alpha is compared, so the fill colour that each side uses does not matter.
      differing += a.a != b.a;
      inked += a.a > 0;
    }
  // Two blank images would also be equal, so some ink is required.
  EXPECT_GT(inked, 50);
  EXPECT_EQ(differing, 0);

  // Measured in the box, as one line, and unwrapped.
  const auto layout = [&](double width) {
    auto l = createLayout();
    auto desc = fontDescription(*font, text);
    pango_layout_set_text(l.get(), text.data(), int(text.size()));
    pango_layout_set_font_description(l.get(), desc.get());
    pango_layout_set_width(l.get(), width < 0 ? -1 : toPango(width));
    // No height is set here, so the first paragraph becomes one ellipsized line, and front() is
    // that line. A negative width means no wrapping and no ellipsis.
    if (width >= 0) pango_layout_set_ellipsize(l.get(), PANGO_ELLIPSIZE_END);
    return lineBoxes(l.get()).front();
  };
  // The expected size is rounded up to whole points. Taking off 1e-6 first keeps noise from adding
  // a point: 120.0000001 gives 120, not 121.
  const auto oneLine = layout(box.width);
  EXPECT_EQ(NSStringDrawing::sizeWithFontForWidth(text, font, box.width, NSLineBreakByTruncatingTail),
            CGSizeMake(std::min(box.width, std::ceil(oneLine.width - 1e-6)), std::ceil(oneLine.height - 1e-6)));
  // The first line stands for the whole text, because the non-empty paragraphs within each box's
  // text are identical and so equally wide. Very long lines are held to kMaxLineWidth.
  const auto unwrapped = layout(-1);
  EXPECT_EQ(NSStringDrawing::sizeWithFont(text, font).width,
            std::min(PiecewiseLayout::kMaxLineWidth, std::ceil(unwrapped.width - 1e-6)));
}

// The long words have no spaces to break at, one letter carries 2000 marks, and other rows bring
// many paragraphs or plain prose. "short" fits its box whole and checks that text needing no cut
// is left alone.
const Box kBoxes[] = {
    {"word_tail", [] { return mixedWord(3000); }, 300, 30, NSLineBreakByTruncatingTail},
    {"word_head", [] { return mixedWord(3000); }, 300, 30, NSLineBreakByTruncatingHead},
    {"word_middle", [] { return mixedWord(3000); }, 300, 30, NSLineBreakByTruncatingMiddle},
    {"word_three_lines_tail", [] { return mixedWord(3000); }, 200, 64, NSLineBreakByTruncatingTail},
    {"word_wrapped", [] { return mixedWord(3000); }, 200, 90, NSLineBreakByCharWrapping},
    {"marks_on_one_letter", [] { return "a" + repeated(kAcute, 2000) + "bc"; }, 300, 30, NSLineBreakByTruncatingTail},
    {"many_lines_tail", [] { return repeated("第几行 line\n", 300); }, 200, 64, NSLineBreakByTruncatingTail},
    // Many lines above the ellipsis, in a box that ends between lines.
    {"word_many_lines_tail", [] { return mixedWord(6000); }, 300, 400, NSLineBreakByTruncatingTail},
    {"word_many_lines_head", [] { return mixedWord(6000); }, 300, 400, NSLineBreakByTruncatingHead},
    {"word_many_lines_middle", [] { return mixedWord(6000); }, 300, 400, NSLineBreakByTruncatingMiddle},
    {"latin_prose_tail", [] { return repeated("latin words here and there ", 400); }, 250, 333, NSLineBreakByTruncatingTail},
    {"paragraphs_middle", [] { return repeated(mixedWord(700) + "\n", 6); }, 280, 300, NSLineBreakByTruncatingMiddle},
    {"short_word", [] { return std::string("short"); }, 300, 30, NSLineBreakByTruncatingTail},
};
// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Boxes, ShownTextDrawing, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

// With no height, or a taller one, a text measures and draws the lines
// that fit in kMaxMeasuredHeight: as a text cut after them would.
TEST(ShownTextMeasuring, StopsAtTheTallestMeasuredHeight) {
  const auto font = UIFont::systemFontOfSize(15);
  const std::string line = "第几行 a short line\n";
  const std::string text = repeated(line, 100000);
  // Stands for a caller that sets no height limit.
  const CGFloat unbounded = std::numeric_limits<float>::max();
  const CGSize measured = NSStringDrawing::sizeWithFont(text, font, CGSizeMake(300, unbounded));
  EXPECT_LE(measured.height, NSStringDrawing::kMaxMeasuredHeight);
  const int lines = NSStringDrawing::lineCount(text, font, 300);
  ASSERT_GT(lines, 100);
  // The number of lines counted in the long text decides where the shorter one ends, so both
  // should fill the same height.
  const std::string cut = repeated(line, size_t(lines));
  const struct {
    const char* name;
    CGSize got, want;
  } cases[] = {
      {"in_a_width", measured, NSStringDrawing::sizeWithFont(cut, font, CGSizeMake(300, unbounded))},
      {"taller_than_the_cap", NSStringDrawing::sizeWithFont(text, font, CGSizeMake(300, 50000)),
       NSStringDrawing::sizeWithFont(cut, font, CGSizeMake(300, 50000))},
      {"unwrapped", NSStringDrawing::sizeWithFont(text, font), NSStringDrawing::sizeWithFont(cut, font)},
      {"ellipsized_lines", NSStringDrawing::sizeWithFont(text, font, CGSizeMake(300, unbounded), NSLineBreakByTruncatingTail),
       NSStringDrawing::sizeWithFont(cut, font, CGSizeMake(300, unbounded), NSLineBreakByTruncatingTail)},
  };
  // Equal sizes alone could come from stopping too early in both. The height must also come within
  // two lines of the cap, which shows that the cap ended the text.
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_GT(c.got.height, NSStringDrawing::kMaxMeasuredHeight - 2 * font->lineHeight()) << c.name;
  }
  EXPECT_EQ(NSStringDrawing::lineCount(cut, font, 300), lines);
}

// A frame shows the same range of a 1 MB word as of its first few thousand
// letters, which it lays out whole.
TEST(ShownTextCoreText, LongWordShowsTheRangeItsPrefixShows) {
  const std::string word = mixedWord(1 << 20);
  const auto rangeOf = [](const std::string& text, CTLineBreakMode mode) {
    NSMutableAttributedString s(text);
    CTParagraphStyle style;
    style.lineBreakMode = mode;
    s.addAttribute(kCTParagraphStyleAttributeName, style, {0, s.length()});
    // Leaves the first and last ten units uncoloured, so the text has three attribute runs and the
    // cut must cope with runs that reach far past the frame. The text must be longer than 20 units
    // for this range to make sense.
    s.addAttribute(kCTForegroundColorAttributeName, UIColor::redColor(), {10, s.length() - 20});
    const auto frame = CTFramesetterCreateFrame(CTFramesetterCreateWithAttributedString(s), {0, 0},
                                                CGRectMake(0, 0, 300, 100));
    return std::make_pair(CTFrameGetVisibleStringRange(frame), CTFrameGetLineCount(frame));
  };
  const auto [wrapped, lines] = rangeOf(word, kCTLineBreakByCharWrapping);
  const auto [prefix, prefixLines] = rangeOf(word.substr(0, 3000), kCTLineBreakByCharWrapping);
  EXPECT_EQ(wrapped.length, prefix.length);
  // Fewer than 1000 of the prefix's 3000 letters show, so the frame filled up before the prefix
  // ran out and the comparison is fair.
  EXPECT_LT(prefix.length, 1000);
  EXPECT_EQ(lines, prefixLines);
  // Truncated, the one line stands for the whole paragraph.
  const auto [truncated, oneLine] = rangeOf(word + "\nnext", kCTLineBreakByTruncatingTail);
  // The range counts the letters hidden by the ellipsis too. The 5 is the newline plus "next", and
  // as the text is ASCII its bytes and UTF-16 units are equal in number.
  EXPECT_EQ(truncated.length, word.size() + 5);
  EXPECT_EQ(oneLine, 2u);
}

}  // namespace
