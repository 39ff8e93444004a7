#include "QuoralSDK/Additions/UnicodeText.h"

#include "foundation/TextEncoding.h"

namespace UnicodeText {

std::u32string decode(std::string_view utf8) { return TextEncoding::toCodePoints(utf8); }

void append(std::string& utf8, char32_t code) { TextEncoding::appendUtf8(utf8, code); }

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t code : text) append(out, code);
  return out;
}

}  // namespace UnicodeText
