#pragma once
// Extracts every entry of an archive into a folder, overwriting, while
// keeping everything inside that folder: entries with absolute paths, drive
// letters or ".." components ("\" counts as a separator too), links, devices
// and encrypted entries are skipped, and the number of entries, the total
// size, each entry's size and the depth of entry paths are limited.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveReader.h"

struct ExtractionLimits {
  std::size_t maxEntries = 20000;
  std::uint64_t maxTotalBytes = 4ull << 30;  // 4 GiB
  // An entry declared larger is not read at all (listed as oversized); one
  // that proves larger while written fails the extraction.
  std::uint64_t maxEntryBytes = 256ull << 20;  // 256 MiB
  // Entry paths nested deeper or longer than this fail the extraction: the
  // folder could no longer be walked (nor removed) by path.
  std::size_t maxPathDepth = 64;
  std::size_t maxPathBytes = 1024;
};

// Which entries are worth writing at all: by their safe relative path and by
// their first bytes (EntryOutput). Empty functions accept everything.
struct ExtractionFilter {
  std::function<bool(const std::string& path)> acceptsPath{};
  EntryStartCheck acceptsStart{};
  // Most bytes an accepted entry may hold. One whose header declares more is
  // read only as far as its start: accepted there, it is listed as oversized
  // and never written; refused, it is unwanted. One that proves larger while
  // written fails the extraction.
  std::uint64_t maxAcceptedBytes = UINT64_MAX;
};

struct ExtractionSummary {
  std::size_t extracted = 0;
  std::vector<std::string> skipped;    // names of refused entries
  std::vector<std::string> unwanted;   // names the filter refused, never written
  // Names of entries above maxEntryBytes (never read) or above the filter's
  // maxAcceptedBytes (never written).
  std::vector<std::string> oversized;
};

class ArchiveExtractor {
 public:
  // The entry name as a safe relative path ("a/b.jpg"), or nullopt when the
  // name would leave the folder or is not a plain name.
  static std::optional<std::string> safeRelativePath(const std::string& entryName);

  // Lists the names of all entries.
  static Result<std::vector<std::string>> listNames(ArchiveReader& reader);

  // Extracts every acceptable entry of a freshly opened reader into `folder`
  // (created when missing). A damaged archive, an encrypted entry or a limit
  // overrun fails the whole extraction; skipped entries do not. Entries the
  // filter refuses are left in the archive (a refused start leaves no file).
  static Result<ExtractionSummary> extractAll(ArchiveReader& reader, const std::string& folder,
                                              const ExtractionLimits& limits = {},
                                              const ExtractionFilter& filter = {});

  // The same with `threads` readers from `open` working at once, each
  // writing every threads-th entry. Only for formats whose entries can be
  // reached without reading the ones before them and whose reader never
  // yields more than the header's size (ZIP): each entry reserves its
  // declared size from the total before it is written.
  using ReaderFactory = std::function<Result<std::unique_ptr<ArchiveReader>>()>;
  static Result<ExtractionSummary> extractAllInParallel(const ReaderFactory& open, const std::string& folder,
                                                        unsigned threads, const ExtractionLimits& limits = {},
                                                        const ExtractionFilter& filter = {});
};
