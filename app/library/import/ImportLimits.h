#pragma once
// The limits an archive import keeps to, read from the settings store with
// generous defaults: how many entries an archive may hold, how many bytes
// its extraction may write, how large one entry may be, how large a page
// picture's file may be, how many pixels one page may have and how many
// decoded pixels and page file bytes the page workers may hold.

#include <cstddef>
#include <cstdint>

#include "library/import/ArchiveExtractor.h"
#include "net/HttpRequestKind.h"

inline constexpr char ConfigImportMaxEntriesKey[] = "ConfigImportMaxEntries";
inline constexpr char ConfigImportMaxTotalMegabytesKey[] = "ConfigImportMaxTotalMegabytes";
inline constexpr char ConfigImportMaxPageMegapixelsKey[] = "ConfigImportMaxPageMegapixels";
inline constexpr char ConfigImportMaxEntryMegabytesKey[] = "ConfigImportMaxEntryMegabytes";
inline constexpr char ConfigImportMaxMegapixelsInFlightKey[] = "ConfigImportMaxMegapixelsInFlight";
inline constexpr char ConfigImportMaxMegabytesInFlightKey[] = "ConfigImportMaxMegabytesInFlight";
inline constexpr char ConfigImportMaxPageMegabytesKey[] = "ConfigImportMaxPageMegabytes";

struct ImportLimits {
  ExtractionLimits extraction;
  // Bytes of one page picture's file: an entry that passes as a page picture
  // by its name and first bytes but is larger is no real page. The reader
  // takes no larger page from the service, and the page workers' default
  // byte allowance holds one such page for each of eight workers.
  std::uint64_t maxPageBytes =
      static_cast<std::uint64_t>(HttpKindBounds::of(HttpRequestKind::ChapterPage).maxBodyBytes);
  std::size_t maxPagePixels = 64u * 1000 * 1000;
  // Decoded pixels all page workers together may hold at once.
  std::size_t maxPixelsInFlight = 128u * 1000 * 1000;
  // Bytes of page files all page workers together may hold at once.
  std::size_t maxBytesInFlight = 128u << 20;

  // The settings' values; a missing or non-positive one keeps the default.
  static ImportLimits fromSettings();
};
