#include <gtest/gtest.h>

#include "QuoralSDK/Additions/NSString+HTML.h"

using namespace NSStringHTML;

namespace {

TEST(NSStringHTMLTest, ConvertsHTMLToPlainText) {
  struct Case {
    const char* html;
    const char* plain;
  };
  const Case cases[] = {
      {"<html><head><title>Head</title></head><BODY><p>Text</p></BODY></html>", "Text   "},
      {"a<b>bold</b>word", "aboldword"},
      {"line one<br/>line two", "line oneline two"},
      {"<p>one</p><p>two</p>", "one two "},
      {"  \t lead \n\r  and   trail \t ", "lead and trail"},
      {"a<!-- <p>hidden</p> -->b", "ab"},
      {"Tom &amp; Jerry &#20013;&#x6587; &lt;ok&gt; &bogus; & alone", "Tom & Jerry 中文 <ok> &bogus; & alone"},
      {"plain text", "plain text"},
      {"a</div>", "a "},
      {"a</>b", "a b"},
      {"<span>x</span><em>y</em>", "xy"},
      {"\xE2\x80\xA8x\xC2\x85y", "x y"},
      // A "<" that opens no markup stays text.
      {"1<2 is true", "1<2 is true"},
      {"a < b and c <", "a < b and c <"},
      {"x <y no close", "x <y no close"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stringByConvertingHTMLToPlainText(c.html), c.plain) << c.html;
  }
}

TEST(NSStringHTMLTest, StripsTagsAndWhitespace) {
  EXPECT_EQ(stringByStrippingTags("no tags  here"), "no tags  here");
  EXPECT_EQ(stringByStrippingTags("<a>x</a><p class=\"c\">y</p> <strong>z</strong>"), "x y z");
  EXPECT_EQ(stringByRemovingNewLinesAndWhitespace("\n a \t\n b  "), "a b");
  EXPECT_EQ(stringWithNewLinesAsBRs("a\r\nb\n\nc"), "a<br />b<br /><br />c");
}

TEST(NSStringHTMLTest, EncodesAndDecodesReferences) {
  EXPECT_EQ(stringByEncodingHTMLEntities("<a href=\"x\">&'中</a>"),
            "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&#20013;&lt;/a&gt;");
  EXPECT_EQ(stringByDecodingHTMLEntities(stringByEncodingHTMLEntities("<中&>")), "<中&>");
  EXPECT_EQ(stringByDecodingHTMLEntities("&nbsp;&copy;&#0;&#xD800;"), "\xC2\xA0\xC2\xA9&#0;&#xD800;");
}

}  // namespace
