#pragma once
// Text encodings: GB 18030 (iconv), UTF-16 unit counting and cutting of
// UTF-8 text (the platform's strings count UTF-16 units), UTF-8 checks.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Types.h"

class TextEncoding {
 public:
  // Nullopt when the input is not valid UTF-8 / GB 18030.
  static std::optional<Data> toGB18030(const std::string& utf8);
  static std::optional<std::string> fromGB18030(const Data& bytes);
  static std::optional<std::string> fromGB18030(std::string_view bytes);

  // UTF-16 code units of the text (a character above U+FFFF counts 2).
  // Invalid bytes count one unit each (as the replacement character would).
  static std::size_t utf16Length(std::string_view utf8);
  // The longest prefix of at most `units` UTF-16 units, never splitting a
  // UTF-8 sequence nor a surrogate pair (so it may be one unit shorter).
  static std::string truncateUtf16(std::string_view utf8, std::size_t units);
  // The characters whose UTF-16 units lie in [start, start + length); a pair
  // cut at either edge is left out. Ranges past the end are clipped.
  static std::string utf16Substring(std::string_view utf8, std::size_t start, std::size_t length);

  static std::u16string toUtf16(std::string_view utf8);
  // Lone surrogates become U+FFFD.
  static std::string fromUtf16(std::u16string_view utf16);

  // Appends one code point as UTF-8; surrogates and values past U+10FFFF
  // become U+FFFD.
  static void appendUtf8(std::string& out, char32_t codePoint);
  // The code points of the text; each invalid byte becomes U+FFFD.
  static std::u32string toCodePoints(std::string_view utf8);

  static bool isValidUtf8(std::string_view bytes);
  // Replaces each invalid sequence by U+FFFD.
  static std::string repairUtf8(std::string_view bytes);
};
