// Fonts, plain-text measurement and drawing, and the Core Text stand-in.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "graphics/CGContext.h"
#include "graphics/CoreText.h"
#include "graphics/NSStringDrawing.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"

using namespace NSStringDrawing;

namespace {
// Checks fonts, measuring and drawing mostly through relations, such as one size against another
// or a height against a line count, so few results depend on exact glyph metrics. Drawing tests
// paint into an image context and count pixels by colour or alpha. The Core Text tests follow one
// chain: an attributed string makes a framesetter, which either suggests a size or makes a frame,
// and lines and visible ranges are read from that frame. Some tests need particular font families
// to be installed.
const std::string kCjk = "漫画阅读器里的每一页都应该在给定的宽度之内正确换行，不会超出边界。";
const std::string kLatin = "The quick brown fox jumps over the lazy dog again and again";

// Gives the whole text one font and one paragraph style, so that two results for the same text and
// size differ by line spacing alone.
std::shared_ptr<NSMutableAttributedString> attributed(const std::string& text, double size, double lineSpacing) {
  auto s = std::make_shared<NSMutableAttributedString>(text);
  s->addAttribute(kCTFontAttributeName, UIFont::fontWithName("Helvetica-Light", size), {0, s->length()});
  CTParagraphStyle style;
  style.lineSpacing = lineSpacing;
  s->addAttribute(kCTParagraphStyleAttributeName, style, {0, s->length()});
  return s;
}
}  // namespace

TEST(UIFont, PlatformNamesMapAndUnknownNamesAreNil) {
  const auto light = UIFont::fontWithName("Helvetica-Light", 15);
  ASSERT_TRUE(light);
  EXPECT_EQ(light->pointSize(), 15);
  EXPECT_EQ(light->weight(), UIFont::Weight::Light);
  EXPECT_EQ(light->fontName(), "Helvetica-Light");
  EXPECT_TRUE(UIFont::boldSystemFontOfSize(12)->isBold());
  // An unknown name gives a null font, not a fallback, so callers can tell that it is missing.
  EXPECT_FALSE(UIFont::fontWithName("No-Such-Font", 12));
  EXPECT_TRUE(UIFont::fontWithName("DejaVu Sans", 12));  // an installed family by its own name
  // Two separate lookups count as equal when name and size agree. The next check shows that the
  // size is part of the comparison.
  EXPECT_TRUE(UIFont::isEqual(light, UIFont::fontWithName("Helvetica-Light", 15)));
  EXPECT_FALSE(UIFont::isEqual(light, light->fontWithSize(16)));
}

TEST(UIFont, MetricsScaleWithSize) {
  const auto f14 = UIFont::systemFontOfSize(14), f28 = UIFont::systemFontOfSize(28);
  EXPECT_GT(f14->ascender(), 0);
  // The descender is measured from the baseline upwards, so it is negative below it.
  EXPECT_LT(f14->descender(), 0);
  // For 14 points the line height must lie between 12.6 and 22.4, a range wide enough for
  // different installed fonts.
  EXPECT_GT(f14->lineHeight(), 14 * 0.9);
  EXPECT_LT(f14->lineHeight(), 14 * 1.6);
  // A whole point of slack leaves room for rounding in either size.
  EXPECT_NEAR(f28->lineHeight(), 2 * f14->lineHeight(), 1.0);
}

TEST(NSStringDrawing, SingleLineWidthGrowsWithTextAndSize) {
  const auto font = UIFont::systemFontOfSize(14);
  const CGSize a = sizeWithFont("Hello", font), b = sizeWithFont("Hello, world", font);
  EXPECT_GT(a.width, 0);
  EXPECT_GT(b.width, a.width);
  // On one line the height comes from the font and not from which letters are used.
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.width, std::ceil(a.width));  // whole points
  // Twice the font size does not give exactly twice the width once both are rounded up. Widths of
  // 30.2 and 60.4 would become 31 and 61, a ratio below 2, so 1.8 is asked for.
  EXPECT_GT(sizeWithFont("Hello", UIFont::systemFontOfSize(28)).width, a.width * 1.8);
  EXPECT_EQ(sizeWithFont("", font), CGSizeZero);
  // Invalid UTF-8 is measured, not rejected.
  EXPECT_GT(sizeWithFont(std::string("ab\xff\xfe", 4), font).width, 0);
}

