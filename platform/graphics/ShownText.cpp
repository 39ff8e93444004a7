#include "graphics/ShownText.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/PangoSupport.h"

namespace PangoSupport {

namespace {

// A run of zero-width characters longer than this ends what is scanned:
// nothing after it is worth reading through it.
constexpr std::size_t kMaxSkippedRunBytes = 1u << 20;

struct ShownChar {
  std::size_t bytes = 1;
  std::size_t units = 1;
  bool zeroWidth = false;
  bool paragraphBreak = false;
};

ShownChar shownCharAt(std::string_view s, std::size_t i) {
  ShownChar c;
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    c.paragraphBreak = lead == '\n' || lead == '\r';
    if (lead == '\r' && i + 1 < s.size() && s[i + 1] == '\n') c.bytes = 2, c.units = 2;
    return c;
  }
  const gunichar v = g_utf8_get_char_validated(s.data() + i, gssize(s.size() - i));
  if (v == gunichar(-1) || v == gunichar(-2)) return c;  // an invalid byte: one character
  c.bytes = std::size_t(g_utf8_skip[lead]);
  c.units = v >= 0x10000 ? 2 : 1;
  c.zeroWidth = v == 0xAD || (v >= 0x300 && g_unichar_iszerowidth(v));  // a soft hyphen draws nothing mid-line
  c.paragraphBreak = v == 0x2029;
  return c;
}

// UTF-16 units of valid UTF-8 bytes: every byte that starts a character,
// and one more for each four-byte one.
std::size_t unitsIn(std::string_view s, std::size_t from, std::size_t to) {
  return utf16UnitsOfUtf8(s.substr(from, to - from));
}

// Where the paragraph holding `from` ends (its break's first byte), or the end.
std::size_t paragraphEnd(std::string_view s, std::size_t from) {
  const char* begin = s.data() + from;
  std::size_t end = s.size() - from;
  if (const void* p = std::memchr(begin, '\n', end)) end = std::size_t(static_cast<const char*>(p) - begin);
  if (const void* p = std::memchr(begin, '\r', end)) end = std::size_t(static_cast<const char*>(p) - begin);
  const std::string_view rest(begin, end);
  if (const auto p = rest.find("\xE2\x80\xA9"); p != std::string_view::npos) end = p;
  return from + end;
}

std::size_t times(std::size_t a, std::size_t b) {
  if (a == ShownTextLimits::kUnlimited || b == ShownTextLimits::kUnlimited) return ShownTextLimits::kUnlimited;
  return b != 0 && a > ShownTextLimits::kUnlimited / b ? ShownTextLimits::kUnlimited : a * b;
}

}  // namespace

ShownText::ShownText(std::string_view s, const ShownTextLimits& limits) {
  const std::size_t n = s.size();
  std::size_t i = 0, unit = 0, linesLeft = limits.lines;
  std::size_t segmentStart = 0, segmentUnit = 0;
  bool skipping = false;
  std::size_t skippedRun = 0;

  // Scans [i, to) keeping at most maxMarks zero-width characters after a
  // character and at most `visibleLimit` characters with width; stops
  // before the first one past the limit, or after a paragraph break when
  // `toBreak`. Answers the characters with width seen.
  const auto scan = [&](std::size_t to, std::size_t visibleLimit, bool toBreak, bool& sawBreak) {
    std::size_t visible = 0, marks = 0;
    sawBreak = false;
    while (i < to) {
      const ShownChar c = shownCharAt(s, i);
      if (c.zeroWidth && marks >= limits.maxMarks) {
        if (!skipping) keep(s, segmentStart, i, segmentUnit);
        skipping = true;
        cut_ = true;
        skippedRun += c.bytes;
        i += c.bytes;
        unit += c.units;
        if (skippedRun > kMaxSkippedRunBytes) return visible;
        continue;
      }
      if (!c.zeroWidth && !c.paragraphBreak && visible == visibleLimit) break;
      if (skipping) {
        skipping = false;
        skippedRun = 0;
        segmentStart = i;
        segmentUnit = unit;
      }
      if (c.zeroWidth) ++marks;
      else marks = 0, visible += c.paragraphBreak ? 0 : 1;
      i += c.bytes;
      unit += c.units;
      if (c.paragraphBreak && toBreak) {
        sawBreak = true;
        break;
      }
    }
    return visible;
  };

  bool restOnEllipsizedLine = false;
  while (i < n && linesLeft > 0) {
    const std::size_t headLimit = limits.oneLinePerParagraph ? limits.lineChars : times(linesLeft, limits.lineChars);
    bool sawBreak = false;
    const std::size_t visible = scan(n, headLimit, true, sawBreak);
    if (skippedRun > kMaxSkippedRunBytes) break;
    if (sawBreak || i >= n) {
      if (linesLeft != ShownTextLimits::kUnlimited) {
        const std::size_t used = limits.oneLinePerParagraph || limits.lineChars == ShownTextLimits::kUnlimited
                                     ? 1
                                     : std::max<std::size_t>(1, (visible + limits.lineChars - 1) / limits.lineChars);
        linesLeft -= std::min(linesLeft, used);
      }
      continue;
    }
    // The paragraph goes on past what its lines show.
    if (!skipping) keep(s, segmentStart, i, segmentUnit);
    skipping = true;
    cut_ = true;
    // The last line a text shows takes the rest of its paragraph: nothing
    // after it is read.
    const bool lastLine = limits.oneLinePerParagraph && linesLeft <= 1 && !limits.keepParagraphEnds;
    const std::size_t end = lastLine ? n : paragraphEnd(s, i);
    std::size_t tail = end;
    if (limits.keepParagraphEnds) {
      // Back over the paragraph's last lineChars characters with width.
      std::size_t count = 0, scanned = 0;
      const std::size_t scanLimit = times(limits.lineChars, 4 + 4 * limits.maxMarks);
      while (tail > i && count < limits.lineChars && scanned < scanLimit) {
        std::size_t back = tail - 1;
        while (back > i && tail - back < 4 && (static_cast<unsigned char>(s[back]) & 0xC0) == 0x80) --back;
        const ShownChar c = shownCharAt(s, back);
        if (back + c.bytes != tail) back = tail - 1;  // an invalid byte: one character
        else if (!c.zeroWidth) ++count;
        scanned += tail - back;
        tail = back;
      }
      // Start on a character with width, never on its marks.
      while (tail < end && shownCharAt(s, tail).zeroWidth) tail += shownCharAt(s, tail).bytes;
    }
    const bool more = limits.oneLinePerParagraph && end < n;
    if (tail < end || more) {
      if (limits.mapsUnits) unit += unitsIn(s, i, tail);
      i = tail;
      segmentStart = i;
      segmentUnit = unit;
      skipping = false;
      bool ignored = false;
      scan(end, ShownTextLimits::kUnlimited, false, ignored);
    }
    if (!more) {
      // The rest of the paragraph is on the line the ellipsis shortens (one
      // line per paragraph), else below the last line that shows.
      if (limits.oneLinePerParagraph) {
        restOnEllipsizedLine = true;
        endUnit_ = unit + (limits.mapsUnits ? unitsIn(s, i, n) : 0);
      }
      break;
    }
    // The next turn reads the paragraph's break, which counts its line.
  }
  if (i < n && !restOnEllipsizedLine) endCut_ = cut_ = true;
  if (!skipping) keep(s, segmentStart, i, segmentUnit);
  if (!restOnEllipsizedLine) endUnit_ = unit;
  unitBytes_ = utf16ToByteOffsets(text_);
  for (auto& segment : segments_) segment.keptUnit = keptUnitAt(segment.keptByte);
}

