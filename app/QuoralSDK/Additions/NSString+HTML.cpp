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
bool isTagLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How the conversion treats each byte: ASCII text, "<", an ASCII blank, or
// the first byte of a character outside ASCII (decoded where it stands).
enum ByteKind : unsigned char { kText, kLess, kBlank, kWide };

constexpr std::array<ByteKind, 256> makeByteKinds() {
  std::array<ByteKind, 256> kinds{};
  for (int b = 0x80; b < 0x100; ++b) kinds[b] = kWide;
  kinds['<'] = kLess;
  for (unsigned char b : {' ', '\t', '\n', '\r', '\x0C'}) kinds[b] = kBlank;
  return kinds;
}
constexpr std::array<ByteKind, 256> kByteKinds = makeByteKinds();

ByteKind kindAt(std::string_view text, std::size_t at) { return kByteKinds[static_cast<unsigned char>(text[at])]; }

// Bytes of the blank at `at` (an ASCII one, U+0085, U+2028 or U+2029), 0
// when none stands there.
std::size_t blankLengthAt(std::string_view text, std::size_t at) {
  const ByteKind kind = kindAt(text, at);
  if (kind == kBlank) return 1;
  if (kind != kWide) return 0;
  char32_t code = 0;
  const std::size_t length = UnicodeText::decodeAt(text, at, code);
  return length != 0 && isExtraBreak(code) ? length : 0;
}

bool isInlineTag(std::string_view name) {
  static constexpr std::array<std::string_view, 11> kInline = {"a",    "b",      "i",    "q",       "span", "em",
                                                               "strong", "cite", "abbr", "acronym", "label"};
  char lower[8];
  if (name.size() > sizeof lower) return false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    const char c = name[k];
    lower[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  return std::find(kInline.begin(), kInline.end(), std::string_view(lower, name.size())) != kInline.end();
}

// Whether the "<" at `at` opens markup: a comment, a closing tag, a
// declaration or processing instruction, or an opening tag, each with a ">"
// somewhere after it. Anything else (a digit, a blank, the end) is text.
// `lastGreater` is the position of the text's last ">" (npos when none), so
// the test takes constant time however many "<" stay unclosed.
bool opensMarkup(std::string_view text, std::size_t at, std::size_t lastGreater) {
  if (at + 1 >= text.size()) return false;
  if (text.compare(at + 1, 3, "!--") == 0) return true;
  const char next = text[at + 1];
  if (next != '/' && next != '!' && next != '?' && !isTagLetter(next)) return false;
  return lastGreater != std::string_view::npos && lastGreater > at;
}

std::size_t afterNext(std::string_view text, std::string_view what, std::size_t from) {
  const std::size_t found = text.find(what, from);
  return found == std::string_view::npos ? text.size() : found + what.size();
}

// The first "<body" in any case, without a lower-cased copy of the text.
std::size_t findBodyTag(std::string_view text) {
  static constexpr std::string_view kName = "body";
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (text.size() - at < 5) break;
    bool same = true;
    for (std::size_t k = 0; k < 4 && same; ++k) {
      char c = text[at + 1 + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
      same = c == kName[k];
    }
    if (same) return at;
  }
  return std::string_view::npos;
}

}  // namespace

// Works on the UTF-8 bytes as they stand: all markup and stop characters are
// ASCII, which never occurs inside a multi-byte sequence, and the three blanks
// outside ASCII have fixed sequences. Only bytes that start no valid sequence
// are rewritten (as U+FFFD), so the text reads as its characters would.
std::string stringByConvertingHTMLToPlainText(std::string_view html) {
  std::string_view text = html;
  if (const std::size_t body = findBodyTag(text); body != std::string_view::npos) text.remove_prefix(body);

  std::string result;
  result.reserve(text.size());
  const std::size_t n = text.size();
  const std::size_t lastGreater = text.rfind('>');
  auto addBlank = [&](std::size_t position) {
    if (!result.empty() && position < n) result.push_back(' ');
  };
  std::size_t i = 0;
  while (i < n) {
    // The run of text up to the next "<" or blank, copied whole.
    std::size_t runStart = i;
    while (i < n) {
      const ByteKind kind = kindAt(text, i);
      if (kind == kText) {
        ++i;
        continue;
      }
      if (kind != kWide) break;
      char32_t code = 0;
      const std::size_t length = UnicodeText::decodeAt(text, i, code);
      if (length == 0) {
        result.append(text.data() + runStart, i - runStart);
        result.append(kReplacement);
        runStart = ++i;
        continue;
      }
      if (isExtraBreak(code)) break;
      i += length;
    }
    result.append(text.data() + runStart, i - runStart);
    if (i >= n) break;

    if (text[i] == '<') {
      if (!opensMarkup(text, i, lastGreater)) {
        result.push_back('<');
        ++i;
        continue;
      }
      ++i;
      if (text.compare(i, 3, "!--") == 0) {
        i = afterNext(text, "-->", i + 3);
      } else if (text[i] == '/') {
        ++i;
        std::size_t nameEnd = i;
        while (nameEnd < n && isTagLetter(text[nameEnd])) ++nameEnd;
        const std::string_view name = text.substr(i, nameEnd - i);
        i = nameEnd;
        if (name.empty() || !isInlineTag(name)) addBlank(i);
        i = afterNext(text, ">", i);
      } else {
        i = afterNext(text, ">", i);
      }
    } else {
      while (i < n) {
        const std::size_t length = blankLengthAt(text, i);
        if (length == 0) break;
        i += length;
      }
      addBlank(i);
    }
  }
  if (result.find('&') == std::string::npos) return result;
  return HTMLEntities::decode(result);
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
