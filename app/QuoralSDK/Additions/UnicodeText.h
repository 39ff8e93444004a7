#pragma once
// Code-point views of UTF-8 text for the text additions, which scan by
// character rather than by byte.

#include <string>
#include <string_view>

namespace UnicodeText {

// Decodes UTF-8; each invalid byte becomes U+FFFD.
std::u32string decode(std::string_view utf8);
// The character whose UTF-8 sequence starts at byte `at`, into `code`, and
// the sequence's length; 0 when the byte there starts no valid sequence.
std::size_t decodeAt(std::string_view utf8, std::size_t at, char32_t& code);
void append(std::string& utf8, char32_t codePoint);
std::string encode(std::u32string_view text);

}  // namespace UnicodeText
