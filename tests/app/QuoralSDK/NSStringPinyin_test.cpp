#include <gtest/gtest.h>

#include <set>
#include <string>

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
      // Level-1 polyphones take the reading under which GB2312 files them.
      {"地狱", "DIYU", "DY"},
      {"长城", "CHANGCHENG", "CC"},
      {"还珠", "HUANZHU", "HZ"},
      {"了然", "LIAORAN", "LR"},
      {"佛系", "FOXI", "FX"},
      {"的确", "DEQUE", "DQ"},
      {"女", "NU", "N"},
      {"略", "LUE", "L"},
      {"丞", "CHENG", "C"},  // level 2, listed by code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pinyinFromChiniseString(c.text).value_or("<nil>"), c.pinyin);
    EXPECT_EQ(pinyinFirstCharFromChineseString(c.text), c.initials);
  }
  EXPECT_FALSE(pinyinFromChiniseString("").has_value());
  EXPECT_EQ(pinyinFirstCharFromChineseString(""), "");
}

TEST(NSStringPinyinTest, LevelOneIsOneRunPerSyllableInAlphabeticalOrder) {
  // Rows 16 to 55 in code order: every assigned code has a syllable, the
  // syllables never go back in the alphabet, so each forms one run.
  std::string previous;
  std::set<std::string> seen;
  int codes = 0;
  for (int row = 16; row <= 55; ++row) {
    for (int column = 1; column <= 94; ++column) {
      const int code = row * 100 + column;
      const std::string syllable = PinyinTables::syllableOfRegionCode(code);
      if (code > 5589) {
        EXPECT_EQ(syllable, "") << code;  // the unassigned tail of row 55
        continue;
      }
      ++codes;
      ASSERT_FALSE(syllable.empty()) << code;
      ASSERT_LE(previous, syllable) << code;
      if (syllable != previous) {
        EXPECT_TRUE(seen.insert(syllable).second) << syllable << " starts twice";
      }
      previous = syllable;
    }
  }
  EXPECT_EQ(codes, 3755);
  EXPECT_GT(seen.size(), 390u);

  struct Run {
    int first, last;
    const char* syllable;
  };
  const Run runs[] = {{1601, 1602, "A"},   {1603, 1615, "AI"},  {1616, 1624, "AN"},  {1625, 1627, "ANG"},
                      {1628, 1636, "AO"},  {1637, 1654, "BA"},  {1788, 1794, "BING"}, {1801, 1802, "BING"},
                      {5582, 5589, "ZUO"}, {2380, 2380, "FO"}};
  for (const auto& run : runs) {
    EXPECT_STRNE(PinyinTables::syllableOfRegionCode(run.first - 1), run.syllable) << run.first;
    for (int code = run.first; code <= run.last; ++code) {
      EXPECT_STREQ(PinyinTables::syllableOfRegionCode(code), run.syllable) << code;
    }
  }
}

TEST(NSStringPinyinTest, EveryUnifiedHanziHasAnInitial) {
  std::set<char> letters;
  for (char32_t code = 0x4E00; code <= 0x9FA5; ++code) letters.insert(PinyinTables::initialOfCodePoint(code));
  EXPECT_EQ(std::string(letters.begin(), letters.end()), "abcdefghjklmnopqrstwxyz");
  EXPECT_EQ(PinyinTables::initialOfCodePoint(0x4DFF), '#');
  EXPECT_EQ(PinyinTables::initialOfCodePoint(0x9FA6), '#');
  EXPECT_EQ(PinyinTables::initialOfCodePoint(U'地'), 'd');
  EXPECT_EQ(PinyinTables::initialOfCodePoint(U'瓧'), 's');  // a unit character without a Mandarin reading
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
