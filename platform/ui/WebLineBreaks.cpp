#include "ui/WebLineBreaks.h"

#include <algorithm>
#include <cstdint>

namespace WebLineBreaks {
namespace {

// Characters a line may break before and after.
bool isIdeographic(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) ||   // radicals
         (c >= 0x3040 && c <= 0x30FF) ||   // kana
         (c >= 0x3400 && c <= 0x4DBF) ||   // ideographs, extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||   // ideographs
         (c >= 0xAC00 && c <= 0xD7AF) ||   // Hangul syllables
         (c >= 0xF900 && c <= 0xFAFF) ||   // compatibility ideographs
         (c >= 0x20000 && c <= 0x3FFFF);   // ideographs, further extensions
}

// Never at the start of a line.
bool isClosing(char32_t c) {
  static constexpr char32_t closing[] = {
      U'、', U'。', U'，', U'．', U'：', U'；', U'？', U'！', U'）', U'」', U'』', U'】', U'〕', U'〉', U'》',
      U'〗', U'〙', U'〛', U'｝', U'］', U'〞', U'ー', U'々', U'ゝ', U'ゞ', U'ヽ', U'ヾ', U'…', U'‥', U'・',
      U'’',  U'”',  U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'っ', U'ゃ', U'ゅ', U'ょ', U'ゎ', U'ァ', U'ィ', U'ゥ',
      U'ェ', U'ォ', U'ッ', U'ャ', U'ュ', U'ョ', U'ヮ', U'ヵ', U'ヶ', U'％', U'‰',  U'℃',  U'〜', U'～', U'｡',
      U'､',  U',',  U'.',  U':',  U';',  U'?',  U'!',  U')',  U']',  U'}',  U'%'};
  return std::find(std::begin(closing), std::end(closing), c) != std::end(closing);
}

// Never at the end of a line.
bool isOpening(char32_t c) {
  static constexpr char32_t opening[] = {U'（', U'「', U'『', U'【', U'〔', U'〈', U'《', U'〖', U'〘', U'〚',
                                         U'｛', U'［', U'〝', U'‘',  U'“',  U'(',  U'[',  U'{',  U'￥', U'＄'};
  return std::find(std::begin(opening), std::end(opening), c) != std::end(opening);
}

// Full-width punctuation: a line may break after it.
bool isWide(char32_t c) { return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF) || c == U'…'; }

bool isSpaceChar(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The code point at `i` and its length in bytes (a broken byte is one
// character of its own).
char32_t decode(std::string_view text, std::size_t i, std::size_t& length) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (i + n > text.size()) n = 1;
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      length = 1;
      return b;
    }
    c = (c << 6) | (next & 0x3F);
  }
  length = n;
  return c;
}

}  // namespace

void split(std::string_view text, const std::function<void(std::string_view)>& word,
           const std::function<void(char)>& space) {
  std::size_t start = 0;      // of the word being gathered
  bool breakAfter = false;    // a line may break after the word so far
  bool glued = false;         // the word so far ends with opening punctuation
  std::size_t i = 0;
  auto flush = [&](std::size_t at) {
    if (at > start) word(text.substr(start, at - start));
    start = at;
  };
  while (i < text.size()) {
    std::size_t length = 1;
    const char32_t c = decode(text, i, length);
    if (isSpaceChar(c)) {
      flush(i);
      space(text[i]);
      start = i + 1;
      breakAfter = glued = false;
    } else if (isClosing(c)) {
      breakAfter = isWide(c) || breakAfter;
      glued = false;
    } else if (isOpening(c)) {
      if (breakAfter && !glued) flush(i);
      breakAfter = false;
      glued = true;
    } else if (isIdeographic(c)) {
      if (!glued) flush(i);
      breakAfter = true;
      glued = false;
    } else {
      if (breakAfter && !glued) flush(i);
      breakAfter = glued = false;
    }
    i += length;
  }
  flush(text.size());
}

}  // namespace WebLineBreaks
