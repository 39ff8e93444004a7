/*
 * Turns dates into text and text into dates by cutting a pattern into tokens and walking them in
 * order. Both directions share tokenize, so quoting and letter runs mean the same in each, and
 * both pass through NSDateComponents, with NSCalendar doing the zone arithmetic. Parsing moves one
 * position through the text, gathers fields in locals, and checks the calendar fields together
 * after the whole text is consumed. The pattern is tokenized anew on every call, so changing it
 * needs no other update.
 */
#include "NSDateFormatter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "CivilTime.h"
#include "NSCalendar.h"

namespace {
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Either a run of one letter with its length, or literal text: "yyyy-MM" becomes y with count 4,
// the literal "-", and M with count 2.
struct Token {
  char letter = 0;     // 0 for literal text
  int count = 0;
  std::string literal;
};

// Scans the pattern once from left to right. A quote that is never closed makes the rest of the
// pattern literal.
std::vector<Token> tokenize(const std::string& pattern) {
  std::vector<Token> tokens;
  auto addLiteral = [&](const std::string& text) {
    // Neighbouring literals merge, so two literal tokens never stand side by side.
    if (!tokens.empty() && tokens.back().letter == 0) tokens.back().literal += text;
    else tokens.push_back(Token{0, 0, text});
  };
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        addLiteral("'");
        i += 2;
        continue;
      }
      std::string text;
      ++i;
      // Inside quotes a doubled quote adds one quote and stays inside, while a single one ends the
      // literal: 'o''clock' gives o'clock.
      while (i < pattern.size()) {
        if (pattern[i] == '\'') {
          if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += pattern[i++];
      }
      addLiteral(text);
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      // A run ends where the letter changes, so "MMMd" needs no separator to give M with count 3
      // and d with count 1.
      std::size_t j = i;
      while (j < pattern.size() && pattern[j] == c) ++j;
      tokens.push_back(Token{c, static_cast<int>(j - i), {}});
      i = j;
    } else {
      addLiteral(std::string(1, c));
      ++i;
    }
  }
  return tokens;
}

// The width counts digits, not the sign, and longer values are not cut: -5 at width 4 gives
// "-0005", 2024 at width 1 gives "2024".
std::string padded(std::int64_t value, int width) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

// Works on the magnitude so that the division does not spread the sign over both parts: -12600
// gives 3 hours and 30 minutes, hence "-0330" or "-03:30". Seconds below a full minute are
// dropped.
std::string offsetText(int offset, bool colon) {
  const int magnitude = offset < 0 ? -offset : offset;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, colon ? "%c%02d:%02d" : "%c%02d%02d", offset < 0 ? '-' : '+', magnitude / 3600,
                magnitude % 3600 / 60);
  return buffer;
}

// dateFromString asks this about the token after a number to decide whether that number has a
// fixed width. The letter 0 of a literal is not in the list, so a separator leaves the width open.
bool isNumericLetter(char letter) { return std::string_view("yMdHhKkmsS").find(letter) != std::string_view::npos; }

// Matches one of the names (full or three-letter form by `count`)
// case-insensitively at `pos`; answers the index or -1.
int matchName(const std::string& text, std::size_t& pos, const char* const* names, int size, int count) {
  // The longest match wins, so "March" is taken whole under MMMM although "Mar" matches too.
  int best = -1;
  std::size_t bestLength = 0;
  for (int i = 0; i < size; ++i) {
    const std::string full = names[i];
    for (const std::string& name : {full, full.substr(0, 3)}) {
      // Below four letters just the short form counts; "May" passes because its full name has
      // three letters.
      if (count < 4 && name.size() != 3) continue;
      // The length test comes before the comparison and keeps text[pos + k] within the text.
      if (pos + name.size() > text.size() || name.size() <= bestLength) continue;
      bool same = true;
      for (std::size_t k = 0; k < name.size() && same; ++k) {
        same = std::tolower(static_cast<unsigned char>(text[pos + k])) == std::tolower(static_cast<unsigned char>(name[k]));
      }
      if (same) {
        best = i;
        bestLength = name.size();
      }
    }
  }
  // After a miss bestLength is still 0, so pos stays where it was.
  pos += bestLength;
  return best;
}
}  // namespace

