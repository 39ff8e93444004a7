/*
 * Reads single values out of one history entry and puts a default in place of a missing field or
 * an entry that is not an object, so callers need no checks of their own. readingStart combines
 * these readers into the properties for the reader, and the presence of a download folder decides
 * between the offline and the online source.
 */
#include "library/shelf/RecentlyReadEntry.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "shell/ReaderServices.h"

namespace RecentlyReadEntry {

namespace {
std::string text(const Json& entry, const char* key) {
  return entry.is_object() ? NSDictionaryAdditions::stringValueForKey(entry, key, "") : "";
}
}  // namespace

std::string comicId(const Json& entry) { return text(entry, "comic_id"); }

std::string name(const Json& entry) { return NSStringHTML::stringByConvertingHTMLToPlainText(text(entry, "name")); }

std::string cover(const Json& entry) { return text(entry, "cover"); }

std::string chapterId(const Json& entry) { return text(entry, "history_id"); }

std::string chapterName(const Json& entry) {
  return NSStringHTML::stringByConvertingHTMLToPlainText(text(entry, "history_name"));
}

int lastPage(const Json& entry) {
  const int page = entry.is_object() ? NSDictionaryAdditions::intValueForKey(entry, "last_page", 1) : 1;
  // A stored 0 becomes 1 here, while a stored 7 is returned as it is.
  return page == 0 ? 1 : page;
}

std::int64_t historyTime(const Json& entry) {
  return entry.is_object() ? NSDictionaryAdditions::longLongValueForKey(entry, "history_time", 0) : 0;
}

std::string authorId(const Json& entry, bool orFirstOfArray) {
  if (!entry.is_object()) return "";
  auto found = entry.find("author");
  if (found == entry.end()) return "";
  if (found->is_object()) return NSDictionaryAdditions::stringValueForKey(*found, "kolu_user_id", "");
  // With the flag set, [{"kolu_user_id": "7"}] gives "7"; without it the same array gives "".
  if (orFirstOfArray && found->is_array() && !found->empty() && found->front().is_object())
    return NSDictionaryAdditions::stringValueForKey(found->front(), "kolu_user_id", "");
  return "";
}

bool hasJsonUrl(const Json& entry) { return !text(entry, "JsonUrl").empty(); }

ReadingStart readingStart(const Json& entry, const std::optional<std::string>& downloadFolder) {
  ReadingStart start;
  Json& props = start.props;
  props = Json::object();
  props[ReaderPropsKey::bookId] = comicId(entry);
  props[ReaderPropsKey::bookName] = name(entry);
  props[ReaderPropsKey::chapterId] = chapterId(entry);
  // The flag is true just when no folder was given, so the array form of the author counts for
  // online reading alone.
  props[ReaderPropsKey::authorId] = authorId(entry, !downloadFolder.has_value());
  props[ReaderPropsKey::shareImgUrl] = cover(entry);
  props[ReaderPropsKey::pageNo] = lastPage(entry);
  if (downloadFolder) {
    props[ReaderPropsKey::downloadUrl] = *downloadFolder;
  } else {
    // This is "" when the entry has no JsonUrl, so a caller without a folder asks hasJsonUrl
    // first.
    props[ReaderPropsKey::jsonUrl] = text(entry, "JsonUrl");
  }
  props[ReaderPropsKey::chapterName] = chapterName(entry);
  props[ReaderPropsKey::recent] = true;
  start.online = !downloadFolder.has_value();
  return start;
}

}  // namespace RecentlyReadEntry