struct WrapCase {
  const char* name;
  // Points at one of the strings above, which live as long as the program, so a case can be set up
  // without copying the text.
  const std::string* text;
  NSLineBreakMode mode;
  double width;
};
// GoogleTest finds this by argument type and prints the name when a case fails. Without it, the
// raw bytes of the struct would be printed.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class Wrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, StaysInsideTheWidthOnSeveralLines) {
  const auto& c = GetParam();
  const auto font = UIFont::systemFontOfSize(14);
  const CGSize one = sizeWithFont(*c.text, font);
  // The height of 10000 is far more than these texts need, so only the width shapes the result.
  const CGSize wrapped = sizeWithFont(*c.text, font, CGSizeMake(c.width, 10000), c.mode);
  EXPECT_LE(wrapped.width, c.width);
  // Two lines are about twice as high as one, so 1.5 separates wrapped from unwrapped without
  // fixing the exact line pitch. The line count is then asked for separately and must agree.
  EXPECT_GT(wrapped.height, one.height * 1.5);
  EXPECT_GT(lineCount(*c.text, font, c.width, c.mode), 1);
}

// Chinese text can break between most characters and Latin text at its spaces, so both scripts are
// tried in both wrapping modes.
INSTANTIATE_TEST_SUITE_P(Modes, Wrapping,
                         ::testing::Values(WrapCase{"cjk_word", &kCjk, NSLineBreakByWordWrapping, 100},
                                           WrapCase{"cjk_char", &kCjk, NSLineBreakByCharWrapping, 100},
                                           WrapCase{"latin_word", &kLatin, NSLineBreakByWordWrapping, 120},
                                           WrapCase{"latin_char", &kLatin, NSLineBreakByCharWrapping, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NSStringDrawing, HeightLimitAndTruncation) {
  const auto font = UIFont::systemFontOfSize(14);
  const double line = sizeWithFont("X", font).height;
  // Two and a half lines are allowed, and a line that fits only in part is not counted. The result
  // must lie between 1.5 and 2.5 lines, which leaves just two.
  const CGSize limited = sizeWithFont(kCjk, font, CGSizeMake(100, line * 2.5), NSLineBreakByTruncatingTail);
  EXPECT_LE(limited.height, line * 2.5);
  EXPECT_GT(limited.height, line * 1.5);
  const CGSize oneLine = sizeWithFontForWidth(kLatin, font, 80, NSLineBreakByTruncatingTail);
  EXPECT_LE(oneLine.width, 80);
  // Truncated to a width, the long sentence is as high as a single letter, so it did not wrap.
  EXPECT_EQ(oneLine.height, line);
  // A word longer than the width breaks inside itself rather than overflowing.
  const CGSize longWord = sizeWithFont("Supercalifragilisticexpialidocious", font, CGSizeMake(60, 1000));
  EXPECT_LE(longWord.width, 60);
}

TEST(NSStringDrawing, DrawsInTheFillColourInsideTheRect) {
  UIGraphicsBeginImageContextWithOptions({200, 40}, false, 1);
  // The colour belongs to the current context, so it is set after the context begins and before
  // the text is drawn.
  UIColor::redColor()->setFill();
  drawInRect("■■■■ MMMM", CGRectMake(0, 0, 200, 40), UIFont::boldSystemFontOfSize(30), NSLineBreakByWordWrapping,
             NSTextAlignmentCenter);
  const auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  int red = 0, left = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      const auto p = image->CGImage()->pixelAt(x, y);
      // Counts pixels that are nearly solid red. Blended edge pixels are passed over, as their
      // values vary with antialiasing.
      if (p.a > 200 && p.r > 200 && p.g < 60) {
        ++red;
        if (x < 15) ++left;
      }
    }
  EXPECT_GT(red, 100);
  EXPECT_EQ(left, 0);  // centred, so nothing at the far left
}

TEST(CoreText, SuggestedSizeWrapsAndLineSpacingAddsBetweenLines) {
  // The same text and width with 0 and 4 points of spacing break into the same lines, so the
  // heights can be subtracted below.
  const auto plain = attributed(kCjk, 14, 0), spaced = attributed(kCjk, 14, 4);
  CFRange fit;
  const CGSize a = CTFramesetterSuggestFrameSizeWithConstraints(CTFramesetterCreateWithAttributedString(*plain),
                                                                CFRangeMake(0, 0), CGSizeMake(100, 1e9), &fit);
  const CGSize b = CTFramesetterSuggestFrameSizeWithConstraints(CTFramesetterCreateWithAttributedString(*spaced),
                                                                CFRangeMake(0, 0), CGSizeMake(100, 1e9), nullptr);
  EXPECT_LE(a.width, 100);
  EXPECT_EQ(fit, CFRangeMake(0, plain->length()));
  // The frame is exactly as high as the size suggested for it, and must still hold every line: a
  // suggested size has to be enough to show the whole text.
  auto frame = CTFramesetterCreateFrame(CTFramesetterCreateWithAttributedString(*plain), CFRangeMake(0, 0),
                                        CGRectMake(0, 0, 100, a.height));
  const size_t lines = CTFrameGetLineCount(frame);
  // With a single line the spacing check below would expect 0 and prove nothing.
  ASSERT_GT(lines, 1u);
  // Spacing goes between lines and not after the last one: 5 lines would add 4 * 4 = 16 points.
  EXPECT_NEAR(b.height - a.height, 4.0 * double(lines - 1), 0.01);
  EXPECT_EQ(CTFrameGetVisibleStringRange(frame), CFRangeMake(0, plain->length()));
  // Line origins are y up: the first line is highest.
  const auto origins = CTFrameGetLineOrigins(frame);
  ASSERT_EQ(origins.size(), lines);
  EXPECT_GT(origins.front().y, origins.back().y);
}

TEST(CoreText, AFrameShowsOnlyTheLinesThatFit) {
  const auto s = attributed(kCjk, 14, 0);
  auto setter = CTFramesetterCreateWithAttributedString(*s);
  // Laying out just the first character, with no practical limit, gives the height of one line.
  const double lineHeight = CTFramesetterSuggestFrameSizeWithConstraints(setter, {0, 1}, {1e9, 1e9}).height;
  // Two lines fit with one point to spare. The third does not, and must be left out whole.
  auto frame = CTFramesetterCreateFrame(setter, CFRangeMake(0, 0), CGRectMake(0, 0, 100, lineHeight * 2 + 1));
  EXPECT_EQ(CTFrameGetLineCount(frame), 2u);
  const CFRange visible = CTFrameGetVisibleStringRange(frame);
  EXPECT_GT(visible.length, 0u);
  EXPECT_LT(visible.length, s->length());
}

TEST(CoreText, RangesTakeTheirOwnColourAndTheLaterAttributeWins) {
  NSMutableAttributedString s("■■■■■■");
  s.addAttribute(kCTFontAttributeName, UIFont::systemFontOfSize(30), {0, 6});
  s.addAttribute(kCTForegroundColorAttributeName, UIColor::blueColor(), {0, 6});
  // Later attributes replace earlier ones where they overlap. After the three colours are set,
  // units 0 and 1 are red, 2 and 3 blue, 4 and 5 green.
  s.addAttribute(kCTForegroundColorAttributeName, UIColor::redColor(), {0, 2});
  EXPECT_TRUE(UIColor::isEqual(s.foregroundColorAtIndex(1), UIColor::redColor()));
  EXPECT_TRUE(UIColor::isEqual(s.foregroundColorAtIndex(2), UIColor::blueColor()));
  s.addAttribute(kCTForegroundColorAttributeName, UIColor::greenColor(), {4, 100});  // cut to the text
  EXPECT_TRUE(UIColor::isEqual(s.foregroundColorAtIndex(5), UIColor::greenColor()));

  // Draw as a label does: flip the context, then draw the frame.
  UIGraphicsBeginImageContextWithOptions({300, 50}, false, 1);
  auto c = UIGraphicsGetCurrentContext();
  CGContextSetTextMatrix(c, CGAffineTransformIdentity);
  // Core Text places lines with y growing upwards. The move and the flip turn y into 50 - y, so a
  // line at height 45 lands 5 points below the top edge of the image.
  CGContextTranslateCTM(c, 0, 50);
  CGContextScaleCTM(c, 1, -1);
  CTFrameDraw(CTFramesetterCreateFrame(CTFramesetterCreateWithAttributedString(s), {0, 0}, CGRectMake(0, 0, 300, 50)),
              c);
  const auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // Columns: the first two glyphs red, the next two blue, the last green; the text is upright at the top.
  auto dominant = [&](int x0, int x1) {
    int r = 0, g = 0, b = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = x0; x < x1; ++x) {
        const auto p = image->CGImage()->pixelAt(x, y);
        // Partly covered edge pixels mix with the background and would blur the count.
        if (p.a < 200) continue;
        if (p.r > 200 && p.g < 60 && p.b < 60) ++r;
        if (p.b > 200 && p.r < 60 && p.g < 60) ++b;
        if (p.g > 200 && p.r < 60 && p.b < 60) ++g;
      }
    // Red has to outnumber both other colours. Otherwise blue wins if it beats green, green wins
    // if it is there at all, and a dash means that no solid pixel was found.
    return r > g && r > b ? 'r' : b > g ? 'b' : g > 0 ? 'g' : '-';
  };
  // The measured width of one square locates the columns. The 2 pixels left out at each end keep
  // neighbouring colours apart: a width of 30 would give columns 2 to 57 for red and 62 to 117 for
  // blue.
  const double glyph = NSStringDrawing::sizeWithFont("■", UIFont::systemFontOfSize(30)).width;
  EXPECT_EQ(dominant(2, int(glyph * 2) - 2), 'r');
  EXPECT_EQ(dominant(int(glyph * 2) + 2, int(glyph * 4) - 2), 'b');
  EXPECT_EQ(dominant(int(glyph * 4) + 2, int(glyph * 6) - 2), 'g');
  int top = 0, bottom = 0;
  for (int x = 0; x < 300; ++x) {
    // Compares the upper half with the last five rows. Text drawn at the wrong end of the frame
    // would put its ink in those rows.
    for (int y = 0; y < 25; ++y) top += image->CGImage()->pixelAt(x, y).a > 200;
    for (int y = 45; y < 50; ++y) bottom += image->CGImage()->pixelAt(x, y).a > 200;
  }
  EXPECT_GT(top, bottom);
}