// The default zone is asked for once, at construction; setTimeZone replaces it later.
NSDateFormatter::NSDateFormatter() : zone_(NSTimeZone::defaultTimeZone()) {}
NSDateFormatter::NSDateFormatter(std::string pattern) : pattern_(std::move(pattern)), zone_(NSTimeZone::defaultTimeZone()) {}
NSDateFormatter::NSDateFormatter(std::string pattern, NSTimeZone zone) : pattern_(std::move(pattern)), zone_(zone) {}

// The temporary formatter asks for the default zone again on each call.
std::string NSDateFormatter::format(const NSDate& date, const std::string& pattern) {
  return NSDateFormatter(pattern).stringFromDate(date);
}

std::optional<NSDate> NSDateFormatter::parse(const std::string& text, const std::string& pattern) {
  return NSDateFormatter(pattern).dateFromString(text);
}

std::string NSDateFormatter::stringFromDate(const NSDate& date) const {
  // Beyond giving infinities no text, this keeps NaN out: its month and weekday are 0 and would
  // index the name tables at -1.
  if (!std::isfinite(date.timeIntervalSince1970())) return "";
  const NSDateComponents c = NSCalendar(zone_).components(date);
  std::string out;
  for (const Token& t : tokenize(pattern_)) {
    switch (t.letter) {
      case 0: out += t.literal; break;
      case 'y':
      // Two letters keep the last two digits, and the added 100 keeps them positive: year -5 gives
      // -5, then 95. Other counts pad the full year.
      case 'u': out += t.count == 2 ? padded(((c.year % 100) + 100) % 100, 2) : padded(c.year, t.count); break;
      case 'M':
      case 'L':
        if (t.count >= 4) out += kMonths[c.month - 1];
        else if (t.count == 3) out += std::string(kMonths[c.month - 1]).substr(0, 3);
        else out += padded(c.month, t.count);
        break;
      case 'd': out += padded(c.day, t.count); break;
      case 'H': out += padded(c.hour, t.count); break;
      // This clock runs from 1 to 24, so midnight prints as 24.
      case 'k': out += padded(c.hour == 0 ? 24 : c.hour, t.count); break;
      case 'K': out += padded(c.hour % 12, t.count); break;
      // Hours 0 and 12 both print as 12, and 13 prints as 1.
      case 'h': out += padded(c.hour % 12 == 0 ? 12 : c.hour % 12, t.count); break;
      case 'm': out += padded(c.minute, t.count); break;
      case 's': out += padded(c.second, t.count); break;
      case 'S': {
        // Truncated, not rounded, so 59.9996 never shows as a next second.
        const auto scaled = static_cast<std::int64_t>(std::floor(c.fraction * std::pow(10.0, t.count)));
        // Padding restores the leading zeros lost in the integer: a fraction of 0.0625 under SSS
        // scales to 62.5, is cut to 62 and prints "062".
        out += padded(scaled, t.count);
        break;
      }
      case 'a': out += c.hour < 12 ? "AM" : "PM"; break;
      case 'E':
      case 'c':
      case 'e':
        out += t.count >= 4 ? kWeekdays[c.weekday - 1] : std::string(kWeekdays[c.weekday - 1]).substr(0, 3);
        break;
      case 'Z':
      case 'x':
      case 'X': {
        // The offset is taken for this date, not for now, so it agrees with the clock fields where
        // a zone changes its offset over the year.
        const int offset = zone_.secondsFromGMTForDate(date);
        // Four letters give "GMT+08:00", five or more "+08:00", and fewer "+0800".
        if (t.count == 4) out += "GMT" + offsetText(offset, true);
        else out += offsetText(offset, t.count >= 5);
        break;
      }
      default: out += std::string(t.count, t.letter); break;  // unknown letters print as they stand
    }
  }
  return out;
}

