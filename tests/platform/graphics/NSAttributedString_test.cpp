// Attributed strings: UTF-16 ranges over UTF-8 text, copies that share their
// text until one of them changes it, and appending a string to itself.
#include <gtest/gtest.h>

#include "graphics/NSAttributedString.h"

namespace {

TEST(NSAttributedString, SubstringsCutAtUtf16UnitsOfTheText) {
  // Units: a 0, the pair 1-2, b 3, 漫 4, the replaced invalid byte 5.
  NSMutableAttributedString s("a\xF0\x9F\x98\x80" "b漫\xff");
  ASSERT_EQ(s.length(), 6u);
  s.addAttribute(kCTForegroundColorAttributeName, UIColor::redColor(), {3, 2});
  const struct {
    NSRange range;
    std::string text;
    std::size_t length;
    bool redAtStart;
  } cases[] = {
      {{0, 6}, "a\xF0\x9F\x98\x80" "b漫\xEF\xBF\xBD", 6, false},
      {{1, 2}, "\xF0\x9F\x98\x80", 2, false},
      {{1, 1}, "\xF0\x9F\x98\x80", 2, false},  // half a pair takes the pair
      {{2, 1}, "", 0, false},                  // from inside a pair: after it
      {{2, 2}, "b", 1, false},                 // its index 0 stands for the pair's second half

      {{3, 99}, "b漫\xEF\xBF\xBD", 3, true},
      {{9, 1}, "", 0, false},
  };
  for (const auto& c : cases) {
    const auto sub = s.attributedSubstringFromRange(c.range);
    EXPECT_EQ(sub.string(), c.text) << c.range.location << "+" << c.range.length;
    EXPECT_EQ(sub.length(), c.length) << c.range.location << "+" << c.range.length;
    EXPECT_EQ(sub.foregroundColorAtIndex(0) != nullptr, c.redAtStart) << c.range.location << "+" << c.range.length;
  }
}

// Lengths are counted eight bytes at a time: every alignment of one-, two-,
// three- and four-byte characters counts as character by character.
TEST(NSAttributedString, LengthCountsUtf16UnitsAtEveryAlignment) {
  const std::string mixed = "\xF0\x9F\x98\x80" "漫\xC3\xA9" "b\xF0\xA0\x80\x80";  // 2 + 1 + 1 + 1 + 2 units
  for (std::size_t lead = 0; lead < 9; ++lead)
    for (std::size_t times = 0; times < 4; ++times) {
      std::string text(lead, 'a');
      for (std::size_t i = 0; i < times; ++i) text += mixed;
      EXPECT_EQ(NSAttributedString(text).length(), lead + 7 * times) << lead << " " << times;
    }
}

TEST(NSAttributedString, CopiesShareTheTextUntilOneChanges) {
  NSMutableAttributedString original("漫画");
  original.addAttribute(kCTForegroundColorAttributeName, UIColor::redColor(), {0, 1});
  const NSAttributedString before = original;
  NSMutableAttributedString copy(original);
  EXPECT_EQ(&copy.string(), &original.string());  // one text for both

  copy.appendAttributedString(NSAttributedString("客户端"));
  original.appendAttributedString(original);  // its own spans are read while it grows
  EXPECT_EQ(copy.string(), "漫画客户端");
  EXPECT_EQ(original.string(), "漫画漫画");
  EXPECT_EQ(before.string(), "漫画");
  EXPECT_EQ(before.length(), 2u);
  EXPECT_TRUE(original.foregroundColorAtIndex(2));
  EXPECT_FALSE(original.foregroundColorAtIndex(3));
  EXPECT_EQ(original.spans().size(), 2u);

  copy.setString("新");
  EXPECT_EQ(copy.length(), 1u);
  EXPECT_TRUE(copy.spans().empty());
  EXPECT_EQ(before.string(), "漫画");
  EXPECT_EQ(NSAttributedString().string(), "");
  EXPECT_EQ(NSMutableAttributedString().attributedSubstringFromRange({0, 3}).length(), 0u);
}

}  // namespace
