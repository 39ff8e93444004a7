#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "QuoralSDK/Additions/HTMLEntities.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "foundation/TextEncoding.h"

using namespace NSStringHTML;

namespace {

std::string repeated(const std::string& piece, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

// The conversion written the plain way: at every "<" it looks for a ">" to
// the end of the text, and every "&" looks for its ";" to the end. Slow on
// unclosed markup, but obviously right: the fast conversion must agree.
namespace Reference {
bool isStop(char c) { return c == '<' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string decode(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string::npos) break;
    out += text.substr(i, amp - i);
    const std::size_t semicolon = text.find(';', amp + 1);
    // One reference decodes to one character; anything else is no reference.
    std::string decoded;
    if (semicolon != std::string::npos && semicolon - amp <= 33) {
      decoded = HTMLEntities::decode(text.substr(amp, semicolon - amp + 1));
    }
    const auto characters = std::count_if(decoded.begin(), decoded.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    if (characters == 1) {
      out += decoded;
      i = semicolon + 1;
    } else {
      out += '&';
      i = amp + 1;
    }
  }
  if (i < text.size()) out += text.substr(i);
  return out;
}
// ASCII input only (the fuzz alphabet).
std::string convert(std::string text) {
  if (const auto body = lower(text).find("<body"); body != std::string::npos) text.erase(0, body);
  std::string result;
  const std::size_t n = text.size();
  auto blank = [&](std::size_t at) {
    if (!result.empty() && at < n) result += ' ';
  };
  auto after = [&](const std::string& what, std::size_t from) {
    const std::size_t found = text.find(what, from);
    return found == std::string::npos ? n : found + what.size();
  };
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !isStop(text[i])) result += text[i++];
    if (i >= n) break;
    if (text[i] == '<') {
      const bool markup = i + 1 < n && (text.compare(i + 1, 3, "!--") == 0 ||
                                        ((text[i + 1] == '/' || text[i + 1] == '!' || text[i + 1] == '?' ||
                                          isLetter(text[i + 1])) &&
                                         text.find('>', i + 1) != std::string::npos));
      if (!markup) {
        result += text[i++];
        continue;
      }
      ++i;
      if (text.compare(i, 3, "!--") == 0) {
        i = after("-->", i + 3);
      } else if (text[i] == '/') {
        std::size_t end = ++i;
        while (end < n && isLetter(text[end])) ++end;
        const std::string name = lower(text.substr(i, end - i));
        i = end;
        static const std::string kInline[] = {"a",    "b",    "i",       "q",     "span", "em",
                                              "strong", "cite", "abbr", "acronym", "label"};
        if (std::find(std::begin(kInline), std::end(kInline), name) == std::end(kInline)) blank(i);
        i = after(">", i);
      } else {
        i = after(">", i);
      }
    } else {
      while (i < n && isSpace(text[i])) ++i;
      blank(i);
    }
  }
  return decode(result);
}
}  // namespace Reference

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

TEST(NSStringHTMLTest, UnclosedMarkupAndBareAmpersandsConvertAsBefore) {
  // Long runs of markup that never closes, from the service's text fields.
  const std::size_t size = 64 * 1024;
  for (const std::string piece : {"<a", "</", "<!", "<body", "<!--", "&", "&#", "&amp", "x<y", "<b>x<"}) {
    SCOPED_TRACE(piece);
    const std::string text = repeated(piece, size / 4);  // the plain conversion is slow on these
    EXPECT_EQ(stringByConvertingHTMLToPlainText(text), Reference::convert(text));
    EXPECT_EQ(stringByDecodingHTMLEntities(text), Reference::decode(text));
  }
  // Unclosed all the way, the text stays as it is; one ">" at the very end
  // makes the first "<" an opening tag that swallows everything.
  EXPECT_EQ(stringByConvertingHTMLToPlainText(repeated("<a", size)), repeated("<a", size));
  EXPECT_EQ(stringByConvertingHTMLToPlainText(repeated("&", size)), repeated("&", size));
  EXPECT_EQ(stringByConvertingHTMLToPlainText(repeated("<a", size) + ">"), "");
  EXPECT_EQ(stringByConvertingHTMLToPlainText("x" + repeated("</", size) + ">y"), "x y");
  // A reference is looked for only within its longest possible length.
  EXPECT_EQ(stringByDecodingHTMLEntities("&" + std::string(31, 'a') + ";&amp;"), "&" + std::string(31, 'a') + ";&");
  EXPECT_EQ(stringByDecodingHTMLEntities("&#" + std::string(31, '0') + "65;"), "&#" + std::string(31, '0') + "65;");
  EXPECT_EQ(stringByDecodingHTMLEntities("&#0000065;"), "A");
}

