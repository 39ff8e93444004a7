// ZIP archives through minizip.

#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <vector>

#include "ArchiveReader.h"

namespace {
// Reads a ZIP archive by walking its directory with minizip's current-entry cursor. readHeader()
// moves the cursor and describes the entry under it; extractTo() unpacks that same entry, so it
// needs a successful readHeader() before it. The reader owns the minizip handle until close(),
// after which both calls answer an error.
constexpr unsigned kUnixHost = 3;

class ZipArchiveReader final : public ArchiveReader {
 public:
  explicit ZipArchiveReader(unzFile file) : file_(file) {}
  ~ZipArchiveReader() override { close(); }

  Result<std::optional<ArchiveEntryHeader>> readHeader() override {
    if (!file_) return Error::make("archive", -1, "archive is closed");
    // The first call goes to the first entry and later ones step on, so an entry is passed whether
    // or not it was extracted.
    const int moved = started_ ? unzGoToNextFile(file_) : unzGoToFirstFile(file_);
    started_ = true;
    if (moved == UNZ_END_OF_LIST_OF_FILE) return std::optional<ArchiveEntryHeader>();
    if (moved != UNZ_OK) return Error::make("archive", moved, "damaged ZIP directory");

    unz_file_info64 info{};
    std::vector<char> name(4096);
    const int got = unzGetCurrentFileInfo64(file_, &info, name.data(), name.size() - 1, nullptr, 0, nullptr, 0);
    if (got != UNZ_OK) return Error::make("archive", got, "damaged ZIP entry header");

    ArchiveEntryHeader header;
    // size_filename is the full stored length, even when the buffer took less; the minimum cuts
    // such a name at 4095 bytes instead of reading past the buffer.
    header.name.assign(name.data(), std::min<std::size_t>(info.size_filename, name.size() - 1));
    header.size = info.uncompressed_size;
    header.encrypted = (info.flag & 1) != 0;
    // Writers on Unix keep the file mode in the upper 16 bits; 0100644 there is a regular file,
    // 0120777 a link.
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    // Some writers store only permission bits; without a type the entry is a file.
    const bool unixMode = (info.version >> 8) == kUnixHost && (mode & S_IFMT) != 0;
    // A trailing slash decides before the mode does, as archives from other systems have no Unix
    // type. An entry matching no branch keeps the header's default kind.
    if (!header.name.empty() && (header.name.back() == '/' || header.name.back() == '\\')) {
      header.kind = ArchiveEntryHeader::Kind::Directory;
    } else if (unixMode && S_ISDIR(mode)) {
      header.kind = ArchiveEntryHeader::Kind::Directory;
    } else if (unixMode && S_ISLNK(mode)) {
      header.kind = ArchiveEntryHeader::Kind::Link;
    } else if (unixMode && !S_ISREG(mode)) {
      header.kind = ArchiveEntryHeader::Kind::Other;
    }
    return std::optional<ArchiveEntryHeader>(std::move(header));
  }

  Status extractTo(EntryOutput& output) override {
    if (!file_) return Error::make("archive", -1, "archive is closed");
    if (int opened = unzOpenCurrentFile(file_); opened != UNZ_OK) {
      return Error::make("archive", opened, "cannot open ZIP entry");
    }
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    Status status;
    for (;;) {
      const int n = unzReadCurrentFile(file_, buffer.data(), static_cast<unsigned>(buffer.size()));
      if (n == 0) {
        status = output.finish();
        break;
      }
      if (n < 0) {
        status = Error::make("archive", n, "damaged ZIP entry data");
        break;
      }
      // minizip gives no offsets, so the running total serves: full reads of a 150000-byte entry
      // are written at 0, 65536 and 131072.
      status = output.write(buffer.data(), static_cast<std::size_t>(n), total);
      if (!status) break;
      total += static_cast<std::uint64_t>(n);
    }
    const int closed = unzCloseCurrentFile(file_);  // reports a CRC mismatch
    // The checksum is known only after finish() has run, so a success can still become an error
    // here. An earlier error is kept, since closing a half-read entry says nothing more.
    if (status.ok() && closed != UNZ_OK) status = Error::make("archive", closed, "ZIP entry checksum mismatch");
    return status;
  }

  void close() override {
    // Clearing the handle makes a second close harmless, as when the destructor follows an
    // explicit one.
    if (file_) unzClose(file_);
    file_ = nullptr;
  }

 private:
  unzFile file_;
  bool started_ = false;
};
}  // namespace

Result<std::unique_ptr<ArchiveReader>> ArchiveReader::openZip(const std::string& path) {
  unzFile file = unzOpen64(path.c_str());
  if (!file) return Error::make("archive", -1, "cannot open ZIP archive " + path);
  return std::unique_ptr<ArchiveReader>(new ZipArchiveReader(file));
}
