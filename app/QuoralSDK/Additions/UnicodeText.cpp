/*
 * Converts between UTF-8 and code points. Whole-string decoding and appending are passed to the
 * shared text encoder, while a single character at a byte position is decoded and checked here.
 */
#include "QuoralSDK/Additions/UnicodeText.h"

#include "foundation/TextEncoding.h"

namespace UnicodeText {

std::u32string decode(std::string_view utf8) { return TextEncoding::toCodePoints(utf8); }

// `at` must lie inside the text, because the lead byte is read before any length check. `code` is
// written only on success.
std::size_t decodeAt(std::string_view utf8, std::size_t at, char32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0, minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (utf8.size() - at < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(at + k);
    if ((next & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E4 B8 AD starts with 4, then gives 0x138, then 0x4E2D.
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code = value;
  return length;
}

void append(std::string& utf8, char32_t code) { TextEncoding::appendUtf8(utf8, code); }

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t code : text) append(out, code);
  return out;
}

}  // namespace UnicodeText
