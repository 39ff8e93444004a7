/*
 * Starts from the defaults of ImportLimits and replaces each limit on its own, so one unusable
 * setting leaves the others in force.
 */
#include "library/import/ImportLimits.h"

#include "QuoralSDK/QKConfig.h"

ImportLimits ImportLimits::fromSettings() {
  ImportLimits limits;
  // The fallback 0 fails the test just as a stored 0 does; a negative value must fail too, as the
  // unsigned cast would make it a huge limit.
  if (const int entries = QKConfig::readIntegerWithKey(ConfigImportMaxEntriesKey, 0); entries > 0) {
    limits.extraction.maxEntries = static_cast<std::size_t>(entries);
  }
  if (const int megabytes = QKConfig::readIntegerWithKey(ConfigImportMaxTotalMegabytesKey, 0); megabytes > 0) {
    // Widened before the shift: 4096 megabytes give 4294967296 bytes, more than a 32-bit int
    // holds.
    limits.extraction.maxTotalBytes = static_cast<std::uint64_t>(megabytes) << 20;
  }
  if (const int megapixels = QKConfig::readIntegerWithKey(ConfigImportMaxPageMegapixelsKey, 0); megapixels > 0) {
    limits.maxPagePixels = static_cast<std::size_t>(megapixels) * 1000 * 1000;
  }
  if (const int megabytes = QKConfig::readIntegerWithKey(ConfigImportMaxEntryMegabytesKey, 0); megabytes > 0) {
    limits.extraction.maxEntryBytes = static_cast<std::uint64_t>(megabytes) << 20;
  }
  if (const int megapixels = QKConfig::readIntegerWithKey(ConfigImportMaxMegapixelsInFlightKey, 0); megapixels > 0) {
    // Megapixels are decimal, unlike the binary megabytes: 128 gives 128000000 pixels.
    limits.maxPixelsInFlight = static_cast<std::size_t>(megapixels) * 1000 * 1000;
  }
  if (const int megabytes = QKConfig::readIntegerWithKey(ConfigImportMaxMegabytesInFlightKey, 0); megabytes > 0) {
    limits.maxBytesInFlight = static_cast<std::size_t>(megabytes) << 20;
  }
  if (const int megabytes = QKConfig::readIntegerWithKey(ConfigImportMaxPageMegabytesKey, 0); megabytes > 0) {
    limits.maxPageBytes = static_cast<std::uint64_t>(megabytes) << 20;
  }
  return limits;
}
