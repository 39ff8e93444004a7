// Laying a text out in pieces gives the lines one Pango layout of the whole
// text gives (breaks, positions, pixels), for long words, many short lines
// and the paragraph settings that change how later lines sit; asked for a
// height, it stops soon after it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "graphics/PangoSupport.h"

using namespace PangoSupport;

namespace {

// A word of letters and digits without a break opportunity.
std::string pieceLongWord(size_t bytes) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string text;
  for (size_t i = 0; text.size() < bytes; ++i) text += alphabet[(i * 7) % alphabet.size()];
  return text;
}

// Short lines of Chinese and Latin, some of them wrapping at 120 points.
std::string pieceShortLines(size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i)
    text += "第" + std::to_string(i) + "条 reply" + (i % 5 == 0 ? " 漫画的评论写得很长很长会折成两行" : "") + "\n";
  return text;
}

// Words with spaces, long paragraphs with a few breaks.
std::string pieceProse(size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += i % 97 == 96 ? "end.\n" : "word" + std::to_string(i % 13) + " ";
  return text;
}

struct PieceCase {
  const char* name;
  std::string (*text)(size_t);
  int width;  // points
  int indent;
  PangoAlignment alignment;
  bool justify;
  double spacing;
  float lineSpacing;
  PangoWrapMode wrap;
};

class PiecewiseLayoutTest : public ::testing::TestWithParam<PieceCase> {
 protected:
  FontDescriptionPtr font{pango_font_description_from_string("DejaVu Sans, WenQuanYi Micro Hei 15px")};

  LayoutSpec spec(const PieceCase& c) const {
    LayoutSpec s;
    s.font = font.get();
    s.width = toPango(c.width);
    s.indent = toPango(c.indent);
    s.alignment = c.alignment;
    s.justify = c.justify;
    s.spacing = toPango(c.spacing);
    s.lineSpacing = c.lineSpacing;
    s.wrap = c.wrap;
    return s;
  }

  // The same text as one layout, set up as the pieces are.
  GPtr<PangoLayout> whole(const std::string& text, const LayoutSpec& s) const {
    auto layout = createLayout();
    pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    pango_layout_set_font_description(layout.get(), s.font);
    pango_layout_set_alignment(layout.get(), s.alignment);
    pango_layout_set_justify(layout.get(), s.justify);
    pango_layout_set_spacing(layout.get(), s.spacing);
    pango_layout_set_line_spacing(layout.get(), s.lineSpacing);
    pango_layout_set_indent(layout.get(), s.indent);
    pango_layout_set_wrap(layout.get(), s.wrap);
    pango_layout_set_width(layout.get(), s.width);
    return layout;
  }
};

TEST_P(PiecewiseLayoutTest, LinesMatchOneLayoutOfTheWholeText) {
  const auto& c = GetParam();
  const std::string text = c.text(6000);
  const LayoutSpec s = spec(c);
  auto reference = whole(text, s);
  const auto expected = lineBoxes(reference.get());
  const PiecewiseLayout laid(text, s, -1);
  ASSERT_TRUE(laid.complete());
  ASSERT_EQ(laid.lines().size(), expected.size());
  ASSERT_GT(expected.size(), 20u);
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto &got = laid.lines()[i], &want = expected[i];
    ASSERT_EQ(got.startByte, want.startByte) << i;
    EXPECT_EQ(got.endByte, want.endByte) << i;
    EXPECT_EQ(got.nextStartByte, want.nextStartByte) << i;
    EXPECT_NEAR(got.x, want.x, 0.002) << i;  // centring rounds to a Pango unit
    EXPECT_DOUBLE_EQ(got.top, want.top) << i;
    EXPECT_DOUBLE_EQ(got.baseline, want.baseline) << i;
    EXPECT_DOUBLE_EQ(got.width, want.width) << i;
    EXPECT_DOUBLE_EQ(got.height, want.height) << i;
  }

  // Asked for 200 points, it lays out a prefix reaching past them, no more
  // than a piece further.
  const PiecewiseLayout shortOne(text, s, 200);
  ASSERT_FALSE(shortOne.complete());
  ASSERT_LT(shortOne.lines().size(), expected.size());
  EXPECT_GT(shortOne.lines().back().top, 200);
  EXPECT_LT(shortOne.lines().back().startByte, 4000);
  EXPECT_EQ(shortOne.lines().back().startByte, expected[shortOne.lines().size() - 1].startByte);
}

