#pragma once
// A reading report waiting for upload. The entity has no class of its own:
// it is read and written by key on generic managed objects.

inline constexpr char BookRecentReadEntityName[] = "BookRecentRead";
// Attribute keys: "userId", "chapterId", "comicId", "readNum",
// "lastReadNum" (page counted from 1), "readDate".