TEST(CoreText, ParagraphSettingsFromAList) {
  // The values arrive as plain numbers, and the checks below tie them to the enums: alignment 2 is
  // centred, line break mode 4 truncates the tail.
  const auto style = CTParagraphStyleCreate({{kCTParagraphStyleSpecifierAlignment, 2},
                                             {kCTParagraphStyleSpecifierLineBreakMode, 4},
                                             {kCTParagraphStyleSpecifierLineSpacing, 3},
                                             {kCTParagraphStyleSpecifierBaseWritingDirection, 0}});
  EXPECT_EQ(style.alignment, kCTTextAlignmentCenter);
  EXPECT_EQ(style.lineBreakMode, kCTLineBreakByTruncatingTail);
  EXPECT_EQ(style.lineSpacing, 3);
  EXPECT_EQ(style.baseWritingDirection, kCTWritingDirectionLeftToRight);

  // Tail truncation keeps a paragraph on one line in a framesetter.
  NSMutableAttributedString s(kLatin);
  s.addAttribute(kCTParagraphStyleAttributeName, style, {0, s.length()});
  auto setter = CTFramesetterCreateWithAttributedString(s);
  // The frame is 200 points high, so it is truncation and not lack of room that keeps the sentence
  // to one line.
  auto frame = CTFramesetterCreateFrame(setter, {0, 0}, CGRectMake(0, 0, 100, 200));
  EXPECT_EQ(CTFrameGetLineCount(frame), 1u);
}

