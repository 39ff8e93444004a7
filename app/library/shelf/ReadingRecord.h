#pragma once
// What the reader hands to the library about reading: the record it stores
// when a progress report cannot go, and the notice of a report that went.

// Posted when the reader's progress report got an answer (user info
// "bookId"): an open detail page of that comic and the reading history fetch
// again.
inline constexpr char NotifyViewRefresh[] = "NotifyViewRefresh";

// Keys of the reading record the reader hands to
// BookshelfManager::saveRecentReadInfo when its progress report cannot go.
namespace ReadingRecordKey {
inline constexpr char userId[] = "userId";  // only when logged in
inline constexpr char chapterId[] = "chapterId";
inline constexpr char comicId[] = "comicId";
inline constexpr char phoneUDID[] = "phoneUDID";
inline constexpr char readNum[] = "readNum";          // pages read
inline constexpr char lastReadNum[] = "lastReadNum";  // current page, from 1
inline constexpr char loginStatus[] = "loginStatus";  // 0 or 1
inline constexpr char type[] = "type";                // "flash"
}  // namespace ReadingRecordKey
