/*
 * Gathers string helpers around cache folders and files, query strings, version order, dates and
 * text tests. The folder functions create their subfolder under the caches path as they return it,
 * and cached files are looked up by the MD5 name from cacheFileName. Text is handled as UTF-8
 * bytes, except that trimming decodes whole code points. The functions keep no state of their own,
 * but several read or change the file system, user defaults or the current calendar.
 */
#include "QuoralSDK/Additions/NSString+Additions.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "QuoralSDK/Additions/NSString+pinyin.h"
#include "foundation/Crypto.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/Sandbox.h"

namespace NSStringAdditions {
namespace {

// Creates the folder on each call and drops the result, so a returned path is no proof that the
// folder exists.
std::string cacheSubfolder(const char* name) {
  auto path = NSFileManager::join(Sandbox::cachesPath(), name);
  (void)NSFileManager::defaultManager().createDirectoryAtPath(path, true);
  return path;
}

// `from` must not be empty, or the search would match forever.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Moves past the inserted text so it isn't searched again: with "&amp" to "&", "&ampamp"
    // becomes "&amp" and stays so.
    pos += to.size();
  }
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool isWhitespaceOrNewline(char c) { return isBlankOrTab(c) || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Unicode's white space and line breaks (the White_Space property).
bool isUnicodeWhitespace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `at` and its length in bytes; a byte that
// starts no valid sequence is taken alone (and is not white space).
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte's high bits give the length; 0 marks a continuation byte or an invalid lead.
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  // Keeps only the payload bits of the lead byte. For C3 A9 the length is 2 and the mask 0x1F,
  // which leaves 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
  char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    // A length of 1 lets the caller resume at the very next byte, which may start a valid
    // sequence.
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (next & 0x3F);
  }
  return {c, length};
}

}  // namespace

std::string cachePath() { return Sandbox::cachesPath(); }
std::string documentsPath() { return Sandbox::documentsPath(); }
std::string imageCachePath() { return cacheSubfolder("imageCache"); }
std::string fileCachePath() { return cacheSubfolder("fileCache"); }
std::string actionCachePath() { return cacheSubfolder("actionCache"); }
std::string bookStoreCachePath() { return cacheSubfolder("bookStore"); }
std::string decompressionRootPath() { return cacheSubfolder("decompressionCache"); }

std::string md5Hash(std::string_view text) { return Crypto::md5Hex(text); }

// isCacheExist looks files up under this name, so a file meant to be found by it must be written
// under the same one. A change to the replacement or the hash would orphan files already stored.
std::string cacheFileName(std::string_view cacheName) {
  std::string name(cacheName);
  replaceAll(name, "&amp", "&");
  return md5Hash(name);
}

bool writeFileAtPath(const std::string& folder, const std::string& fileName, const Data& data) {
  auto& files = NSFileManager::defaultManager();
  // A missing folder is created first; false covers both a failed creation and a failed write.
  if (!files.fileExistsAtPath(folder) && !files.createDirectoryAtPath(folder, true).ok()) return false;
  return files.writeAtomically(NSFileManager::join(folder, fileName), data).ok();
}

void removeFileAtPath(const std::string& folder, const std::string& fileName) {
  auto& files = NSFileManager::defaultManager();
  auto path = NSFileManager::join(folder, fileName);
  if (files.fileExistsAtPath(folder) && files.fileExistsAtPath(path)) (void)files.removeItemAtPath(path);
}

bool isCacheExist(std::string_view cacheName, const std::string& folder, Data& cacheData) {
  auto& files = NSFileManager::defaultManager();
  auto path = NSFileManager::join(folder, cacheFileName(cacheName));
  if (!files.fileExistsAtPath(path)) return false;
  // A file that exists but can't be read still gives true, with empty data. When there is no file,
  // `cacheData` is left untouched.
  cacheData = files.contentsAtPath(path).value_or(Data{});
  return true;
}

std::string generateGuid() { return Crypto::uuidString(); }

std::string fileSizeByteToString(std::uint64_t bytes) {
  char text[64];
  // Counts in units of 1024 * 1024 bytes, so 1572864 gives "1.50M".
  std::snprintf(text, sizeof text, "%.2fM", static_cast<double>(bytes) / 1048576.0);
  return text;
}

std::optional<std::string> getPreferredLanguage() {
  auto languages = NSUserDefaults::standardUserDefaults().jsonForKey("AppleLanguages");
  // The stored setting may be missing or of another kind, so its shape is checked before the first
  // entry is taken.
  if (!languages.is_array() || languages.empty() || !languages[0].is_string()) return std::nullopt;
  return languages[0].get<std::string>();
}

// Empty text counts as true, here and in isEmptyOrWhitespace; the two differ in that line breaks
// make the other one false.
bool isWhitespaceAndNewlines(std::string_view text) {
  for (char c : text) {
    if (!isWhitespaceOrNewline(c)) return false;
  }
  return true;
}

