#include <gtest/gtest.h>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "QuoralSDK/Additions/NSString+pinyin.h"
#include "QuoralSDK/Additions/PinyinTables.h"

using namespace NSStringPinyin;

namespace {

TEST(NSStringPinyinTest, WholeAndInitials) {
  struct Case {
    const char* text;
    const char* pinyin;
    const char* initials;
  };
  const Case cases[] = {
      {"中文", "ZHONGWEN", "ZW"},
      {"ab中1", "ABZHONG1", "ABZ1"},
      {"海贼王 1-2!", "HAIZEIWANG 1-2!", "HZW 1-2!"},
      {"a`{|}~", "A@[\\]^", "A@[\\]^"},
      // Outside GB2312: a traditional-only form, a GBK-only hanzi, an emoji, a
      // four-byte GB 18030 character. None leaks bytes as ASCII.
      {"x\xE9\xBE\x9C" "y", "XY", "XY"},         // 龜
      {"x\xE4\xB9\x82y", "XY", "XY"},            // 乂 (GBK lead 0x81-0xA0)
      {"x\xF0\x9F\x98\x80y", "XY", "XY"},        // emoji, four bytes in GB 18030
      {"x\xE2\x82\xACy\xC3\xA9z", "XYZ", "XYZ"},  // euro sign, e acute
      {"。、", "", ""},                           // GB2312 symbols have no syllable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pinyinFromChiniseString(c.text).value_or("<nil>"), c.pinyin);
    EXPECT_EQ(pinyinFirstCharFromChineseString(c.text), c.initials);
  }
  EXPECT_FALSE(pinyinFromChiniseString("").has_value());
  EXPECT_EQ(pinyinFirstCharFromChineseString(""), "");
}

TEST(NSStringPinyinTest, TablesAndSectionTitles) {
  EXPECT_STREQ(PinyinTables::syllableOfRegionCode(1601), "A");
  EXPECT_STREQ(PinyinTables::syllableOfRegionCode(1603), "AI");
  EXPECT_STREQ(PinyinTables::syllableOfRegionCode(5589), "ZUO");
  EXPECT_STREQ(PinyinTables::syllableOfRegionCode(5601), "CHU");
  EXPECT_STREQ(PinyinTables::syllableOfRegionCode(1501), "");
  EXPECT_STREQ(PinyinTables::syllableOfRegionCode(8801), "");
  const std::pair<char32_t, char> initials[] = {{0x4E00, 'y'}, {0x4E01, 'd'}, {0x4E03, 'q'}, {0x4E2D, 'z'}, {0x9FA5, 'y'}};
  for (auto [code, letter] : initials) EXPECT_EQ(PinyinTables::initialOfCodePoint(code), letter);

  EXPECT_EQ(sortSectionTitle("中文"), "Z");
  EXPECT_EQ(sortSectionTitle("book"), "B");
  EXPECT_EQ(sortSectionTitle("3D"), "#");
  EXPECT_EQ(sortSectionTitle(""), "#");
  EXPECT_EQ(sortSectionTitle("\xEA\xB0\x80"), "#");  // a Hangul syllable, after U+9FA5
}

TEST(NSStringPinyinTest, ChineseFirstLetter) {
  EXPECT_EQ(NSStringAdditions::chineseFirstLetter("文字").value_or("<nil>"), "W");
  EXPECT_EQ(NSStringAdditions::chineseFirstLetter("\xF0\x9F\x98\x80").value_or("<nil>"), "");
  EXPECT_FALSE(NSStringAdditions::chineseFirstLetter("").has_value());
}

}  // namespace
