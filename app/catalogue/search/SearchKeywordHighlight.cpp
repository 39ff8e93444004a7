/*
 * Locates a keyword in two passes: exact byte matches set how many ranges to return, then a
 * case-folded search over code points places them. Folding swaps one code point for one of equal
 * UTF-16 width, so positions in the folded text also hold for the original.
 */
#include "catalogue/search/SearchKeywordHighlight.h"

#include "foundation/TextEncoding.h"

namespace {

char32_t folded(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1 capitals
  return c;
}

std::u32string foldedText(const std::string& utf8) {
  std::u32string text = TextEncoding::toCodePoints(utf8);
  for (auto& c : text) c = folded(c);
  return text;
}

std::size_t utf16Units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

}  // namespace

namespace SearchKeywordHighlight {

std::size_t exactOccurrences(const std::string& text, const std::string& keyword) {
  if (keyword.empty()) return 0;
  // UTF-8 is self-synchronising: a byte match of valid text is a match of
  // whole characters.
  std::size_t count = 0;
  for (std::size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + keyword.size())) {
    ++count;
  }
  return count;
}

std::vector<NSRange> rangesToColour(const std::string& text, const std::string& keyword) {
  std::vector<NSRange> ranges;
  const std::size_t n = exactOccurrences(text, keyword);
  if (n == 0) return ranges;
  const std::u32string haystack = foldedText(text);
  const std::u32string needle = foldedText(keyword);
  // UTF-16 offset of every code point, and of the end.
  std::vector<std::size_t> offsets(haystack.size() + 1, 0);
  // For an emoji followed by "ab" the offsets are 0, 2, 3, 4; keyword "ab" matches at code point 1
  // and gives location 2, length 2.
  for (std::size_t i = 0; i < haystack.size(); ++i) offsets[i + 1] = offsets[i] + utf16Units(haystack[i]);
  std::size_t from = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = haystack.find(needle, from);
    if (at == std::u32string::npos) break;
    const std::size_t end = at + needle.size();
    ranges.push_back(NSRange{offsets[at], offsets[end] - offsets[at]});
    from = end;
  }
  return ranges;
}

}  // namespace SearchKeywordHighlight
