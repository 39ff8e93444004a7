// Percent-escaping for the Dravo open API in UTF-8 and GB 18030.

#include <gtest/gtest.h>

#include "shell/NSString+KoluDravoEncode.h"

using namespace NSStringKoluDravoEncode;

namespace {

TEST(NSStringKoluDravoEncodeTest, EscapesTheListedCharactersInTheChosenEncoding) {
  struct Case {
    const char* text;
    StringEncoding encoding;
    std::optional<std::string> escaped;
  };
  // An empty text gives an empty string, while bytes that are not valid UTF-8 give no value,
  // whichever target encoding is chosen. The input is read as UTF-8 and escaped byte by byte in
  // the target encoding, so 中 becomes %E4%B8%AD or %D6%D0.
  const Case cases[] = {
      {"a=b,c!d$e&f'g(h)i*j+k;l@m?n", StringEncoding::UTF8,
       "a%3Db%2Cc%21d%24e%26f%27g%28h%29i%2Aj%2Bk%3Bl%40m%3Fn"},
      {"x\ny\"z<>#\t :/", StringEncoding::UTF8, "x%0Ay%22z%3C%3E%23%09%20%3A%2F"},
      {"-_.~AZaz09", StringEncoding::UTF8, "-_.~AZaz09"},  // unreserved stay
      {"50%", StringEncoding::UTF8, "50%"},                // "%" is not in the list
      {"\xEF\xBF\xBC", StringEncoding::UTF8, "%EF%BF%BC"},  // U+FFFC
      {"中文", StringEncoding::UTF8, "%E4%B8%AD%E6%96%87"},
      {"中文", StringEncoding::GB18030, "%D6%D0%CE%C4"},
      {"a b", StringEncoding::GB18030, "a%20b"},
      {"\xFF\xFE", StringEncoding::UTF8, std::nullopt},  // not text: nothing to escape
      {"\xFF\xFE", StringEncoding::GB18030, std::nullopt},
      {"", StringEncoding::UTF8, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(URLEncodedStringWithCFStringEncoding(c.text, c.encoding), c.escaped);
  }
  EXPECT_EQ(URLEncodedString("a b/中"), "a%20b%2F%E4%B8%AD");
  // 0xC3 opens a two-byte UTF-8 character whose second byte is absent, so the short form, which
  // uses UTF-8, also returns no value.
  EXPECT_FALSE(URLEncodedString("\xC3").has_value());
}

}  // namespace