std::optional<NSDate> NSDateFormatter::dateFromString(const std::string& text) const {
  const auto tokens = tokenize(pattern_);
  std::int64_t year = 1970;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  double fraction = 0.0;
  std::optional<bool> pm;
  bool twelveHour = false;
  std::optional<int> parsedOffset;

  std::size_t pos = 0;
  for (std::size_t ti = 0; ti < tokens.size(); ++ti) {
    const Token& t = tokens[ti];
    if (t.letter == 0) {
      // Near the end of the text compare sees a shorter piece, which then differs from the
      // literal. pos never passes text.size(), which compare needs in order not to throw.
      if (text.compare(pos, t.literal.size(), t.literal) != 0) return std::nullopt;
      pos += t.literal.size();
      continue;
    }
    const bool nextIsNumeric = ti + 1 < tokens.size() && isNumericLetter(tokens[ti + 1].letter);
    const bool textual = ((t.letter == 'M' || t.letter == 'L') && t.count >= 3) || t.letter == 'E' || t.letter == 'a' ||
                         t.letter == 'Z' || t.letter == 'x' || t.letter == 'X' || t.letter == 'c' || t.letter == 'e';
    if (!textual) {
      // Numbers: exactly `count` digits when another number follows with no
      // separator, else as many digits as there are.
      std::size_t end = pos;
      // Under "yyyyMMdd" the text "20240115" splits into 2024, 01 and 15: the year stops after
      // four digits and the month after two, while the day, with nothing after it, takes what is
      // left.
      const std::size_t limit = nextIsNumeric ? pos + t.count : text.size();
      while (end < text.size() && end < limit && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      // The bound of twelve digits keeps stoll from throwing on a number too large for it.
      if (end == pos || end - pos > 12 || (nextIsNumeric && end - pos != static_cast<std::size_t>(t.count))) {
        return std::nullopt;
      }
      const std::string digits = text.substr(pos, end - pos);
      const std::int64_t value = std::stoll(digits);
      pos = end;
      switch (t.letter) {
        case 'y':
        // Two digits under yy split at 68: "68" is 2068 and "69" is 1969. Four digits under yy are
        // taken as written.
        case 'u': year = (t.count == 2 && digits.size() == 2) ? (value <= 68 ? 2000 + value : 1900 + value) : value; break;
        case 'M':
        case 'L': month = static_cast<int>(value); break;
        case 'd': day = static_cast<int>(value); break;
        case 'H': hour = static_cast<int>(value); break;
        case 'k': hour = value == 24 ? 0 : static_cast<int>(value); break;
        case 'K': twelveHour = true; hour = static_cast<int>(value); if (hour > 11) return std::nullopt; break;
        // The range is tested before 12 wraps to 0, since afterwards a 13 could not be told from a
        // 1.
        case 'h': twelveHour = true; hour = static_cast<int>(value); if (hour < 1 || hour > 12) return std::nullopt; hour %= 12; break;
        case 'm': minute = static_cast<int>(value); break;
        case 's': second = static_cast<int>(value); break;
        // Scaled by the digits read, not by the letter count, so "5" is 0.5 and "050" is 0.05.
        case 'S': fraction = static_cast<double>(value) / std::pow(10.0, static_cast<double>(digits.size())); break;
        default: return std::nullopt;
      }
      continue;
    }
    switch (t.letter) {
      case 'M':
      case 'L': {
        const int index = matchName(text, pos, kMonths, 12, t.count);
        if (index < 0) return std::nullopt;
        month = index + 1;
        break;
      }
      case 'E':
      case 'c':
      case 'e':
        // The name has to be a known weekday, but it is neither kept nor compared with the date.
        if (matchName(text, pos, kWeekdays, 7, t.count) < 0) return std::nullopt;
        break;
      case 'a': {
        if (pos + 2 > text.size()) return std::nullopt;
        const std::string marker = {static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos]))),
                                    static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos + 1])))};
        if (marker != "AM" && marker != "PM") return std::nullopt;
        // Just remembered here, as the marker may stand before the hour. Adding 12 after the loop
        // suits 12 PM as well: 12 became 0 and ends as 12.
        pm = marker == "PM";
        pos += 2;
        break;
      }
      default: {  // zone offset: "Z", "+0800", "+08:00", "GMT+08:00"
        if (text.compare(pos, 3, "GMT") == 0 || text.compare(pos, 3, "UTC") == 0) pos += 3;
        if (pos < text.size() && text[pos] == 'Z') {
          parsedOffset = 0;
          ++pos;
          break;
        }
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) {
          if (pos > 0 && (text.compare(pos - 3, 3, "GMT") == 0 || text.compare(pos - 3, 3, "UTC") == 0)) {
            parsedOffset = 0;
            break;
          }
          return std::nullopt;
        }
        const int sign = text[pos] == '-' ? -1 : 1;
        std::size_t p = pos + 1;
        std::string digits;
        // A colon is accepted only once two digits are in, and is left out of digits, so "+08:00"
        // and "+0800" both collect "0800".
        while (p < text.size() && (std::isdigit(static_cast<unsigned char>(text[p])) || (text[p] == ':' && digits.size() == 2))) {
          if (text[p] != ':') digits += text[p];
          ++p;
        }
        if (digits.size() != 4) return std::nullopt;
        // For "-0330" this gives -(3 * 3600 + 30 * 60), that is -12600.
        parsedOffset = sign * (std::stoi(digits.substr(0, 2)) * 3600 + std::stoi(digits.substr(2)) * 60);
        pos = p;
        break;
      }
    }
  }
  // Text left over after the last token makes the parse fail.
  if (pos != text.size()) return std::nullopt;

  // An hour of a 12-hour clock without AM/PM is read as morning.
  if (pm.has_value() && twelveHour && *pm) hour += 12;
  // The order matters: daysInMonth is reached only with a month from 1 to 12. Second 60 is let
  // through, and dateFromComponents rolls it over into the next minute.
  if (month < 1 || month > 12 || day < 1 || day > civil::daysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 60) {
    return std::nullopt;
  }
  if (year < -99999 || year > 99999) return std::nullopt;

  NSDateComponents c;
  c.year = static_cast<int>(year);
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  c.second = second;
  c.fraction = fraction;
  // An offset read from the text takes precedence over the formatter's own zone.
  if (parsedOffset) return NSCalendar(NSTimeZone::timeZoneForSecondsFromGMT(*parsedOffset)).dateFromComponents(c);
  return NSCalendar(zone_).dateFromComponents(c);
}