TEST(NSStringHTMLTest, AgreesWithThePlainConversionOnRandomMarkup) {
  const std::string alphabet = "<>/!-?&;#x1aAbBdoyp \n";
  std::mt19937 random(1234);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ASSERT_EQ(stringByConvertingHTMLToPlainText(text), Reference::convert(text)) << text;
    ASSERT_EQ(stringByDecodingHTMLEntities(text), Reference::decode(text)) << text;
  }
}

// Text outside ASCII: each byte that starts no valid UTF-8 sequence reads as
// U+FFFD, and U+0085, U+2028, U+2029 and form feed are blanks like the ASCII
// ones. With those two rewrites done first, the plain conversion must agree.
std::string asPlainConversionSeesIt(const std::string& text) {
  std::string out;
  for (char32_t code : TextEncoding::toCodePoints(text)) {
    if (code == 0x85 || code == 0x2028 || code == 0x2029 || code == 0x0C) code = ' ';
    TextEncoding::appendUtf8(out, code);
  }
  return out;
}

TEST(NSStringHTMLTest, ReadsTextOutsideASCIIAndBrokenBytesAsCharacters) {
  struct Case {
    std::string html;
    std::string plain;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"\xFF", fffd},
      {"a\x80z", "a" + fffd + "z"},
      {"\xE2\x80", fffd + fffd},                    // cut short at the end
      {"\xE2\x80<b>x", fffd + fffd + "x"},          // cut short by markup
      {"\xE4\xB8<p>\xAD", fffd + fffd + fffd},      // a sequence split by a tag stays broken
      {"\xC0\xAF<\xC0\xAF", fffd + fffd + "<" + fffd + fffd},  // overlong "/"
      {"\xED\xA0\x80x", fffd + fffd + fffd + "x"},  // surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
      {"\xF0\x9F\x98\x80 \xE4\xB8\xAD", "\xF0\x9F\x98\x80 \xE4\xB8\xAD"},
      {"a\xE2\x80\xA9\xE2\x80\xA8\xC2\x85\x0C b", "a b"},
      {"\xC2\x85lead\xE2\x80\xA8", "lead"},
      {"x\xC2\x84y\xE2\x80\xAAz", "x\xC2\x84y\xE2\x80\xAAz"},  // neighbours of the blanks are text
      {"<\xE4\xB8\xAD>", "<\xE4\xB8\xAD>"},        // no tag starts with a non-ASCII letter
      {"x</\xE4\xB8\xAD>a", "x a"},
      {"<p title=\"\xFF\">\xFF&amp;", fffd + "&"},
      {"&\xE4\xB8\xAD;&#x4E2D;", "&\xE4\xB8\xAD;\xE4\xB8\xAD"},
      {"<BoDy>\xFF<", fffd + "<"},
      {"\xFF<body>z", "z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stringByConvertingHTMLToPlainText(c.html), c.plain) << c.html;
    EXPECT_EQ(stringByConvertingHTMLToPlainText(c.html),
              Reference::convert(asPlainConversionSeesIt(c.html))) << c.html;
  }
  // Random text from ASCII markup, characters of two to four bytes, the
  // blanks outside ASCII and broken sequences.
  const std::vector<std::string> pieces = {
      "<", ">", "/", "!", "-", "&", ";", "#", "a", "b", "y", "x", "4", " ", "\n", "\x0C",
      "\xE4\xB8\xAD", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9",
      "\xFF", "\x80", "\xE2\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF0\x9F"};
  std::mt19937 random(4321);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (auto count = random() % 16; count > 0; --count) text += pieces[random() % pieces.size()];
    ASSERT_EQ(stringByConvertingHTMLToPlainText(text), Reference::convert(asPlainConversionSeesIt(text)))
        << text;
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
