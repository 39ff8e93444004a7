#include "ArchiveExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {
bool isDriveLetter(const std::string& part) {
  return part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]));
}

// Creates `relativeDir` below the root descriptor one component at a time,
// refusing to pass through anything that is not a real directory (a link
// planted by an earlier entry, for example). Answers an open descriptor.
int openDirectoryChain(int rootFd, const std::string& relativeDir) {
  int current = ::dup(rootFd);
  std::size_t start = 0;
  while (current >= 0 && start < relativeDir.size()) {
    std::size_t slash = relativeDir.find('/', start);
    if (slash == std::string::npos) slash = relativeDir.size();
    const std::string part = relativeDir.substr(start, slash - start);
    start = slash + 1;
    if (::mkdirat(current, part.c_str(), 0755) != 0 && errno != EEXIST) {
      ::close(current);
      return -1;
    }
    const int next = ::openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(current);
    current = next;
  }
  return current;
}
}  // namespace

std::optional<std::string> ArchiveExtractor::safeRelativePath(const std::string& entryName) {
  if (entryName.empty()) return std::nullopt;
  std::string name = entryName;
  for (char& c : name) {
    if (c == '\\') c = '/';
    if (c == '\0' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  if (name.front() == '/') return std::nullopt;
  std::string result;
  std::size_t start = 0;
  bool first = true;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string part = name.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    if (first && isDriveLetter(part)) return std::nullopt;
    first = false;
    if (!result.empty()) result += '/';
    result += part;
  }
  if (result.empty()) return std::nullopt;
  return result;
}

Result<std::vector<std::string>> ArchiveExtractor::listNames(ArchiveReader& reader) {
  std::vector<std::string> names;
  for (;;) {
    auto header = reader.readHeader();
    if (!header) return header.error();
    if (!header.value()) return names;
    names.push_back(header.value()->name);
  }
}

Result<ExtractionSummary> ArchiveExtractor::extractAll(ArchiveReader& reader, const std::string& folder,
                                                       const ExtractionLimits& limits) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const int rootFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return Error::make("io", errno, "cannot open extraction folder " + folder);

  ExtractionSummary summary;
  std::uint64_t totalBytes = 0;
  std::size_t entries = 0;
  auto fail = [&](Error error) -> Result<ExtractionSummary> {
    ::close(rootFd);
    return error;
  };

  for (;;) {
    auto next = reader.readHeader();
    if (!next) return fail(next.error());
    if (!next.value()) break;
    const ArchiveEntryHeader& header = *next.value();
    if (++entries > limits.maxEntries) return fail(Error::make("archive", -3, "too many entries"));
    if (header.encrypted) return fail(Error::make("archive", -4, "encrypted entry " + header.name));

    const auto path = safeRelativePath(header.name);
    if (!path || header.kind == ArchiveEntryHeader::Kind::Link || header.kind == ArchiveEntryHeader::Kind::Other) {
      summary.skipped.push_back(header.name);
      continue;
    }
    if (header.kind == ArchiveEntryHeader::Kind::Directory) {
      const int dirFd = openDirectoryChain(rootFd, *path);
      if (dirFd < 0) {
        summary.skipped.push_back(header.name);
      } else {
        ::close(dirFd);
      }
      continue;
    }

    const auto slash = path->rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path->substr(0, slash);
    const std::string file = slash == std::string::npos ? *path : path->substr(slash + 1);
    const int dirFd = openDirectoryChain(rootFd, dir);
    if (dirFd < 0) {
      summary.skipped.push_back(header.name);
      continue;
    }
    const int fd = ::openat(dirFd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    ::close(dirFd);
    if (fd < 0) {
      summary.skipped.push_back(header.name);
      continue;
    }
    const std::uint64_t budget = limits.maxTotalBytes - totalBytes;
    Status written = reader.extractTo(fd, budget);
    struct stat st {};
    if (::fstat(fd, &st) == 0) totalBytes += static_cast<std::uint64_t>(st.st_size);
    ::close(fd);
    if (!written) return fail(written.error());
    ++summary.extracted;
  }
  ::close(rootFd);
  return summary;
}