std::string NSDateFormatter::patternForStyles(NSDateFormatterStyle dateStyle, NSDateFormatterStyle timeStyle) {
  auto datePattern = [](NSDateFormatterStyle style) -> std::string {
    switch (style) {
      case NSDateFormatterStyle::None: return "";
      case NSDateFormatterStyle::Short: return "M/d/yy";
      case NSDateFormatterStyle::Medium: return "MMM d, y";
      case NSDateFormatterStyle::Long: return "MMMM d, y";
      case NSDateFormatterStyle::Full: return "EEEE, MMMM d, y";
    }
    return "";
  };
  auto timePattern = [](NSDateFormatterStyle style) -> std::string {
    switch (style) {
      case NSDateFormatterStyle::None: return "";
      case NSDateFormatterStyle::Short: return "h:mm a";
      case NSDateFormatterStyle::Medium: return "h:mm:ss a";
      case NSDateFormatterStyle::Long: return "h:mm:ss a Z";
      case NSDateFormatterStyle::Full: return "h:mm:ss a ZZZZZ";
    }
    return "";
  };
  const std::string date = datePattern(dateStyle);
  const std::string time = timePattern(timeStyle);
  // The separator appears only between two parts, so a date style with None for the time has no
  // trailing comma.
  if (date.empty() || time.empty()) return date + time;
  return date + ", " + time;
}
