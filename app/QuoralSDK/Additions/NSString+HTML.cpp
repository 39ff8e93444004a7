#include "QuoralSDK/Additions/NSString+HTML.h"

#include <algorithm>
#include <array>
#include <set>

#include "QuoralSDK/Additions/HTMLEntities.h"
#include "QuoralSDK/Additions/UnicodeText.h"

namespace NSStringHTML {
namespace {

bool isExtraBreak(char32_t c) { return c == 0x85 || c == 0x0C || c == 0x2028 || c == 0x2029; }
bool isWhitespace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || isExtraBreak(c); }
bool isLineBreak(char32_t c) { return c == '\n' || c == '\r' || isExtraBreak(c); }
bool isStop(char32_t c) { return c == '<' || isWhitespace(c); }
bool isTagLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isInlineTag(const std::u32string& lowerName) {
  static const std::array<std::u32string_view, 11> kInline = {U"a",    U"b",      U"i",    U"q",       U"span", U"em",
                                                              U"strong", U"cite", U"abbr", U"acronym", U"label"};
  return std::find(kInline.begin(), kInline.end(), lowerName) != kInline.end();
}

std::size_t findFrom(const std::u32string& text, std::u32string_view what, std::size_t from) {
  return text.find(what, from);
}

// Whether the "<" at `at` opens markup: a comment, a closing tag, a
// declaration or processing instruction, or an opening tag, each with a ">"
// somewhere after it. Anything else (a digit, a blank, the end) is text.
// `lastGreater` is the position of the text's last ">" (npos when none), so
// the test takes constant time however many "<" stay unclosed.
bool opensMarkup(const std::u32string& text, std::size_t at, std::size_t lastGreater) {
  if (at + 1 >= text.size()) return false;
  if (text.compare(at + 1, 3, U"!--") == 0) return true;
  char32_t next = text[at + 1];
  if (next != '/' && next != '!' && next != '?' && !isTagLetter(next)) return false;
  return lastGreater != std::u32string::npos && lastGreater > at;
}

std::size_t afterNext(const std::u32string& text, std::u32string_view what, std::size_t from) {
  std::size_t found = findFrom(text, what, from);
  return found == std::u32string::npos ? text.size() : found + what.size();
}

// The first "<body" in any case, without a lower-cased copy of the text.
std::size_t findBodyTag(const std::u32string& text) {
  static constexpr char32_t kName[] = U"body";
  for (std::size_t at = text.find(U'<'); at != std::u32string::npos; at = text.find(U'<', at + 1)) {
    if (text.size() - at < 5) break;
    bool same = true;
    for (std::size_t k = 0; k < 4 && same; ++k) {
      char32_t c = text[at + 1 + k];
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      same = c == kName[k];
    }
    if (same) return at;
  }
  return std::u32string::npos;
}

std::u32string lowerAscii(std::u32string text) {
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  }
  return text;
}

}  // namespace

std::string stringByConvertingHTMLToPlainText(std::string_view html) {
  std::u32string text = UnicodeText::decode(html);
  if (const std::size_t body = findBodyTag(text); body != std::u32string::npos) text.erase(0, body);

  std::u32string result;
  result.reserve(text.size());
  const std::size_t n = text.size();
  const std::size_t lastGreater = text.rfind(U'>');
  auto addBlank = [&](std::size_t position) {
    if (!result.empty() && position < n) result.push_back(' ');
  };
  std::size_t i = 0;
  while (i < n) {
    std::size_t runEnd = i;
    while (runEnd < n && !isStop(text[runEnd])) ++runEnd;
    result.append(text.data() + i, runEnd - i);
    i = runEnd;
    if (i >= n) break;

    if (text[i] == '<') {
      if (!opensMarkup(text, i, lastGreater)) {
        result.push_back('<');
        ++i;
        continue;
      }
      ++i;
      if (text.compare(i, 3, U"!--") == 0) {
        i = afterNext(text, U"-->", i + 3);
      } else if (text[i] == '/') {
        ++i;
        std::size_t nameEnd = i;
        while (nameEnd < n && isTagLetter(text[nameEnd])) ++nameEnd;
        std::u32string name = lowerAscii(text.substr(i, nameEnd - i));
        i = nameEnd;
        if (name.empty() || !isInlineTag(name)) addBlank(i);
        i = afterNext(text, U">", i);
      } else {
        i = afterNext(text, U">", i);
      }
    } else {
      while (i < n && isWhitespace(text[i])) ++i;
      addBlank(i);
    }
  }
  return HTMLEntities::decode(UnicodeText::encode(result));
}

std::string stringByDecodingHTMLEntities(std::string_view text) { return HTMLEntities::decode(text); }

std::string stringByEncodingHTMLEntities(std::string_view text) { return HTMLEntities::encode(text); }

std::string stringWithNewLinesAsBRs(std::string_view input) {
  std::u32string text = UnicodeText::decode(input);
  std::u32string result;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isLineBreak(text[i])) {
      result.push_back(text[i++]);
      continue;
    }
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    result += U"<br />";
    ++i;
  }
  return UnicodeText::encode(result);
}

std::string stringByRemovingNewLinesAndWhitespace(std::string_view input) {
  std::u32string text = UnicodeText::decode(input);
  std::u32string result;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isWhitespace(text[i])) {
      result.push_back(text[i++]);
      continue;
    }
    while (i < text.size() && isWhitespace(text[i])) ++i;
    if (!result.empty() && i < text.size()) result.push_back(' ');
  }
  return UnicodeText::encode(result);
}

std::string stringByStrippingTags(std::string_view input) {
  std::string text(input);
  if (text.find('<') == std::string::npos) return text;
  std::set<std::string> tags;
  std::size_t at = text.find('<');
  while (at != std::string::npos) {
    std::size_t close = text.find('>', at);
    tags.insert(text.substr(at, (close == std::string::npos ? text.size() : close) - at) + ">");
    if (close == std::string::npos) break;
    at = text.find('<', close);
  }
  static const std::set<std::string> kSilent = {"<a>", "</a>", "<span>", "</span>",
                                               "<strong>", "</strong>", "<em>", "</em>"};
  for (const auto& tag : tags) {
    std::string replacement = kSilent.count(tag) ? "" : " ";
    std::size_t pos = 0;
    while ((pos = text.find(tag, pos)) != std::string::npos) {
      text.replace(pos, tag.size(), replacement);
      pos += replacement.size();
    }
  }
  return stringByRemovingNewLinesAndWhitespace(text);
}

}  // namespace NSStringHTML
