// RAR archives (versions 4 and 5) through libarchive.

#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include "ArchiveReader.h"

namespace {
// Reads a RAR archive front to back through one libarchive handle. readHeader() moves to the next
// entry and extractTo() then hands that entry's data blocks to the output; an entry nobody
// extracts is skipped by the next readHeader(). The reader owns the handle from construction to
// close(), after which both calls answer an error.
class RarArchiveReader final : public ArchiveReader {
 public:
  explicit RarArchiveReader(struct archive* archive) : archive_(archive) {}
  ~RarArchiveReader() override { close(); }

  Result<std::optional<ArchiveEntryHeader>> readHeader() override {
    if (!archive_) return Error::make("archive", -1, "archive is closed");
    struct archive_entry* entry = nullptr;
    const int r = archive_read_next_header(archive_, &entry);
    if (r == ARCHIVE_EOF) return std::optional<ArchiveEntryHeader>();
    // A warning still leaves a usable entry, so reading goes on; the other results end it with
    // libarchive's own message.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return failure("damaged RAR header");

    ArchiveEntryHeader header;
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = archive_entry_pathname(entry);
    // The UTF-8 form is null when the name cannot be converted, and the raw bytes then stand in.
    // Both point into the entry, which libarchive reuses for the next header, so the name is
    // copied here.
    header.name = utf8 ? utf8 : (raw ? raw : "");
    header.size = archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
    header.encrypted = archive_entry_is_encrypted(entry) != 0;
    switch (archive_entry_filetype(entry)) {
      case AE_IFREG: header.kind = ArchiveEntryHeader::Kind::File; break;
      case AE_IFDIR: header.kind = ArchiveEntryHeader::Kind::Directory; break;
      case AE_IFLNK: header.kind = ArchiveEntryHeader::Kind::Link; break;
      default: header.kind = ArchiveEntryHeader::Kind::Other; break;
    }
    // A hard link can carry the type of a regular file, so a link target overrides the kind chosen
    // above.
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry)) header.kind = ArchiveEntryHeader::Kind::Link;
    return std::optional<ArchiveEntryHeader>(std::move(header));
  }

  Status extractTo(EntryOutput& output) override {
    if (!archive_) return Error::make("archive", -1, "archive is closed");
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
      const int r = archive_read_data_block(archive_, &block, &size, &offset);
      if (r == ARCHIVE_EOF) return output.finish();
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return failure("damaged RAR entry data");
      // Tested before the cast below, which would turn -1 into 2^64 - 1.
      if (offset < 0) return failure("damaged RAR entry data");
      // The block's own offset is passed on, as libarchive may leave out holes: a 100-byte block
      // at 0 can be followed by one at 300.
      if (Status written = output.write(block, size, static_cast<std::uint64_t>(offset)); !written) return written;
    }
  }

  void close() override {
    if (archive_) archive_read_free(archive_);
    archive_ = nullptr;
  }

 private:
  // Needs an open handle, since both error calls read from it; the callers test archive_ first.
  Error failure(const char* what) const {
    const char* detail = archive_error_string(archive_);
    return Error::make("archive", archive_errno(archive_), std::string(what) + (detail ? ": " + std::string(detail) : ""));
  }

  struct archive* archive_;
};
}  // namespace

Result<std::unique_ptr<ArchiveReader>> ArchiveReader::openRar(const std::string& path) {
  struct archive* a = archive_read_new();
  if (!a) return Error::make("archive", -1, "out of memory");
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  if (archive_read_open_filename(a, path.c_str(), 1 << 16) != ARCHIVE_OK) {
    // Copied before the free, because the message lives in the handle.
    std::string detail = archive_error_string(a) ? archive_error_string(a) : "";
    archive_read_free(a);
    return Error::make("archive", -1, "cannot open RAR archive " + path + (detail.empty() ? "" : ": " + detail));
  }
  return std::unique_ptr<ArchiveReader>(new RarArchiveReader(a));
}
