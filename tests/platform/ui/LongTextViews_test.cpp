// Labels and text views holding texts far longer than they can show measure
// and draw exactly as they do holding the text cut to what shows.

#include <limits>

#include "InteractionTestSupport.h"
#include "graphics/CGContext.h"
#include "graphics/NSStringDrawing.h"

namespace {

// A word of letters and digits without a break opportunity.
std::string longTextWord(size_t bytes) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string text;
  text.reserve(bytes);
  for (size_t i = 0; text.size() < bytes; ++i) text += alphabet[(i * 7) % alphabet.size()];
  return text;
}

std::string numberedLines(size_t from, size_t count) {
  std::string text;
  for (size_t i = from; i < from + count; ++i) text += "第" + std::to_string(i) + "行 a line of the text view\n";
  return text;
}

CGImageRef renderedView(const UIView::Ptr& view) {
  auto context = CGContext::createImageContext(view->bounds().size, false, 1);
  view->layer()->renderInContext(context);
  return context->makeImage();
}

// Pixels that differ, and pixels inked (not white) in `a`.
std::pair<int, int> comparedPixels(CGImageRef a, CGImageRef b) {
  int differing = 0, inked = 0;
  for (int y = 0; y < int(a->height()); ++y)
    for (int x = 0; x < int(a->width()); ++x) {
      const auto p = a->pixelAt(x, y), q = b->pixelAt(x, y);
      differing += p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a;
      inked += p.r < 200;
    }
  return {differing, inked};
}

class LongTextViews : public InteractionTest {};

// A label of several lines holding a 1 MB word shows its first and last
// lines only: as the word's first and last 4000 letters do.
TEST_F(LongTextViews, ALabelOfSeveralLinesShowsWhatItsCutTextShows) {
  const std::string word = longTextWord(1 << 20);
  const std::string cut = word.substr(0, 4000) + word.substr(word.size() - 4000);
  const struct {
    const char* name;
    int lines;
    NSLineBreakMode mode;
  } cases[] = {
      {"any_lines_tail", 0, NSLineBreakByTruncatingTail},
      {"any_lines_head", 0, NSLineBreakByTruncatingHead},
      {"any_lines_middle", 0, NSLineBreakByTruncatingMiddle},
      {"five_lines_tail", 5, NSLineBreakByTruncatingTail},
      {"any_lines_char_wrap", 0, NSLineBreakByCharWrapping},
  };
  for (const auto& c : cases) {
    const auto label = [&](const std::string& text) {
      auto l = UILabel::create(CGRectMake(0, 0, 300, 600));
      l->setFont(UIFont::systemFontOfSize(15));
      l->setNumberOfLines(c.lines);
      l->setLineBreakMode(c.mode);
      l->setText(text);
      return l;
    };
    const auto whole = label(word), shortened = label(cut);
    EXPECT_EQ(whole->sizeThatFits({300, 600}), shortened->sizeThatFits({300, 600})) << c.name;
    const auto [differing, inked] = comparedPixels(renderedView(whole), renderedView(shortened));
    EXPECT_EQ(differing, 0) << c.name;
    EXPECT_GT(inked, 1000) << c.name;
    // With no height limit it measures down to the tallest measured height.
    const CGSize unbounded = whole->sizeThatFits({300, 0});
    EXPECT_LE(unbounded.height, NSStringDrawing::kMaxMeasuredHeight) << c.name;
    EXPECT_GT(unbounded.height, c.lines == 0 ? NSStringDrawing::kMaxMeasuredHeight - 40 : 60) << c.name;
  }
}

// A text view of 10 MB scrolls over the lines that fit in the tallest
// measured height; scrolled to the middle and to the end it shows what a
// text view holding only those lines shows.
TEST_F(LongTextViews, ATextViewOfTenMegabytesShowsItsLinesInTheMiddleAndAtTheEnd) {
  const auto font = UIFont::systemFontOfSize(15);
  std::string huge = numberedLines(0, 1000);
  while (huge.size() < 10'000'000) huge += huge.substr(0, std::min(huge.size(), 10'000'000 - huge.size()));
  const int shownLines = NSStringDrawing::lineCount(huge, font, 300 - 2 * UITextView::kTextInset);
  ASSERT_GT(shownLines, 200);
  ASSERT_LT(shownLines, 1000);
  const auto textView = [&](const std::string& text) {
    auto view = UITextView::create(CGRectMake(0, 0, 300, 460));
    view->setEditable(false);
    view->setFont(font);
    view->setText(text);
    window->addSubview(view);
    return view;
  };
  const auto whole = textView(huge), cut = textView(numberedLines(0, size_t(shownLines)));
  ASSERT_EQ(whole->contentSize(), cut->contentSize());
  EXPECT_LE(whole->contentSize().height, NSStringDrawing::kMaxMeasuredHeight + 2 * UITextView::kTextInset);
  const CGFloat end = whole->contentSize().height - 460;
  const CGImageRef top = renderedView(whole);
  for (const CGFloat offset : {CGFloat(0), end / 2, end}) {
    whole->setContentOffset({0, offset});
    cut->setContentOffset({0, offset});
    ASSERT_EQ(whole->contentOffset().y, offset);
    const CGImageRef shown = renderedView(whole);
    const auto [differing, inked] = comparedPixels(shown, renderedView(cut));
    EXPECT_EQ(differing, 0) << offset;
    EXPECT_GT(inked, 2000) << offset;
    // Other lines than the top ones show.
    if (offset > 0) {
      EXPECT_GT(comparedPixels(shown, top).first, 2000) << offset;
    }
  }
}

}  // namespace
