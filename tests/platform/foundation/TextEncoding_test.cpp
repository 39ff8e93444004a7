#include <gtest/gtest.h>

#include "foundation/TextEncoding.h"

namespace {
const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16

TEST(TextEncoding, Gb18030RoundTrip) {
  auto encoded = TextEncoding::toGB18030("中" + kGrin);
  ASSERT_TRUE(encoded.has_value());
  EXPECT_EQ(*encoded, (Data{0xD6, 0xD0, 0x94, 0x39, 0xFC, 0x36}));

  const std::string text = "可鲁漫画 KoluLumeta 第12话《测试》" + kGrin;
  auto back = TextEncoding::fromGB18030(*TextEncoding::toGB18030(text));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, text);

  EXPECT_FALSE(TextEncoding::toGB18030("bad \xFF utf-8").has_value());
  EXPECT_FALSE(TextEncoding::fromGB18030(Data{0xD6}).has_value());  // cut in the middle of a character
  EXPECT_EQ(TextEncoding::fromGB18030(Data{}), "");
}

TEST(TextEncoding, Utf16LengthAndCutsNeverSplitAPair) {
  const std::string text = "a漫" + kGrin + "b";  // units: a, 漫, hi, lo, b
  EXPECT_EQ(TextEncoding::utf16Length(""), 0u);
  EXPECT_EQ(TextEncoding::utf16Length(text), 5u);
  EXPECT_EQ(TextEncoding::utf16Length("\xFF" "a"), 2u);  // an invalid byte counts one unit

  const struct {
    std::size_t units;
    std::string expected;
  } truncations[] = {{0, ""}, {1, "a"}, {2, "a漫"}, {3, "a漫"}, {4, "a漫" + kGrin}, {5, text}, {99, text}};
  for (const auto& c : truncations) {
    EXPECT_EQ(TextEncoding::truncateUtf16(text, c.units), c.expected) << c.units;
  }
  EXPECT_EQ(TextEncoding::utf16Substring(text, 1, 1), "漫");
  EXPECT_EQ(TextEncoding::utf16Substring(text, 3, 2), "b");  // starts inside the pair: the half is left out
  EXPECT_EQ(TextEncoding::utf16Substring(text, 2, 2), kGrin);
  EXPECT_EQ(TextEncoding::utf16Substring(text, 9, 2), "");

  const std::u16string units = TextEncoding::toUtf16(text);
  EXPECT_EQ(units.size(), 5u);
  EXPECT_EQ(TextEncoding::fromUtf16(units), text);
  EXPECT_EQ(TextEncoding::fromUtf16(units.substr(0, 3)), "a漫\xEF\xBF\xBD");  // lone surrogate
}

TEST(TextEncoding, Utf8ValidityAndRepair) {
  EXPECT_TRUE(TextEncoding::isValidUtf8("漫画" + kGrin));
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE6\xBC", "\xF4\x90\x80\x80", "\x80"}) {
    EXPECT_FALSE(TextEncoding::isValidUtf8(bad)) << bad;
  }
  EXPECT_EQ(TextEncoding::repairUtf8("a\xFF" "b\xE6\xBC"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(TextEncoding::repairUtf8("漫画"), "漫画");
}
}  // namespace

// ASCII runs are read eight bytes at a time: a character or a stray byte at
// every place around that stride is still counted and judged as one by one.
TEST(TextEncoding, LongAsciiRunsAroundOtherBytesAtEveryOffset) {
  struct Piece {
    const char* bytes;
    std::size_t units;
    bool valid;
  };
  const Piece pieces[] = {
      {"\xC3\xA9", 1, true},          // é
      {"\xE8\xAF\xBB", 1, true},      // 读
      {"\xF0\x9F\x98\x80", 2, true},  // an emoji: a pair
      {"\xFF", 1, false},             // a stray byte: one U+FFFD
      {"\xE8\xAF", 2, false},         // a cut sequence: each byte one U+FFFD
  };
  for (const auto& piece : pieces) {
    for (std::size_t before = 0; before <= 17; ++before) {
      const std::string text = std::string(before, 'a') + piece.bytes + std::string(9, 'b');
      SCOPED_TRACE(testing::Message() << "piece " << testing::PrintToString(std::string(piece.bytes)) << " after "
                                      << before);
      EXPECT_EQ(TextEncoding::isValidUtf8(text), piece.valid);
      EXPECT_EQ(TextEncoding::utf16Length(text), before + piece.units + 9);
    }
  }
}
