#pragma once
// The per-comic cache of detail replies: Caches/SummaryCache/<comic id>,
// holding a reply body exactly as received. The detail page decides when to
// write and delete (it knows the shelf state); the reader and the share
// sheet read the same file to work without the network.
//
// The comic id names a file, so it must pass the path guard: an empty id
// or one holding "/", "\", "..", NUL or control characters is refused, and
// then nothing is read, written or deleted (never the folder itself).
// Writes go through a temporary file and a rename, so a reader never sees
// half a reply.

#include <optional>
#include <string>

#include "foundation/Types.h"

inline constexpr char SummaryCacheFolderName[] = "SummaryCache";

class SummaryCache {
 public:
  // Caches/SummaryCache (created, with its parents, when missing).
  static std::string summaryCacheFolder();
  // The cache file of the comic, creating the folder; nullopt for a refused id.
  static std::optional<std::string> summaryCachePath(const std::optional<std::string>& comicId);
  // Replaces the comic's cache file with `body`; false when refused or the
  // write failed (callers ignore it).
  static bool writeSummayData(const std::optional<std::string>& comicId, const Data& body);
  // The file's bytes; nullopt when refused, missing or unreadable.
  static std::optional<Data> readSummaryData(const std::optional<std::string>& comicId);
  // Removes the file when it exists; errors are ignored.
  static void deleteSummaryCache(const std::optional<std::string>& comicId);
};
