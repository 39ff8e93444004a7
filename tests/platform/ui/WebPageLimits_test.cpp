// What a page may cost the layout engine is bounded: hostile pages are laid
// out with their markup cut to the limits (checked by what is kept), style
// sheets lose only the selectors too costly for the page, and text breaks
// between lines where Chinese typesetting allows.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/CGContext.h"
#include "ui/WebLineBreaks.h"
#include "ui/WebPage.h"
#include "ui/WebPageLimits.h"

namespace {

// Supplies no sheet and no image, so what a page keeps depends on its own markup alone.
class NoResources : public WebPageResources {
 public:
  const std::string* styleSheet(const std::string&) const override { return nullptr; }
  UIImage::Ptr image(const std::string&) const override { return nullptr; }
  void want(const std::string&, bool) override {}
};

std::string times(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// The tag carries count + 1 attributes, because id comes in addition to a0, a1 and so on. As the
// first one, id is among those kept.
std::string withAttributes(int count) {
  std::string tag = "<body><div id=many";
  for (int i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "=1";
  return tag + ">kept</div></body>";
}

TEST(WebPageLimitsTest, HostilePagesAreLaidOutWithWhatTheLimitsKeep) {
  using Limited = WebPage::Limited;
  // The check runs after layout and gets both the page, for what was kept, and the tallies of what
  // the limits held back.
  struct Case {
    const char* name;
    std::string html;
    std::function<void(const WebPage&, const Limited&)> check;
  } cases[] = {
      {"tables nested 17 deep", "<body>" + times("<table><tr><td>", 17) + "deepest" + times("</td></tr></table>", 17),
       [](const WebPage& page, const Limited&) {
         // Tables past the fourth level go, yet their text stays: the loop below still looks for
         // "deepest" in the page.
         EXPECT_EQ(page.countOf("table"), 4u);
         EXPECT_EQ(page.countOf("table table table table table"), 0u);
       }},
      {"floats, tables and inline blocks nested 80 times each",
       "<body>" + times("<div style=\"float: left\"><table><tr><td><span style=\"display: inline-block\">", 80) +
           "deepest" + times("</span></td></tr></table></div>", 80),
       [](const WebPage& page, const Limited& limited) {
         EXPECT_EQ(page.countOf("table"), 4u);
         // Of 80 floats just the outermost may float, which leaves 79 limited.
         EXPECT_EQ(limited.floats, 80u - 1);  // the next is inside a table, its cell and an inline block
         EXPECT_GT(limited.boxes, 70u);
       }},
      {"a descendant selector of 31 parts over 30 nested divs",
       "<html><head><style>.none" + times(" div", 30) + " { color: red } div div { margin: 0 }</style></head><body>" +
           times("<div>deepest", 30) + times("</div>", 30),
       [](const WebPage& page, const Limited& limited) {
         // The selector of 31 parts is dropped; "div div" in the same sheet is cheap enough and is
         // not counted.
         EXPECT_EQ(limited.selectors, 1u);
         EXPECT_EQ(page.countOf("div"), 30u);
       }},
      {"4000 floats", "<style>.f { float: left; width: 10px; height: 10px }</style><body>" +
                          times("<div class=f></div>", 4000) + "deepest",
       [](const WebPage& page, const Limited& limited) {
         // The elements are all kept. Those beyond the float limit merely do not float.
         EXPECT_EQ(page.countOf("div"), 4000u);
         EXPECT_EQ(limited.floats, 4000u - WebPage::kMaxFloats);
       }},
      {"20000 floats", "<body>" + times("<div style=\"float: left; width: 10px\"></div>", 20000) + "deepest",
       [](const WebPage& page, const Limited& limited) {
         // This tally reaches the maximum when elements were cut, unlike those for floats and
         // attributes, which give the number over the limit. The test in the loop below relies on
         // that.
         EXPECT_EQ(limited.elements, WebPageLimits::Bounds{}.maxElements);
         EXPECT_EQ(page.countOf("div") + 1, limited.elements);  // and the body
         EXPECT_EQ(limited.floats, page.countOf("div") - WebPage::kMaxFloats);
       }},
      {"100000 attributes on one tag", withAttributes(100000) + "deepest",
       [](const WebPage& page, const Limited& limited) {
         EXPECT_EQ(limited.attributes, 100001u - WebPageLimits::Bounds{}.maxAttributes);
         // With id in first place, a0 to a62 bring the number kept to 64, so a63 is the first
         // attribute to go.
         EXPECT_EQ(page.countOf("div[a62]"), 1u);
         EXPECT_EQ(page.countOf("div[a63]"), 0u);
       }},
      {"50000 table cells", "<body><table>" + times("<tr>" + times("<td>1</td>", 10) + "</tr>", 5000) + "</table>deepest",
       [](const WebPage& page, const Limited&) {
         // The markup has 5000 rows of 10 cells, far beyond the limit, so exactly the maximum must
         // remain.
         EXPECT_EQ(page.countOf("td"), WebPageLimits::Bounds{}.maxTableCells);
       }},
      {"a megabyte of words", "<body><p>" + times("a ", 500000) + "</p>deepest",
       [](const WebPage&, const Limited& limited) {
         // 500000 words and as many spaces make 1000000 pieces, and "deepest" is one more.
         EXPECT_EQ(limited.textPieces, 1000001u - WebPageContainer::kMaxTextPieces);
       }},
  };
  NoResources resources;
  for (const auto& c : cases) {
    WebPage page(c.html, "http://web.example/", resources);
    EXPECT_GT(page.layout(320, 480), 0) << c.name;
    c.check(page, page.limited());
    // The page's last words are kept unless it was too long.
    if (page.limited().textPieces == 0 && page.limited().elements < WebPageLimits::Bounds{}.maxElements) {
      EXPECT_NE(page.summary().text.find("deepest"), std::string::npos) << c.name;
    }
    const auto context = CGContext::createImageContext(CGSizeMake(320, 480), true, 1);
    // No pixel is checked here; drawing a limited page just has to come to an end.
    page.draw(context, CGRectMake(0, 0, 320, 480));
  }
}

TEST(WebPageLimitsTest, SheetsLoseOnlySelectorsTooCostlyForThePageDepth) {
  struct Case {
    const char* css;
    std::size_t depth;
    const char* kept;
    // The number of selectors taken out, not of rules: a list of three that loses one counts 1 and
    // keeps its rule, while a rule left with no selector disappears together with its body.
    std::size_t dropped;
  } cases[] = {
      {".card p b { color: red }", 30, ".card p b { color: red }", 0},
      {"a b c d e f g h i { x: 1 }", 3, "", 1},                // nine parts
      {"div div div div div div { x: 1 }", 30, "", 1},          // five ancestor searches at 30 levels
      {"div div div div div div { x: 1 }", 8, "div div div div div div { x: 1 }", 0},
      {"div > div > div > div > div > div { x: 1 }", 30, "div > div > div > div > div > div { x: 1 }", 0},
      {"p, div div div div div div, a { x: 1 }", 30, "p, a { x: 1 }", 1},
      {"@media screen { div div div div div div { x: 1 } p { y: 2 } }", 30, "@media screen { p { y: 2 } }", 1},
      {"@font-face { src: url(\"a{b}.ttf\") } p:not(div div div div div div) {}", 30,
       "@font-face { src: url(\"a{b}.ttf\") } p:not(div div div div div div) {}", 0},
      {"/* a, b { */ x y z w v u { x: 1 } q { }", 30, " q { }", 1},
      {"h1 ~ p { x: 1 }", 3, "", 1},  // every earlier sibling, on a page of many elements
  };
  // Cost depends on the depth as well as the selector: six div parts joined by spaces go at depth
  // 30 but stay at depth 8. Joined by ">" they stay at 30 too, as each step looks at one parent.
  for (const auto& c : cases) {
    std::size_t dropped = 0;
    // The output is compared to the letter, including white space, so braces within strings and
    // comments must not be mistaken for the bounds of a rule.
    EXPECT_EQ(WebPageLimits::filterCSS(c.css, c.depth, {}, &dropped), c.kept) << c.css;
    EXPECT_EQ(dropped, c.dropped) << c.css;
  }
}

TEST(WebPageLimitsTest, MarkupIsCopiedAsItIsWithinTheLimits) {
  // Each piece has something that looks like markup but is not: "<" in a title and a script, a tag
  // in a comment and in a textarea, ">" in a quoted attribute.
  const std::string page =
      "<html><head><title>a<b</title><script>if (a<b) x = '<table>';</script></head>"
      "<body><!-- <div> --><p class='x>y' id=p>text</p><textarea><div></textarea><img src=a.png/></body></html>";
  const auto filtered = WebPageLimits::filterHTML(page);
  EXPECT_EQ(filtered.html, page);
  EXPECT_EQ(filtered.droppedTags, 0u);
  // Past the element limit the rest is left out.
  WebPageLimits::Bounds bounds;
  // b and i use up the two elements; u then goes with its text "3" and the script inside it.
  bounds.maxElements = 2;
  EXPECT_EQ(WebPageLimits::filterHTML("<b>1</b><i>2</i><u>3<script>x</script></u>", bounds).html, "<b>1</b><i>2</i>");
}

TEST(WebPageLimitsTest, ClosingPunctuationStaysWithTheCharacterBeforeIt) {
  struct Case {
    const char* text;
    // Joined together, the pieces give the text again. An opening bracket goes with what follows
    // it, so "「" belongs to "你" although "，" before it stays with "好".
    std::vector<std::string> pieces;  // words, and " " for each space
  } cases[] = {
      {"一二。三", {"一", "二。", "三"}},
      {"好」，「你", {"好」，", "「你"}},
      {"说：“对”。", {"说：", "“对”。"}},
      {"漫画abc def", {"漫", "画", "abc", " ", "def"}},
      {"abc漫画。", {"abc", "漫", "画。"}},
      {"かっこ", {"かっ", "こ"}},
      {"Hello, world.", {"Hello,", " ", "world."}},
      {"。", {"。"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> pieces;
    // Both callbacks append to the same vector, which records words and spaces in the order they
    // are reported. The view is copied into a string.
    WebLineBreaks::split(
        c.text, [&](std::string_view word) { pieces.emplace_back(word); }, [&](char) { pieces.emplace_back(" "); });
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
}

TEST(WebPageLimitsTest, AFullStopAfterAFullLineWrapsWithTheCharacterBeforeIt) {
  NoResources resources;
  WebPage measure("<body style=\"margin: 0\"><span id=c style=\"float: left; font-size: 20px\">一</span></body>", "", resources);
  measure.layout(320, 480);
  // A float is as wide as its content, so this is the width of one character at 20px, whatever
  // font is in use.
  const double glyph = measure.frameOf("#c")->size.width;
  ASSERT_GT(glyph, 10);
  // Four characters fill the line; the full stop may not start the next.
  WebPage page("<body style=\"margin: 0\"><p id=p style=\"margin: 0; font-size: 20px; width: " +
                   std::to_string(int(glyph * 4)) + "px\">一二三四。</p></body>",
               "", resources);
  page.layout(320, 480);
  const CGRect p = *page.frameOf("#p");
  ASSERT_GT(p.size.height, 30);  // two lines
  const auto context = CGContext::createImageContext(CGSizeMake(320, 480), true, 1);
  // Painted white first, so that the dark pixels counted below come from the text.
  CGContextSetFillColorWithColor(context, UIColor::whiteColor());
  CGContextFillRect(context, CGRectMake(0, 0, 320, 480));
  page.draw(context, CGRectMake(0, 0, 320, 480));
  const auto image = context->makeImage();
  // Ink on the second line past the first character's cell: the full stop
  // came down with 四.
  int ink = 0;
  // The lower half of the paragraph is its second line. For a character 20 wide, columns 21 to 39
  // are searched: a full stop that wrapped alone would sit in the first cell and leave these
  // empty.
  for (int y = int(p.size.height / 2); y < int(p.size.height); ++y)
    for (int x = int(glyph) + 1; x < int(glyph * 2); ++x) ink += image->pixelAt(x, y).r < 128;
  EXPECT_GT(ink, 0);
}

}  // namespace