void ShownText::keep(std::string_view original, std::size_t from, std::size_t to, std::size_t originalUnit) {
  if (to <= from) return;
  segments_.push_back({text_.size(), 0, originalUnit});
  text_.append(original.substr(from, to - from));
}

std::size_t ShownText::keptUnitAt(std::size_t byte) const {
  // The last index at that byte: the index after a surrogate pair's high
  // half stands at the next character too.
  return std::size_t(std::upper_bound(unitBytes_.begin(), unitBytes_.end(), byte) - unitBytes_.begin()) - 1;
}

std::size_t ShownText::byteOfUnit(std::size_t unit) const {
  if (segments_.empty()) return 0;
  auto it = std::upper_bound(segments_.begin(), segments_.end(), unit,
                             [](std::size_t u, const Segment& s) { return u < s.originalUnit; });
  if (it == segments_.begin()) return 0;
  const auto next = it;
  --it;
  std::size_t kept = it->keptUnit + (unit - it->originalUnit);
  const std::size_t segmentEnd = next == segments_.end() ? unitBytes_.size() - 1 : next->keptUnit;
  kept = std::min(kept, segmentEnd);
  return unitBytes_[kept];
}

std::size_t ShownText::unitOfByte(std::size_t byte) const {
  if (byte >= unitBytes_.back() || segments_.empty()) return endUnit_;
  const std::size_t kept = keptUnitAt(byte);
  auto it = std::upper_bound(segments_.begin(), segments_.end(), kept,
                             [](std::size_t u, const Segment& s) { return u < s.keptUnit; });
  if (it == segments_.begin()) return kept;
  --it;
  return it->originalUnit + (kept - it->keptUnit);
}

ShownTextLimits shownTextLimits(double narrowest, double lineHeight, double width, double height) {
  ShownTextLimits limits;
  const auto count = [](double extent, double step) {
    if (!(step > 0.01) || !(extent / step < 1e9)) return ShownTextLimits::kUnlimited;
    return std::size_t(std::ceil(std::max(0.0, extent) / step)) + 2;
  };
  limits.lineChars = count(width >= 0 ? width : PiecewiseLayout::kMaxLineWidth, narrowest);
  limits.lines = count(height >= 0 ? height : PiecewiseLayout::kMaxLaidOutHeight, lineHeight);
  return limits;
}

std::size_t utf16UnitsOfUtf8(std::string_view s) {
  constexpr unsigned long long kHighBits = 0x8080808080808080ull;
  std::size_t units = 0, i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    unsigned long long x;
    std::memcpy(&x, s.data() + i, 8);
    // Shifted left by n, each byte's bit 7 - n stands at its bit 7; bits
    // carried into the next byte are masked off.
    const unsigned long long continuation = x & ~(x << 1) & kHighBits;                   // 10xxxxxx
    const unsigned long long fourByteLead = x & (x << 1) & (x << 2) & (x << 3) & kHighBits;  // 1111xxxx
    // Bytes with bit 7 set, summed by one multiplication into the top byte.
    const auto count = [](unsigned long long highBits) {
      return std::size_t(((highBits >> 7) * 0x0101010101010101ull) >> 56);
    };
    units += 8 - count(continuation) + count(fourByteLead);
  }
  for (; i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    units += std::size_t((b & 0xC0) != 0x80) + std::size_t(b >= 0xF0);
  }
  return units;
}

}  // namespace PangoSupport