const PieceCase kPieceCases[] = {
    {"long_word", pieceLongWord, 120, 0, PANGO_ALIGN_LEFT, false, 0, 0, PANGO_WRAP_WORD_CHAR},
    {"long_word_char_wrap", pieceLongWord, 97, 0, PANGO_ALIGN_LEFT, false, 0, 0, PANGO_WRAP_CHAR},
    {"long_word_spacing_hanging", pieceLongWord, 120, -20, PANGO_ALIGN_LEFT, false, 4, 0, PANGO_WRAP_WORD_CHAR},
    {"long_word_factor_centred", pieceLongWord, 120, -16, PANGO_ALIGN_CENTER, false, 0, 1.5f, PANGO_WRAP_WORD_CHAR},
    {"long_word_right_indented", pieceLongWord, 120, -10, PANGO_ALIGN_RIGHT, false, 0, 0, PANGO_WRAP_WORD_CHAR},
    {"short_lines", pieceShortLines, 120, 0, PANGO_ALIGN_LEFT, false, 4, 0, PANGO_WRAP_WORD_CHAR},
    {"short_lines_first_indent", pieceShortLines, 120, 24, PANGO_ALIGN_LEFT, false, 0, 1.2f, PANGO_WRAP_WORD_CHAR},
    {"prose_justified", pieceProse, 150, -12, PANGO_ALIGN_LEFT, true, 2, 0, PANGO_WRAP_WORD_CHAR},
};
INSTANTIATE_TEST_SUITE_P(Texts, PiecewiseLayoutTest, ::testing::ValuesIn(kPieceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Drawn line by line, the pieces paint the pixels the whole layout paints.
TEST(PiecewiseLayoutDrawing, PaintsWhatOneLayoutPaints) {
  FontDescriptionPtr font(pango_font_description_from_string("DejaVu Sans, WenQuanYi Micro Hei 15px"));
  LayoutSpec s;
  s.font = font.get();
  s.width = toPango(140);
  s.spacing = toPango(3);
  PangoAttrList* colours = pango_attr_list_new();
  PangoAttribute* red = pango_attr_foreground_new(65535, 0, 0);
  red->start_index = 300;
  red->end_index = 2600;  // across a piece's end
  pango_attr_list_insert(colours, red);
  s.attributes = colours;
  const std::string text = pieceLongWord(2500) + "\n" + pieceShortLines(1500);

  const auto paint = [&](const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 1400);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(surface) * 1400);
    cairo_surface_destroy(surface);
    return pixels;
  };
  auto layout = createLayout();
  pango_layout_set_text(layout.get(), text.data(), int(text.size()));
  pango_layout_set_font_description(layout.get(), s.font);
  pango_layout_set_spacing(layout.get(), s.spacing);
  pango_layout_set_wrap(layout.get(), s.wrap);
  pango_layout_set_width(layout.get(), s.width);
  pango_layout_set_attributes(layout.get(), colours);
  const auto expected = paint([&](cairo_t* cr) {
    cairo_move_to(cr, 5, 0);
    pango_cairo_show_layout(cr, layout.get());
  });
  const PiecewiseLayout laid(text, s, 1400);
  pango_attr_list_unref(colours);
  const auto got = paint([&](cairo_t* cr) { laid.drawLines(cr, laid.lines().size(), 5, 0); });
  size_t inked = 0, red_ = 0, differing = 0;
  for (size_t i = 0; i < got.size(); i += 4) {
    inked += got[i + 3] != 0;
    red_ += got[i + 2] > 100 && got[i + 1] < 50;
    differing += std::memcmp(&got[i], &expected[i], 4) != 0;
  }
  EXPECT_GT(inked, 20000u);
  EXPECT_GT(red_, 1000u);
  EXPECT_EQ(differing, 0u);
}

// Texts right to left stay in one piece; their lines are the whole layout's.
TEST(PiecewiseLayoutDrawing, RightToLeftTextIsOnePiece) {
  FontDescriptionPtr font(pango_font_description_from_string("DejaVu Sans 15px"));
  LayoutSpec s;
  s.font = font.get();
  s.width = toPango(120);
  std::string text;
  while (text.size() < 3000) text += "שלום abc עולם ";
  const PiecewiseLayout laid(text, s, 40);
  EXPECT_TRUE(laid.complete());
  auto layout = createLayout();
  pango_layout_set_text(layout.get(), text.data(), int(text.size()));
  pango_layout_set_font_description(layout.get(), s.font);
  pango_layout_set_width(layout.get(), s.width);
  pango_layout_set_wrap(layout.get(), s.wrap);
  EXPECT_EQ(laid.lines().size(), size_t(pango_layout_get_line_count(layout.get())));
}

}  // namespace