TEST(CoreText, UnicodeRangesCountUtf16Units) {
  NSMutableAttributedString s("a😀b");  // the emoji is two UTF-16 units
  EXPECT_EQ(s.length(), 4u);
  // Unit 0 is a, units 1 and 2 are the emoji, and unit 3 is b. Counted in characters, b would be
  // at 2 and this range would miss it.
  s.addAttribute(kCTForegroundColorAttributeName, UIColor::redColor(), {3, 1});
  EXPECT_FALSE(s.foregroundColorAtIndex(2));
  EXPECT_TRUE(s.foregroundColorAtIndex(3));
  // Attributes move with their text: the substring starts at unit 1, so the red b goes from unit 3
  // to unit 2.
  const auto sub = s.attributedSubstringFromRange({1, 3});
  EXPECT_EQ(sub.string(), "😀b");
  EXPECT_TRUE(sub.foregroundColorAtIndex(2));
}

// Core Text lays out at most kCoreTextMaxLaidOutHeight points down and
// wraps at most 8192 points wide: a taller frame, or a size asked for a
// taller or an unlimited height, holds what that height holds, exactly.
TEST(CoreText, LaysOutNoDeeperNorWiderThanItsLimits) {
  std::string lines;
  // The lines carry different numbers and are many enough to run past the height limit, which the
  // last visible-range check confirms.
  for (int i = 0; i < 1000; ++i) lines += "第" + std::to_string(i) + "行\n";
  std::string word;
  // A word without spaces, so that only the width limit can decide where it breaks.
  for (std::size_t i = 0; word.size() < 3000; ++i) word += char('a' + (i * 7) % 26);
  const auto setterOf = [](const std::string& text) {
    // The attributed string is a temporary that ends with this statement, so the returned
    // framesetter must not depend on it afterwards.
    return CTFramesetterCreateWithAttributedString(*attributed(text, 15, 4));
  };
  const auto lineSetter = setterOf(lines);
  const double cap = kCoreTextMaxLaidOutHeight;
  const struct {
    const char* name;
    CGSize asked, same;  // what is asked, and what it stands for
  } sizes[] = {
      {"unlimited height", {300, 1e30}, {300, cap}},
      {"taller than the limit", {300, 5e5}, {300, cap}},
      {"negative height", {300, -1}, {300, cap}},
  };
  for (const auto& c : sizes) {
    CFRange fit{}, capped{};
    const CGSize got = CTFramesetterSuggestFrameSizeWithConstraints(lineSetter, {0, 0}, c.asked, &fit);
    // An unlimited, a very large and a negative height must each give the same size and the same
    // fitted range as asking for the limit itself.
    EXPECT_EQ(got, CTFramesetterSuggestFrameSizeWithConstraints(lineSetter, {0, 0}, c.same, &capped)) << c.name;
    EXPECT_EQ(fit, capped) << c.name;
    EXPECT_LE(got.height, cap) << c.name;
    // One line of 15-point text with 4 points of spacing is well under 40 points, so the result
    // has to come close to the limit and not stop early.
    EXPECT_GT(got.height, cap - 40) << c.name;
  }
  // A frame taller than the limit shows the lines of one as tall as it.
  const auto tall = CTFramesetterCreateFrame(lineSetter, {0, 0}, CGRectMake(0, 0, 300, 1e6));
  const auto capped = CTFramesetterCreateFrame(lineSetter, {0, 0}, CGRectMake(0, 0, 300, cap));
  EXPECT_EQ(CTFrameGetLineCount(tall), CTFrameGetLineCount(capped));
  EXPECT_GT(CTFrameGetLineCount(tall), 100u);
  EXPECT_EQ(CTFrameGetVisibleStringRange(tall), CTFrameGetVisibleStringRange(capped));
  // Part of the text remains hidden, so it was the limit that ended the frame and not the end of
  // the text.
  EXPECT_LT(CTFrameGetVisibleStringRange(tall).length, NSAttributedString(lines).length());

  // A 3000-letter word wraps at 8192 points when asked for more.
  const auto wordSetter = setterOf(word);
  const CGSize wide = CTFramesetterSuggestFrameSizeWithConstraints(wordSetter, {0, 0}, {100000, 1e30});
  EXPECT_EQ(wide, CTFramesetterSuggestFrameSizeWithConstraints(wordSetter, {0, 0}, {8192, 1e30}));
  EXPECT_LE(wide.width, 8192);
  // The height of one letter's line is the measure here. More than twice that shows that the word
  // did break over several lines.
  EXPECT_GT(wide.height, 2 * CTFramesetterSuggestFrameSizeWithConstraints(wordSetter, {0, 1}, {1e30, 1e30}).height);
}

