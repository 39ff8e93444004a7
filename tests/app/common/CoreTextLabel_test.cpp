// The Core Text label: paragraph settings in the layout, measuring at a
// width, the range-colouring hook in rendered pixels, a clear background,
// and font fitting that always ends between its floor and ceiling.

#include <limits>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "common/CoreTextLabel.h"
#include "graphics/CGContext.h"

namespace {

// Stands for "no limit" in a measuring size; it is huge but finite, so arithmetic on it stays
// defined.
constexpr CGFloat kLargest = std::numeric_limits<float>::max();

class CoreTextLabelTest : public KLTest {
 protected:
  // Draws the label straight through its layer delegate method, with no window or display pass.
  // The bitmap is not opaque and has two pixels per point, so a 120 x 30 label gives 240 x 60
  // pixels and tests must double their point coordinates.
  static CGImageRef render(const CoreTextLabel::Ptr& label) {
    auto context = CGContext::createImageContext(label->bounds().size, false, 2);
    label->drawLayer(*label->layer(), context);
    return context->makeImage();
  }
};

TEST_F(CoreTextLabelTest, LineSpacingMovesEveryLaterLineDown) {
  auto label = CoreTextLabel::create(CGRectMake(0, 0, 100, 400));
  label->setText("第一行的文字很长很长很长很长很长很长很长很长很长很长很长很长");
  label->setFont(UIFont::systemFontOfSize(14));
  const CGSize plain = label->sizeThatFits(CGSizeMake(100, kLargest));
  label->setLineSpacing(4);
  const CGSize spaced = label->sizeThatFits(CGSizeMake(100, kLargest));

  // The string is built while the spacing is still 4; the plain one below is built after it goes
  // back to 0, so the order of these setters matters.
  auto framesetter = CTFramesetterCreateWithAttributedString(label->buildAttributedString());
  auto frame = CTFramesetterCreateFrame(framesetter, CFRangeMake(0, 0), CGRectMake(0, 0, 100, 400));
  const auto origins = CTFrameGetLineOrigins(frame);
  ASSERT_GE(origins.size(), 3u);
  label->setLineSpacing(0);
  auto plainFrame = CTFramesetterCreateFrame(CTFramesetterCreateWithAttributedString(label->buildAttributedString()),
                                             CFRangeMake(0, 0), CGRectMake(0, 0, 100, 400));
  const auto plainOrigins = CTFrameGetLineOrigins(plainFrame);
  // Spacing must not change where lines break, or the gaps compared by index below would belong to
  // different lines.
  ASSERT_EQ(plainOrigins.size(), origins.size());
  for (std::size_t i = 1; i < origins.size(); ++i) {
    // Core Text's y grows upwards, so the earlier line has the larger origin and the difference is
    // positive.
    const double gap = origins[i - 1].y - origins[i].y;
    const double plainGap = plainOrigins[i - 1].y - plainOrigins[i].y;
    EXPECT_NEAR(gap - plainGap, 4, 0.01) << i;
  }
  // Spacing counts between lines and not after the last: five lines grow by 4 * 4 = 16 points.
  EXPECT_NEAR(spaced.height - plain.height, 4.0 * static_cast<double>(origins.size() - 1), 0.01);
}

TEST_F(CoreTextLabelTest, SizeThatFitsWrapsAtTheGivenWidth) {
  auto label = CoreTextLabel::create(CGRectMake(0, 0, 10, 10));
  label->setText("漫画客户端的帖子正文，一段足够长的文字，会在一百点宽处折成好几行。");
  const CGSize narrow = label->sizeThatFits(CGSizeMake(100, kLargest));
  const CGSize wide = label->sizeThatFits(CGSizeMake(kLargest, kLargest));
  EXPECT_LE(narrow.width, 100);
  EXPECT_GT(narrow.width, 80);
  // With no width limit the text stays on one line, so this height is the height of a line.
  const double lineHeight = wide.height;
  EXPECT_GE(narrow.height, 4 * lineHeight - 1);  // at least four lines
  // The half point keeps a height just under a whole number of lines from wrapping round to a
  // large remainder. With lines of 20, a height of 99.7 gives 100.2 mod 20 = 0.2, near 0.5,
  // instead of 19.7.
  EXPECT_NEAR(std::fmod(narrow.height + 0.5, lineHeight), 0.5, 1.0);

  // The label is only 10 x 10 here, so matching the one-line size shows that sizeToFit does not
  // wrap at the current width.
  label->sizeToFit();
  EXPECT_EQ(label->bounds().size, wide);
  label->setText("");
  EXPECT_EQ(label->sizeThatFits(CGSizeMake(100, kLargest)).width, 0);
}

TEST_F(CoreTextLabelTest, HookColoursTheFirstTwoCharacters) {
  auto label = CoreTextLabel::create(CGRectMake(0, 0, 200, 44));
  label->setText("漫画客户端");
  label->setFont(UIFont::boldSystemFontOfSize(32));
  label->setTextColor(UIColor::blueColor());
  // The hook gets the string after the label's own attributes are in it, so its red replaces the
  // blue on the first two characters.
  label->setMasCreatedBlock([](NSMutableAttributedString& s) {
    s.addAttribute(kCTForegroundColorAttributeName, UIColor::redColor(), NSRange{0, 2});
  });
  auto image = render(label);
  // The start values lie outside the image so that the first match replaces them; the counts below
  // make sure that both colours were found at all.
  int lastRed = -1, firstBlue = 10000, redPixels = 0, bluePixels = 0;
  for (int y = 0; y < image->height(); ++y) {
    for (int x = 0; x < image->width(); ++x) {
      const RGBA8 p = image->pixelAt(x, y);
      // Faint edge pixels are skipped, and the thresholds below leave out mixed colours, so only
      // solid glyph pixels decide the borders.
      if (p.a < 200) continue;
      if (p.r > 180 && p.b < 80) {
        ++redPixels;
        lastRed = std::max(lastRed, x);
      } else if (p.b > 180 && p.r < 80) {
        ++bluePixels;
        firstBlue = std::min(firstBlue, x);
      }
    }
  }
  EXPECT_GT(redPixels, 50);
  EXPECT_GT(bluePixels, 50);
  EXPECT_LT(lastRed, firstBlue);  // red on the left, the rest keeps the text colour
  // Two full-width characters at 32 points take about 64 points, some 128 of the 400 pixels, well
  // inside the left half.
  EXPECT_LT(lastRed, image->width() / 2);
}

TEST_F(CoreTextLabelTest, LabelWithoutBackgroundDrawsOnClear) {
  auto label = CoreTextLabel::create(CGRectMake(0, 0, 120, 30));
  label->setText("透明");
  EXPECT_FALSE(label->isOpaque());
  EXPECT_FALSE(label->isUserInteractionEnabled());
  auto image = render(label);
  // Both samples lie two pixels from the right edge, near the bottom and near the top, far from
  // the two short glyphs on the left.
  EXPECT_EQ(image->pixelAt(image->width() - 2, image->height() - 2).a, 0);
  EXPECT_EQ(image->pixelAt(image->width() - 2, 1).a, 0);

  bool before = false, after = false;
  // The flags also check the order: before becomes true only while after is still false, and after
  // copies before, so both end true only if the first block ran ahead of the second.
  label->setBeforeDrawBlock([&](const CGContextRef&, const CTFrameRef& frame) { before = frame != nullptr && !after; });
  label->setAfterDrawBlock([&](const CGContextRef&, const CTFrameRef&) { after = before; });
  render(label);
  EXPECT_TRUE(before);
  EXPECT_TRUE(after);
}

TEST_F(CoreTextLabelTest, FontFittingEndsBetweenItsFloorAndCeiling) {
  struct Case {
    const char* name;
    std::string text;
    CGSize bounds;
    double minimum;
    double start;
    // The floor is the minimum size but not less than 1: minimums of 0 and -20 both end at 1 when
    // nothing fits, and 8 ends at 8. Where low equals high, the result must be exact.
    double low, high;  // where the fitted size must land
  } cases[] = {
      {"empty text grows to the bounds' height", "", {100, 30}, 0, 12, 29.5, 30},
      {"empty bounds shrink to the floor", "文字", {0, 0}, 0, 12, 1, 1},
      {"negative minimum still stops at 1", "很长的文字很长的文字", {3, 1}, -20, 12, 1, 1},
      {"minimum holds a long text", "很长的文字很长的文字很长的文字很长的文字", {40, 12}, 8, 14, 8, 8},
      {"short text grows but stays inside", "ab", {200, 40}, 0, 10, 10.5, 40},
  };
  for (const auto& c : cases) {
    auto label = CoreTextLabel::create(CGRectMake(0, 0, c.bounds.width, c.bounds.height));
    label->setText(c.text);
    label->setFont(UIFont::systemFontOfSize(c.start));
    label->setMinimumFontSize(c.minimum);
    label->setAdjustsFontSizeToFitWidth(true);
    const double fitted = label->fittedFontSize();
    EXPECT_GE(fitted, c.low) << c.name;
    EXPECT_LE(fitted, c.high) << c.name;
  }

  // Drawing keeps the fitted size as the label's font.
  auto label = CoreTextLabel::create(CGRectMake(0, 0, 60, 20));
  label->setText("一段放不下的长长长长文字");
  label->setFont(UIFont::systemFontOfSize(16));
  label->setMinimumFontSize(6);
  label->setAdjustsFontSizeToFitWidth(true);
  // Fitting happens during drawing and is written back to the font, so the label no longer reports
  // the 16 set above but a size from 6 up to below 16.
  render(label);
  EXPECT_LT(label->font()->pointSize(), 16);
  EXPECT_GE(label->font()->pointSize(), 6);
}


// Long texts: a word without spaces and many short lines measure to whole
// lines exactly; a megabyte measured without a height limit stops at the
// deepest Core Text lays out, and a label draws its visible lines down to
// the last one.
TEST_F(CoreTextLabelTest, LongWordsAndManyLinesMeasureAndDrawWholeLines) {
  auto label = CoreTextLabel::create(CGRectMake(0, 0, 300, 600));
  label->setFont(UIFont::systemFontOfSize(15));
  label->setLineSpacing(4);
  // Measuring leaves its text in the label. The checks after the megabyte is measured rely on
  // this: they build their string and draw from the label without setting the text again.
  const auto measure = [&](const std::string& text) {
    label->setText(text);
    return label->sizeThatFits(CGSizeMake(300, kLargest));
  };
  // Latin and Chinese characters can come from fonts of different heights, so each kind of text
  // gets its own line height.
  const double latinLine = measure("a").height, mixedLine = measure("第0条").height;
  std::string word;
  // 7 and 36 share no factor, so the index visits all 36 characters before it repeats: 0, 7, 14,
  // 21, 28, 35, 6 and so on. No spaces means no place to break between words.
  for (std::size_t i = 0; word.size() < 3000; ++i) word += "abcdefghijklmnopqrstuvwxyz0123456789"[(i * 7) % 36];
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "第" + std::to_string(i) + "条\n";
  // Without the last newline the text is exactly 300 lines, with no empty one to argue about at
  // the end.
  lines.pop_back();

  struct Case {
    std::string text;
    std::size_t lines;  // 0: as many as a frame holds
    double lineHeight;
  };
  const Case cases[] = {{"第0条\n第1条\n第2条", 3, mixedLine}, {word, 0, latinLine}, {lines, 300, mixedLine}};
  for (const auto& c : cases) {
    label->setText(c.text);
    // A frame a million points high holds each of these texts whole, which the visible range below
    // confirms.
    auto frame = CTFramesetterCreateFrame(CTFramesetterCreateWithAttributedString(label->buildAttributedString()),
                                          CFRangeMake(0, 0), CGRectMake(0, 0, 300, 1e6));
    // The word's line count depends on glyph widths, so it is taken from the frame; for it the
    // real check is the measured height, not the count.
    const std::size_t n = c.lines ? c.lines : CTFrameGetLineCount(frame);
    EXPECT_EQ(CTFrameGetLineCount(frame), n);
    EXPECT_EQ(CTFrameGetVisibleStringRange(frame).length, label->buildAttributedString().length());
    const CGSize size = measure(c.text);
    // Three lines measure three line heights plus 2 * 4 = 8 points of spacing.
    EXPECT_NEAR(size.height, double(n) * c.lineHeight + double(n - 1) * 4, 1e-6) << c.text.substr(0, 20);
    EXPECT_LE(size.width, 300);
  }
  std::string megabyte;
  while (megabyte.size() < (1u << 20)) megabyte += word;
  const CGSize huge = measure(megabyte);
  EXPECT_LE(huge.height, kCoreTextMaxLaidOutHeight);
  // The height ends on a whole line, so it can fall short of the limit by less than one more line
  // with its spacing.
  EXPECT_GT(huge.height, kCoreTextMaxLaidOutHeight - latinLine - 4);
  EXPECT_GT(huge.width, 250);
  CFRange fit{0, 0};
  CTFramesetterSuggestFrameSizeWithConstraints(CTFramesetterCreateWithAttributedString(label->buildAttributedString()),
                                              CFRangeMake(0, 0), CGSizeMake(300, kLargest), &fit);
  // The range that fits must be a real part of the text: much of it is laid out, yet not the whole
  // megabyte.
  EXPECT_GT(fit.length, 10000);
  EXPECT_LT(fit.length, label->buildAttributedString().length());

  // 600 points hold (600 + 4) / (line + 4) lines; the last one is drawn.
  auto frame = CTFramesetterCreateFrame(CTFramesetterCreateWithAttributedString(label->buildAttributedString()),
                                        CFRangeMake(0, 0), CGRectMake(0, 0, 300, 600));
  // n lines need n * line + (n - 1) * 4 points, which fits 600 when n <= 604 / (line + 4). With a
  // line of 18 that is 27.45, and the cast drops the fraction to give 27.
  EXPECT_EQ(CTFrameGetLineCount(frame), std::size_t((600 + 4) / (latinLine + 4)));
  // Origins are measured from the bottom of the frame, while the bitmap's rows count from the top.
  const double lastBaseline = 600 - CTFrameGetLineOrigins(frame).back().y;
  auto image = render(label);
  int inked = 0;
  // Scans the half line above the last baseline, where the letters' bodies are, at two rows per
  // point. A last line that was laid out but not drawn would leave this band empty.
  for (int y = int(2 * (lastBaseline - latinLine / 2)); y < int(2 * lastBaseline); ++y)
    for (int x = 0; x < image->width(); ++x) inked += image->pixelAt(x, y).a > 128;
  EXPECT_GT(inked, 500);
}

// A 10 MB text in a label draws the same pixels, shows the same range and
// measures the same as a prefix of it longer than what shows (a prefix past
// what the deepest layout holds, measured without a height limit), whatever
// the rest of it is.
std::string longWord(std::size_t bytes) {
  // Plain ASCII, so the word has exactly the asked number of bytes, and the same size gives the
  // same text each time.
  std::string word;
  word.reserve(bytes);
  for (std::size_t i = 0; word.size() < bytes; ++i) word += "abcdefghijklmnopqrstuvwxyz0123456789"[(i * 7) % 36];
  return word;
}

// Adds whole lines only, so the result can run past the asked size by part of a line, which the 64
// spare bytes cover. The emoji takes four bytes in UTF-8 but two UTF-16 units, so byte and string
// lengths differ.
std::string manyLines(std::size_t bytes) {
  std::string lines;
  lines.reserve(bytes + 64);
  for (int i = 0; lines.size() < bytes; ++i) lines += "第" + std::to_string(i) + "条 😀 short line\n";
  return lines;
}

TEST_F(CoreTextLabelTest, TenMegabytesShowAndMeasureAsTheirPrefix) {
  struct Case {
    const char* name;
    std::string (*make)(std::size_t bytes);
    CGSize bounds;
    CTLineBreakMode mode;
    bool showsAll;  // whether the visible range is the whole text
  } const cases[] = {
      {"word wrapped", longWord, {300, 600}, kCTLineBreakByWordWrapping, false},
      {"word on one truncated line", longWord, {211, 18}, kCTLineBreakByTruncatingTail, true},
      {"lines wrapped by character", manyLines, {300, 600}, kCTLineBreakByCharWrapping, false},
      {"lines truncated", manyLines, {120, 600}, kCTLineBreakByTruncatingTail, false},
  };
  const std::size_t kBig = 10u << 20, kPrefix = 64u << 10;
  for (const auto& c : cases) {
    const std::string prefix = c.make(kPrefix);
    // Each doubling keeps the prefix at the front, which the comparison needs. 64 KB doubles eight
    // times, since 8 MB is still below the 10 MB goal, and ends at about 16 MB.
    std::string big = prefix;
    while (big.size() < kBig) big += big;
    auto label = CoreTextLabel::create(CGRectMake(0, 0, c.bounds.width, c.bounds.height));
    label->setFont(UIFont::systemFontOfSize(15));
    label->setLineSpacing(4);
    label->setLineBreakMode(c.mode);
    // Colours all but the first and last three units, so the range's length differs between the
    // two texts while the pixels must not. The text needs at least six units for this range to be
    // valid.
    label->setMasCreatedBlock([](NSMutableAttributedString& s) {
      s.addAttribute(kCTForegroundColorAttributeName, UIColor::redColor(), NSRange{3, s.length() - 6});
    });
    // What one text leads to on the label: visible is the range shown within the bounds,
    // measuredFit the range that fits the same width with no height limit.
    struct Seen {
      CGImageRef pixels;
      CFRange visible, measuredFit;
      CGSize inBounds, unbounded;
      std::size_t length;
    };
    const auto see = [&](const std::string& text) {
      label->setText(text);
      Seen seen;
      seen.pixels = render(label);
      const auto string = label->buildAttributedString();
      seen.length = string.length();
      const auto framesetter = CTFramesetterCreateWithAttributedString(string);
      seen.visible = CTFrameGetVisibleStringRange(
          CTFramesetterCreateFrame(framesetter, CFRangeMake(0, 0), CGRectMake(0, 0, c.bounds.width, c.bounds.height)));
      seen.measuredFit = CFRangeMake(0, 0);
      CTFramesetterSuggestFrameSizeWithConstraints(framesetter, CFRangeMake(0, 0), CGSizeMake(c.bounds.width, kLargest),
                                                  &seen.measuredFit);
      seen.inBounds = label->sizeThatFits(c.bounds);
      seen.unbounded = label->sizeThatFits(CGSizeMake(c.bounds.width, kLargest));
      return seen;
    };
    const Seen whole = see(big), part = see(prefix);

    int differing = 0, inked = 0;
    for (int y = 0; y < part.pixels->height(); ++y)
      for (int x = 0; x < part.pixels->width(); ++x) {
        const RGBA8 a = whole.pixels->pixelAt(x, y), b = part.pixels->pixelAt(x, y);
        // Counts a pixel once if any of its four channels differs.
        differing += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
        inked += b.a > 0;
      }
    // Two blank images would be equal too, so enough ink is required first.
    EXPECT_GT(inked, 200) << c.name;
    EXPECT_EQ(differing, 0) << c.name;
    EXPECT_EQ(whole.inBounds, part.inBounds) << c.name;
    EXPECT_EQ(whole.unbounded, part.unbounded) << c.name;
    EXPECT_LE(whole.unbounded.height, kCoreTextMaxLaidOutHeight) << c.name;
    // A range the prefix shows in part is the same range of the whole; one
    // that takes all of the prefix (a truncated last line stands for the
    // rest of its paragraph) takes all of the whole as well.
    for (const auto& [got, want] : {std::pair(whole.visible, part.visible), std::pair(whole.measuredFit, part.measuredFit)}) {
      if (want.length < part.length) EXPECT_EQ(got, want) << c.name;
      else EXPECT_EQ(got, CFRangeMake(0, whole.length)) << c.name;
    }
    // Pins which branch above each case takes, so a change in truncation cannot quietly swap one
    // check for the other.
    EXPECT_EQ(part.visible.length == part.length, c.showsAll) << c.name;
  }
}

}  // namespace