bool isEmptyOrWhitespace(std::string_view text) {
  for (char c : text) {
    if (!isBlankOrTab(c)) return false;
  }
  return true;
}

std::string stringByTrimmingWhitespaceAndNewlines(std::string_view text) {
  // Walk forward once: the content is from the first non-space character
  // to the end of the last one.
  std::size_t begin = text.size(), end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = codePointAt(text, at);
    if (!isUnicodeWhitespace(c)) {
      // `begin` still at text.size() means no content has been seen yet. Text of nothing but white
      // space leaves it there with `end` at 0, which gives the empty string below.
      if (begin == text.size()) begin = at;
      end = at + length;
    }
    at += length;
  }
  return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

// Splits on the separators before unescaping, so an escaped "&" or "=" stays part of its value.
// Only pieces with exactly one "=" are kept: "a=1&b&c=2=3;d=" gives a as "1" and d as "". A
// repeated key keeps its last value.
Json queryDictionaryUsingEncoding(std::string_view query) {
  Json result = Json::object();
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find_first_of("&;", start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view piece = query.substr(start, end - start);
    std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos && piece.find('=', equals + 1) == std::string_view::npos) {
      result[NSURL::percentUnescape(std::string(piece.substr(0, equals)))] =
          NSURL::percentUnescape(std::string(piece.substr(equals + 1)));
    }
    start = end + 1;
  }
  return result;
}

std::string stringByAddingQueryDictionary(std::string_view text, const Json& query) {
  std::string pairs;
  if (query.is_object()) {
    for (const auto& [key, value] : query.items()) {
      // Values that aren't strings go in as their JSON text, so the number 3 becomes "3" and true
      // becomes "true".
      std::string valueText = value.is_string() ? value.get<std::string>() : value.dump();
      replaceAll(valueText, "?", "%3F");
      replaceAll(valueText, "=", "%3D");
      if (!pairs.empty()) pairs += "&";
      pairs += key + "=" + valueText;
    }
  }
  std::string result(text);
  // Text that already has a "?" is extended with "&": "/a?x=1" with b as 2 gives "/a?x=1&b=2".
  result += (result.find('?') == std::string::npos ? "?" : "&") + pairs;
  return result;
}

std::string URLEncodedString(std::string_view text) {
  return NSURL::percentEscape(std::string(text), NSURL::reservedForQueryValue());
}

std::string URLDecodedString(std::string_view text) { return NSURL::percentUnescape(std::string(text)); }

int versionStringCompare(std::string_view receiver, std::string_view other) {
  // Every "a" splits the text: "1.2a1a2" has three parts, "1.2a1" two.
  auto split = [](std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
      std::size_t mark = text.find('a', start);
      parts.push_back(text.substr(start, mark == std::string_view::npos ? std::string_view::npos : mark - start));
      if (mark == std::string_view::npos) return parts;
      start = mark + 1;
    }
  };
  // The split gives at least one part even for empty text, so index 0 exists on both sides.
  auto mine = split(receiver);
  auto theirs = split(other);
  int order = mine[0].compare(theirs[0]);
  if (order != 0) return order < 0 ? -1 : 1;
  // Fewer parts rank higher: a release above its pre-releases.
  if (mine.size() != theirs.size()) return mine.size() < theirs.size() ? 1 : -1;
  // The part counts are equal by now, so one part on this side means one on the other, and beyond
  // this point index 1 exists in both.
  if (mine.size() == 1) return 0;
  // Compared as numbers, not text, so "1.2a2" comes before "1.2a10".
  auto a = std::atoi(std::string(mine[1]).c_str());
  auto b = std::atoi(std::string(theirs[1]).c_str());
  return a < b ? -1 : a > b ? 1 : 0;
}

std::string stringWithTime(const NSDate& date, bool includeTime, bool displayToday) {
  auto calendar = NSCalendar::currentCalendar();
  auto parts = calendar.components(date);
  std::string text;
  if (displayToday && calendar.isDateInSameDay(date, NSDate::date())) {
    text = NSLocalizedString("Today");
  } else {
    // Month and day are not padded, unlike the time: "2013-5-7 09:05:03".
    text = std::to_string(parts.year) + "-" + std::to_string(parts.month) + "-" + std::to_string(parts.day);
  }
  if (includeTime) {
    char time[32];
    std::snprintf(time, sizeof time, " %02d:%02d:%02d", parts.hour, parts.minute, parts.second);
    text += time;
  }
  return text;
}

std::string stringWithTimeIntervalSince1970(double seconds, bool includeTime) {
  return stringWithTime(NSDate(seconds), includeTime, true);
}

std::optional<std::string> chineseFirstLetter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto pinyin = NSStringPinyin::pinyinFromChiniseString(text);
  // Empty input gives nullopt, while text without a pinyin gives an empty string, so callers can
  // tell the two apart.
  if (!pinyin || pinyin->empty()) return std::string();
  return pinyin->substr(0, 1);
}

}  // namespace NSStringAdditions
