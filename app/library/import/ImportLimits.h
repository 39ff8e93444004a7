#pragma once
// The limits an archive import keeps to, read from the settings store with
// generous defaults: how many entries an archive may hold, how many bytes
// its extraction may write, and how many pixels one page may have.

#include <cstddef>
#include <cstdint>

#include "library/import/ArchiveExtractor.h"

inline constexpr char ConfigImportMaxEntriesKey[] = "ConfigImportMaxEntries";
inline constexpr char ConfigImportMaxTotalMegabytesKey[] = "ConfigImportMaxTotalMegabytes";
inline constexpr char ConfigImportMaxPageMegapixelsKey[] = "ConfigImportMaxPageMegapixels";

struct ImportLimits {
  ExtractionLimits extraction;
  std::size_t maxPagePixels = 64u * 1000 * 1000;

  // The settings' values; a missing or non-positive one keeps the default.
  static ImportLimits fromSettings();
};
