#pragma once
// One small interface over the two archive libraries: ZIP through minizip and
// RAR through libarchive, both driven through the same four operations
// (open, read each header, extract the entry into a folder, close).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Result.h"
#include "library/import/EntryOutput.h"

struct ArchiveEntryHeader {
  enum class Kind { File, Directory, Link, Other };
  std::string name;          // as stored in the archive
  std::uint64_t size = 0;    // uncompressed size, as the header claims
  Kind kind = Kind::File;
  bool encrypted = false;
};

class ArchiveReader {
 public:
  virtual ~ArchiveReader() = default;
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens a ZIP archive (minizip) or a RAR archive (libarchive).
  static Result<std::unique_ptr<ArchiveReader>> openZip(const std::string& path);
  static Result<std::unique_ptr<ArchiveReader>> openRar(const std::string& path);

  // Moves to the next entry: its header, std::nullopt after the last one, or
  // an error for a damaged archive.
  virtual Result<std::optional<ArchiveEntryHeader>> readHeader() = 0;
  // Streams the current entry's contents into `output` through a bounded
  // buffer, then finishes it; stops at the output's first error.
  virtual Status extractTo(EntryOutput& output) = 0;
  // Releases the archive; further calls fail.
  virtual void close() = 0;

 protected:
  ArchiveReader() = default;
};
