#pragma once
// String additions of the in-house library: the sandbox folders every
// subsystem builds its files from, the MD5 names of chapter folders and
// cached files, the store's reply cache, GUIDs, size and time texts, and a
// few query and version helpers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/NSDate.h"
#include "foundation/Types.h"

namespace NSStringAdditions {

// Folders. The last five are created (with parents) on every call; a
// failure is ignored and the path returned anyway.
std::string cachePath();
std::string documentsPath();
std::string imageCachePath();         // Caches/imageCache
std::string fileCachePath();          // Caches/fileCache
std::string actionCachePath();        // Caches/actionCache
std::string bookStoreCachePath();     // Caches/bookStore, the store's reply cache
std::string decompressionRootPath();  // Caches/decompressionCache

// Lower-case hex MD5 of the UTF-8 bytes (32 digits).
std::string md5Hash(std::string_view text);

// Reply cache: one file per list, named cacheFileName(cacheName), holding the
// reply body exactly as received.
// The file name of a cache name: md5Hash after every "&amp" became "&".
std::string cacheFileName(std::string_view cacheName);
// Creates the folder when missing, then replaces folder/name with the data
// (atomically). False when the folder or the file cannot be written.
bool writeFileAtPath(const std::string& folder, const std::string& fileName, const Data& data);
// Removes folder/name when it exists; errors are ignored.
void removeFileAtPath(const std::string& folder, const std::string& fileName);
// When the cache file of `cacheName` exists in the folder, replaces
// `cacheData` with its bytes (emptied when unreadable) and answers true.
bool isCacheExist(std::string_view cacheName, const std::string& folder, Data& cacheData);

// A new UUID in its 36-character upper-case text form.
std::string generateGuid();
// "%.2fM" of the byte count in units of 2^20: 1572864 gives "1.50M".
std::string fileSizeByteToString(std::uint64_t bytes);
// The first entry of the user default "AppleLanguages".
std::optional<std::string> getPreferredLanguage();

bool isWhitespaceAndNewlines(std::string_view text);
// The text without the white space and line breaks at either end, Unicode's
// included (the ideographic space a Chinese keyboard types, the no-break
// space, the line and paragraph separators). Inner spaces stay.
std::string stringByTrimmingWhitespaceAndNewlines(std::string_view text);
// Empty, or only blanks and tabs (line breaks count as content).
bool isEmptyOrWhitespace(std::string_view text);
// Pieces split at "&" and ";"; a piece of exactly one "=" gives an entry,
// both sides percent-unescaped (UTF-8); a later key replaces an earlier one.
Json queryDictionaryUsingEncoding(std::string_view query);
// Appends "k=v" pairs (only "?" and "=" in values escaped) after "?" or "&".
std::string stringByAddingQueryDictionary(std::string_view text, const Json& query);
std::string URLEncodedString(std::string_view text);
std::string URLDecodedString(std::string_view text);
// -1, 0 or 1. Texts split at "a" (a pre-release mark: "1.2a3"); the first
// parts compare as plain strings; a release ranks above its pre-releases;
// two pre-releases compare their numbers.
int versionStringCompare(std::string_view receiver, std::string_view other);

// "2013-5-7 09:05:03"; on the current day the localized "Today" instead of
// the date when `displayToday`. Current calendar and time zone.
std::string stringWithTime(const NSDate& date, bool includeTime = true, bool displayToday = true);
std::string stringWithTimeIntervalSince1970(double seconds, bool includeTime = true);

// The first letter of the text's pinyin, "" when it has none; nullopt for
// an empty text.
std::optional<std::string> chineseFirstLetter(std::string_view text);

}  // namespace NSStringAdditions