// Mixed Chinese and Latin text comes in one family and weight: a light or
// regular system font draws "第0条" exactly as the CJK family itself does
// (no thin Latin digit beside regular ideographs), through the plain string
// drawing and through Core Text; Latin text alone keeps its Latin face.
TEST(MixedText, LatinBesideChineseTakesTheChineseFamily) {
  const auto drawn = [](const std::string& text, const UIFont::Ptr& font, bool coreText) {
    auto context = CGContext::createImageContext({160, 50}, false, 1);
    // drawInRect paints into the current context, so the new one is made current. CTFrameDraw is
    // handed its context directly. No flip is applied for Core Text, which does no harm because
    // each image is compared only with one drawn the same way.
    UIGraphicsPushContext(context);
    if (coreText) {
      NSMutableAttributedString s(text);
      s.addAttribute(kCTFontAttributeName, font, {0, s.length()});
      auto frame = CTFramesetterCreateFrame(CTFramesetterCreateWithAttributedString(s), CFRangeMake(0, 0),
                                            CGRectMake(0, 0, 160, 50));
      CTFrameDraw(frame, context);
    } else {
      drawInRect(text, CGRectMake(0, 0, 160, 50), font, NSLineBreakByWordWrapping, NSTextAlignmentLeft);
    }
    UIGraphicsPopContext();
    return context->makeImage();
  };
  // Adds up alpha, so heavier strokes give a larger sum whatever their colour.
  const auto ink = [](const CGImageRef& image) {
    long sum = 0;
    for (int y = 0; y < image->height(); ++y)
      for (int x = 0; x < image->width(); ++x) sum += image->pixelAt(x, y).a;
    return sum;
  };
  // Walks the size of the first image, so both must be equally large, as all images made by drawn
  // are.
  const auto same = [&](const CGImageRef& a, const CGImageRef& b) {
    for (int y = 0; y < a->height(); ++y)
      for (int x = 0; x < a->width(); ++x)
        if (a->pixelAt(x, y).a != b->pixelAt(x, y).a) return false;
    return true;
  };
  const auto cjk = UIFont::fontWithName("WenQuanYi Micro Hei", 30);
  // The comparisons need this family to be installed, so the test stops here without it.
  ASSERT_TRUE(cjk);
  struct Case {
    const char* font;
    bool coreText;
  };
  for (const auto& c : {Case{"Helvetica-Light", false}, Case{"Helvetica-Light", true}, Case{"Helvetica", false},
                        Case{"Helvetica", true}}) {
    SCOPED_TRACE(std::string(c.font) + (c.coreText ? " core text" : " string drawing"));
    const auto font = UIFont::fontWithName(c.font, 30);
    const auto mixed = drawn("第0条 ok", font, c.coreText);
    // Guards the next check, which two empty images would also pass.
    EXPECT_GT(ink(mixed), 0);
    EXPECT_TRUE(same(mixed, drawn("第0条 ok", cjk, c.coreText)));
    // The control: without Chinese characters the two fonts must draw differently. If they were
    // the same face, the match above would mean nothing.
    EXPECT_FALSE(same(drawn("0 ok", font, c.coreText), drawn("0 ok", cjk, c.coreText)));
  }
  // The light Latin face alone is much thinner than the Chinese family's digits.
  EXPECT_LT(ink(drawn("0000", UIFont::fontWithName("Helvetica-Light", 30), false)),
            ink(drawn("0000", cjk, false)) * 3 / 4);
}
