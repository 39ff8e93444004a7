#pragma once
// The limits an archive import keeps to, read from the settings store with
// generous defaults: how many entries an archive may hold, how many bytes
// its extraction may write, how large one entry may be, how many pixels one
// page may have and how many decoded pixels and page file bytes the page
// workers may hold.

#include <cstddef>
#include <cstdint>

#include "library/import/ArchiveExtractor.h"

inline constexpr char ConfigImportMaxEntriesKey[] = "ConfigImportMaxEntries";
inline constexpr char ConfigImportMaxTotalMegabytesKey[] = "ConfigImportMaxTotalMegabytes";
inline constexpr char ConfigImportMaxPageMegapixelsKey[] = "ConfigImportMaxPageMegapixels";
inline constexpr char ConfigImportMaxEntryMegabytesKey[] = "ConfigImportMaxEntryMegabytes";
inline constexpr char ConfigImportMaxMegapixelsInFlightKey[] = "ConfigImportMaxMegapixelsInFlight";
inline constexpr char ConfigImportMaxMegabytesInFlightKey[] = "ConfigImportMaxMegabytesInFlight";

struct ImportLimits {
  ExtractionLimits extraction;
  std::size_t maxPagePixels = 64u * 1000 * 1000;
  // Decoded pixels all page workers together may hold at once.
  std::size_t maxPixelsInFlight = 128u * 1000 * 1000;
  // Bytes of page files all page workers together may hold at once.
  std::size_t maxBytesInFlight = 128u << 20;

  // The settings' values; a missing or non-positive one keeps the default.
  static ImportLimits fromSettings();
};
