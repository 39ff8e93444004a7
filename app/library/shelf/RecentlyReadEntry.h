#pragma once
// One entry of the account's reading history as the service sends it, read
// with the defaults the Recently Read page applies, and the reading
// properties that continue reading hands to the reader.

#include <optional>
#include <string>

#include "foundation/Types.h"

namespace RecentlyReadEntry {

std::string comicId(const Json& entry);
// The names are shown and handed on as plain text.
std::string name(const Json& entry);
// The cover path ("" when absent).
std::string cover(const Json& entry);
std::string chapterId(const Json& entry);
std::string chapterName(const Json& entry);
// The page at which the reading stopped, counted from 1 (0 and absent give 1).
int lastPage(const Json& entry);
// Seconds since 1970; 0 when absent.
std::int64_t historyTime(const Json& entry);
// The author's id when "author" is a dictionary; with `orFirstOfArray`, also
// the first element's when it is a non-empty array; else "".
std::string authorId(const Json& entry, bool orFirstOfArray);

// The reader's properties for continuing the entry. With `downloadFolder`
// (the chapter is downloaded completely) the chapter opens from that folder
// offline; otherwise it opens online from "JsonUrl".
struct ReadingStart {
  Json props;
  bool online = true;
};
ReadingStart readingStart(const Json& entry, const std::optional<std::string>& downloadFolder);
// Whether the entry can be read online (it names a chapter description).
bool hasJsonUrl(const Json& entry);

}  // namespace RecentlyReadEntry
