/*
 * Converts text between UTF-8, UTF-16, code points and GB 18030, and measures, cuts, checks and
 * repairs UTF-8. The UTF-8 readers share decodeUtf8(), which reports a bad sequence as length 0;
 * each caller then advances one byte, so a walk always makes progress. GB 18030 goes through iconv
 * in convert(), which gives a whole result or none. No state is kept between calls.
 */
#include "TextEncoding.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `pos`; returns its length (0 for an invalid
// byte, which callers treat as one byte of U+FFFD).
std::size_t decodeUtf8(std::string_view s, std::size_t pos, char32_t& out) {
  // Plain char may be signed, so bytes from 0x80 up must become unsigned before the masks and
  // comparisons below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t length = 0;
  char32_t cp = 0, minimum = 0;
  // The lead byte gives the length, the first payload bits and the smallest code point that needs
  // this length. E4 B8 AD starts with 4, becomes 0x138 after B8 and ends as U+4E2D after AD.
  if ((b0 & 0xE0) == 0xC0) { length = 2; cp = b0 & 0x1F; minimum = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { length = 3; cp = b0 & 0x0F; minimum = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { length = 4; cp = b0 & 0x07; minimum = 0x10000; }
  else return 0;
  // A sequence cut off by the end of the text is invalid, and this test keeps the loop from
  // reading past the view.
  if (pos + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past U+10FFFF and
  // encoded surrogates. `out` is left untouched on failure.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return length;
}

// The end of the run of ASCII bytes from `pos`, looked at eight bytes at a
// time (a whole long text is checked and counted on every set, so the
// common case must cost no more than a pass over the bytes).
std::size_t asciiRunEnd(std::string_view s, std::size_t pos) {
  while (pos + 8 <= s.size()) {
    std::uint64_t word = 0;
    // memcpy rather than a pointer cast, since the position need not be aligned for a 64-bit read.
    std::memcpy(&word, s.data() + pos, sizeof word);
    // The mask tests the top bit of all eight bytes at once. A hit says only that one of them is
    // not ASCII; the byte loop below finds where.
    if (word & 0x8080808080808080ull) break;
    pos += 8;
  }
  while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
  return pos;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // The lead byte carries the high bits and each following byte six more: U+20AC becomes E2 82
    // AC.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Runs iconv over the whole input; nullopt on any invalid or incomplete input.
std::optional<std::string> convert(const char* to, const char* from, std::string_view input) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string chunk(4096, '\0');
  // iconv takes a non-const pointer but does not write to the input; it moves `in` and `inLeft`
  // past what it consumed.
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  bool ok = true;
  while (inLeft > 0) {
    char* dst = chunk.data();
    std::size_t dstLeft = chunk.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    out.append(chunk.data(), chunk.size() - dstLeft);
    // E2BIG only means the chunk is full: its bytes are already appended, and the next round goes
    // on from the advanced input. Other errors end the conversion.
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  if (ok) {  // flush any shift state
    char* dst = chunk.data();
    std::size_t dstLeft = chunk.size();
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(chunk.data(), chunk.size() - dstLeft);
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

// Calls `visit(begin, end, units)` for each character: its byte range and
// its UTF-16 width (invalid bytes are one-byte characters of width 1).
template <typename Visit>
void forEachCharacter(std::string_view s, Visit visit) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp = 0;
    std::size_t length = decodeUtf8(s, pos, cp);
    std::size_t units = 1;
    if (length == 0) length = 1;
    else if (cp >= 0x10000) units = 2;
    // A visitor returning false stops the walk, which lets a substring end early in a long text.
    if (!visit(pos, pos + length, units)) return;
    pos += length;
  }
}
}  // namespace

std::optional<Data> TextEncoding::toGB18030(const std::string& utf8) {
  // The input is checked by this file's own rules first, so the answer for bad UTF-8 does not rest
  // on how strict iconv is.
  if (!isValidUtf8(utf8)) return std::nullopt;
  auto out = convert("GB18030", "UTF-8", utf8);
  if (!out) return std::nullopt;
  return Data(out->begin(), out->end());
}

std::optional<std::string> TextEncoding::fromGB18030(const Data& bytes) {
  return fromGB18030(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> TextEncoding::fromGB18030(std::string_view bytes) {
  return convert("UTF-8", "GB18030", bytes);
}

std::size_t TextEncoding::utf16Length(std::string_view utf8) {
  std::size_t total = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t asciiEnd = asciiRunEnd(utf8, pos);
    total += asciiEnd - pos;  // one unit each
    pos = asciiEnd;
    if (pos == utf8.size()) break;
    // An invalid byte counts as one unit of U+FFFD, as forEachCharacter has it.
    char32_t cp = 0;
    const std::size_t length = decodeUtf8(utf8, pos, cp);
    total += length == 0 ? 1 : (cp >= 0x10000 ? 2 : 1);
    pos += length == 0 ? 1 : length;
  }
  return total;
}

std::string TextEncoding::truncateUtf16(std::string_view utf8, std::size_t units) {
  return utf16Substring(utf8, 0, units);
}

std::string TextEncoding::utf16Substring(std::string_view utf8, std::size_t start, std::size_t length) {
  // Saturates instead of wrapping: start 5 with length SIZE_MAX would otherwise end at 4 and give
  // nothing.
  const std::size_t end = length > SIZE_MAX - start ? SIZE_MAX : start + length;
  std::string out;
  std::size_t offset = 0;
  forEachCharacter(utf8, [&](std::size_t begin, std::size_t finish, std::size_t units) {
    if (offset >= end) return false;
    // A character is kept only if all its units fit. With "a", U+1F600 and "b" cut to 2 units, the
    // pair covers units 1 to 3 and is dropped, leaving "a". Invalid bytes are copied unchanged.
    if (offset >= start && offset + units <= end) out.append(utf8.substr(begin, finish - begin));
    offset += units;
    return true;
  });
  return out;
}

std::u16string TextEncoding::toUtf16(std::string_view utf8) {
  std::u16string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = 0;
    std::size_t length = decodeUtf8(utf8, pos, cp);
    if (length == 0) {
      cp = kReplacement;
      length = 1;
    }
    if (cp >= 0x10000) {
      // The 20 bits left after the subtraction are split in two halves: U+1F600 gives 0xF600,
      // hence D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    pos += length;
  }
  return out;
}

std::string TextEncoding::fromUtf16(std::u16string_view utf16) {
  std::string out;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      // The reverse of the split in toUtf16(): D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
      // U+1F600. The extra ++i skips the low half just used.
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

bool TextEncoding::isValidUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    pos = asciiRunEnd(bytes, pos);
    if (pos == bytes.size()) break;
    char32_t cp = 0;
    const std::size_t length = decodeUtf8(bytes, pos, cp);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string TextEncoding::repairUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t cp = 0;
    const std::size_t length = decodeUtf8(bytes, pos, cp);
    if (length == 0) {
      // One replacement is written per bad byte, so a truncated E4 B8 gives two. Each takes three
      // bytes, so the result can outgrow the reserved size.
      appendUtf8(out, kReplacement);
      ++pos;
    } else {
      out.append(bytes.substr(pos, length));
      pos += length;
    }
  }
  return out;
}

// The leading :: selects the function at the top of this file; without it the member would call
// itself.
void TextEncoding::appendUtf8(std::string& out, char32_t codePoint) { ::appendUtf8(out, codePoint); }

std::u32string TextEncoding::toCodePoints(std::string_view utf8) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is an upper bound.
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t cp = kReplacement;
    const std::size_t length = decodeUtf8(utf8, pos, cp);
    out.push_back(length == 0 ? kReplacement : cp);
    pos += length == 0 ? 1 : length;
  }
  return out;
}
