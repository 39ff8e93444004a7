/*
 * Turns archive entries into files below one root descriptor, so that path walking happens
 * relative to an open directory. Both extraction functions read a header, let decide() sort the
 * entry by encryption, path, filter and size, and pass what remains to writeEntry(), which streams
 * it through an EntryOutput. The serial version charges the bytes found on disk against the total,
 * while the parallel one reserves declared sizes up front in a shared atomic counter. Entries left
 * out are listed by name in the summary and extraction goes on, whereas errors end it and leave
 * files already written in place.
 */
#include "ArchiveExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
// Matches any part that merely starts like a drive, so both "C:" and "C:file" count.
bool isDriveLetter(const std::string& part) {
  return part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]));
}

// Creates `relativeDir` below the root descriptor one component at a time,
// refusing to pass through anything that is not a real directory (a link
// planted by an earlier entry, for example). Answers an open descriptor.
int openDirectoryChain(int rootFd, const std::string& relativeDir) {
  // Working on a duplicate lets the loop close each level as it descends while the caller's rootFd
  // stays open. An empty relativeDir skips the loop and yields the root itself.
  int current = ::dup(rootFd);
  std::size_t start = 0;
  while (current >= 0 && start < relativeDir.size()) {
    std::size_t slash = relativeDir.find('/', start);
    if (slash == std::string::npos) slash = relativeDir.size();
    const std::string part = relativeDir.substr(start, slash - start);
    start = slash + 1;
    // EEXIST is normal, since entries share folders and parallel workers may create the same one
    // at once. Whether the existing thing is a real directory is settled by the openat below.
    if (::mkdirat(current, part.c_str(), 0755) != 0 && errno != EEXIST) {
      ::close(current);
      return -1;
    }
    // O_NOFOLLOW with O_DIRECTORY makes a link or plain file fail here. That leaves current at -1,
    // which ends the loop and becomes the result.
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
    // Backslashes are converted before any other test, so "..\x" is split and refused just like
    // "../x".
    if (c == '\\') c = '/';
    if (c == '\0' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  if (name.front() == '/') return std::nullopt;
  std::string result;
  std::size_t start = 0;
  bool first = true;
  // Rebuilds the name part by part, dropping empty and "." parts: "a\b//./c.jpg" becomes
  // "a/b/c.jpg". The <= lets a trailing slash produce one last empty part, which is dropped too.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string part = name.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    // Only the first part kept is tested. Dropped parts leave `first` set, so "./C:/x" is still
    // refused, while "a/C:" passes.
    if (first && isDriveLetter(part)) return std::nullopt;
    first = false;
    if (!result.empty()) result += '/';
    result += part;
  }
  // Names such as "." or "./" have nothing left to create.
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

namespace {
// Skipped means the target could not be opened, Refused and Oversized come from the check of the
// first bytes, and Failed carries an error that ends the extraction.
enum class EntryOutcome { Written, Skipped, Refused, Oversized, Failed };

// Writes the reader's current entry to `path` below the root descriptor,
// allowing at most `maxBytes` and the filter's bound for an accepted entry;
// `declaredBytes` is the size its header claims. `written` receives the
// bytes on disk.
EntryOutcome writeEntry(ArchiveReader& reader, int rootFd, const std::string& path, std::uint64_t maxBytes,
                        std::uint64_t declaredBytes, const ExtractionFilter& filter, std::uint64_t& written,
                        Error& error) {
  // Set before any early return, because the caller reads it for skipped entries as well.
  written = 0;
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const int dirFd = openDirectoryChain(rootFd, dir);
  if (dirFd < 0) return EntryOutcome::Skipped;
  // O_TRUNC makes a later entry of the same name replace the earlier contents. O_NOFOLLOW makes
  // the open fail if the last component is a link, so nothing is written through it.
  const int fd = ::openat(dirFd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    ::close(dirFd);
    return EntryOutcome::Skipped;
  }
  // An entry declared larger than an accepted one may be is looked at only
  // as far as its start, which tells an unwanted entry from an oversized one;
  // neither is written.
  bool oversized = false;
  EntryStartCheck check = filter.acceptsStart;
  if (declaredBytes > filter.maxAcceptedBytes) {
    // Always answers false, so the entry ends as refused whatever its bytes are; the captured flag
    // records which kind of refusal it was. The references stay valid because the output that
    // holds this check lives in the same function.
    check = [&filter, &oversized](const std::uint8_t* bytes, std::size_t size) {
      oversized = !filter.acceptsStart || filter.acceptsStart(bytes, size);
      return false;
    };
  }
  // The smaller bound wins, and exceeding it makes the write fail, which surfaces as Failed rather
  // than Oversized.
  EntryOutput output(fd, std::min(maxBytes, filter.maxAcceptedBytes), std::move(check));
  Status status = reader.extractTo(output);
  struct stat st {};
  // Measured even after a failure, so `written` reflects what reached the file.
  if (::fstat(fd, &st) == 0) written = static_cast<std::uint64_t>(st.st_size);
  ::close(fd);
  // Both domain and code must match, as another domain could use the same number for a real error.
  const bool refused = !status && status.error().domain == "archive" && status.error().code == kEntryRefusedCode;
  // openat has already created the file, so a refusal has to remove it. dirFd is kept open until
  // here for that purpose.
  if (refused) ::unlinkat(dirFd, file.c_str(), 0);
  ::close(dirFd);
  if (refused) return oversized ? EntryOutcome::Oversized : EntryOutcome::Refused;
  if (!status) {
    error = status.error();
    return EntryOutcome::Failed;
  }
  return EntryOutcome::Written;
}

// What to do with an entry before writing it.
struct EntryDecision {
  enum Action { Write, Skip, Unwanted, Oversized, Done, Fail } action = Skip;
  std::string path;  // for Write: the safe relative path
};

// The start of a (possibly huge) entry name for messages.
std::string shortName(const std::string& name) {
  return name.size() <= 120 ? name : name.substr(0, 120) + "...";
}

// The order of the tests decides the outcome. Encryption comes first and fails the extraction even
// for an entry the filter would reject; the path filter comes before the size limit, so a huge
// unwanted file is listed as unwanted, not oversized. Directories are created here and need no
// further work.
EntryDecision decide(const ArchiveEntryHeader& header, int rootFd, const ExtractionLimits& limits,
                     const ExtractionFilter& filter, Error& error) {
  if (header.encrypted) {
    error = Error::make("archive", -4, "encrypted entry " + header.name);
    return {EntryDecision::Fail, {}};
  }
  const auto path = ArchiveExtractor::safeRelativePath(header.name);
  if (!path || header.kind == ArchiveEntryHeader::Kind::Link || header.kind == ArchiveEntryHeader::Kind::Other) {
    return {EntryDecision::Skip, {}};
  }
  // Counts separators, so "a/b.jpg" has depth 1 and a file directly in the root has depth 0.
  const auto depth = static_cast<std::size_t>(std::count(path->begin(), path->end(), '/'));
  if (depth > limits.maxPathDepth || path->size() > limits.maxPathBytes) {
    error = Error::make("archive", -5, "entry nested too deep (" + std::to_string(depth) + " folders, " +
                                           std::to_string(path->size()) + " bytes): " + shortName(header.name));
    return {EntryDecision::Fail, {}};
  }
  if (header.kind == ArchiveEntryHeader::Kind::File && filter.acceptsPath && !filter.acceptsPath(*path)) {
    return {EntryDecision::Unwanted, {}};
  }
  if (header.kind == ArchiveEntryHeader::Kind::File && header.size > limits.maxEntryBytes) {
    return {EntryDecision::Oversized, {}};
  }
  if (header.kind == ArchiveEntryHeader::Kind::Directory) {
    const int dirFd = openDirectoryChain(rootFd, *path);
    if (dirFd < 0) return {EntryDecision::Skip, {}};
    ::close(dirFd);
    return {EntryDecision::Done, {}};
  }
  return {EntryDecision::Write, *path};
}
}  // namespace

Result<ExtractionSummary> ArchiveExtractor::extractAll(ArchiveReader& reader, const std::string& folder,
                                                       const ExtractionLimits& limits, const ExtractionFilter& filter) {
  std::error_code ec;
  // The error code is ignored because the open that follows fails if the folder is not there.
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
    // Counts every header, including directories and skipped entries, so an archive of nothing but
    // skipped names is bounded too.
    if (++entries > limits.maxEntries) return fail(Error::make("archive", -3, "too many entries"));

    Error error;
    const EntryDecision decision = decide(header, rootFd, limits, filter, error);
    if (decision.action == EntryDecision::Fail) return fail(error);
    if (decision.action == EntryDecision::Skip) summary.skipped.push_back(header.name);
    if (decision.action == EntryDecision::Unwanted) summary.unwanted.push_back(header.name);
    if (decision.action == EntryDecision::Oversized) summary.oversized.push_back(header.name);
    if (decision.action != EntryDecision::Write) continue;
    std::uint64_t written = 0;
    // An entry gets what is left of the total, capped by the per-entry limit. With the defaults
    // and 3900 MiB written, 4096 - 3900 = 196 MiB remain, which is below 256 MiB and becomes the
    // bound. As no entry can write past it, the subtraction cannot go below zero.
    const EntryOutcome outcome = writeEntry(reader, rootFd, decision.path,
                                            std::min(limits.maxTotalBytes - totalBytes, limits.maxEntryBytes),
                                            header.size, filter, written, error);
    // Refused files have been removed again, so their bytes are not added to the total.
    if (outcome == EntryOutcome::Refused || outcome == EntryOutcome::Oversized) {
      (outcome == EntryOutcome::Refused ? summary.unwanted : summary.oversized).push_back(header.name);
      continue;
    }
    totalBytes += written;
    if (outcome == EntryOutcome::Failed) return fail(error);
    if (outcome == EntryOutcome::Skipped) {
      summary.skipped.push_back(header.name);
      continue;
    }
    ++summary.extracted;
  }
  ::close(rootFd);
  return summary;
}

Result<ExtractionSummary> ArchiveExtractor::extractAllInParallel(const ReaderFactory& open, const std::string& folder,
                                                                 unsigned threads, const ExtractionLimits& limits,
                                                                 const ExtractionFilter& filter) {
  // Zero would leave no slot for the caller and make the modulo below divide by zero.
  threads = std::max(1u, threads);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const int rootFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return Error::make("io", errno, "cannot open extraction folder " + folder);

  // Bytes promised to entries so far: each entry reserves its declared size
  // before it is written and may not write more.
  std::atomic<std::uint64_t> reserved{0};
  // Polled by each worker before its next header, so after an error the others finish their
  // current entry and then stop.
  std::atomic<bool> failed{false};
  std::mutex resultMutex;
  std::optional<Error> firstError;
  // Each thread's own tally, added up at the end.
  std::vector<ExtractionSummary> parts(threads);

  // Each worker opens its own reader and walks all headers, extracting only its share. It writes
  // only to parts[slot], so the tallies need no lock.
  auto work = [&](unsigned slot) {
    auto noteError = [&](Error error) {
      std::lock_guard lock(resultMutex);
      // Only the first error is kept; later ones are often just consequences or duplicates.
      if (!firstError) firstError = std::move(error);
      failed = true;
    };
    auto reader = open();
    if (!reader) return noteError(reader.error());
    std::size_t index = 0;
    while (!failed) {
      auto next = reader.value()->readHeader();
      if (!next) return noteError(next.error());
      if (!next.value()) return;
      const ArchiveEntryHeader& header = *next.value();
      if (++index > limits.maxEntries) return noteError(Error::make("archive", -3, "too many entries"));
      // Index starts at 1, so with 4 threads slot 0 takes entries 1, 5, 9 and slot 1 takes 2, 6,
      // 10. Skipping comes after the entry count, so each worker enforces maxEntries on the whole
      // archive.
      if ((index - 1) % threads != slot) continue;

      Error error;
      const EntryDecision decision = decide(header, rootFd, limits, filter, error);
      if (decision.action == EntryDecision::Fail) return noteError(error);
      if (decision.action == EntryDecision::Skip) parts[slot].skipped.push_back(header.name);
      if (decision.action == EntryDecision::Unwanted) parts[slot].unwanted.push_back(header.name);
      if (decision.action == EntryDecision::Oversized) parts[slot].oversized.push_back(header.name);
      if (decision.action != EntryDecision::Write) continue;
      // What the entry may write: its declared size, within the filter's bound.
      const std::uint64_t promised = std::min(header.size, filter.maxAcceptedBytes);
      // fetch_add returns the earlier value, hence the second addition. Being atomic, it keeps two
      // workers from claiming the same room: with a limit of 100, claims of 60 and 50 give 60 and
      // 110, and the second fails.
      if (reserved.fetch_add(promised) + promised > limits.maxTotalBytes) {
        return noteError(Error::make("archive", -2, "archive exceeds the size limit"));
      }
      std::uint64_t written = 0;
      const EntryOutcome outcome =
          writeEntry(*reader.value(), rootFd, decision.path, header.size, header.size, filter, written, error);
      if (outcome == EntryOutcome::Refused || outcome == EntryOutcome::Oversized) {
        // Its reservation stays taken: the limit only grows stricter.
        (outcome == EntryOutcome::Refused ? parts[slot].unwanted : parts[slot].oversized).push_back(header.name);
        continue;
      }
      if (outcome == EntryOutcome::Failed) return noteError(error);
      if (outcome == EntryOutcome::Skipped) {
        parts[slot].skipped.push_back(header.name);
        continue;
      }
      ++parts[slot].extracted;
    }
  };

  {
    // Leaving this block joins the threads. That must happen before rootFd is closed and before
    // firstError and parts are read without the lock.
    std::vector<std::jthread> pool;
    try {
      for (unsigned slot = 1; slot < threads; ++slot) pool.emplace_back(work, slot);
    } catch (const std::system_error&) {
      // Entries of slots without a thread are taken by the caller below.
      for (unsigned slot = static_cast<unsigned>(pool.size()) + 1; slot < threads; ++slot) work(slot);
    }
    // The caller serves slot 0 itself, so one thread means no extra threads at all.
    work(0);
  }
  ::close(rootFd);
  if (firstError) return *firstError;
  ExtractionSummary summary;
  // Joined slot by slot, so the name lists do not follow archive order.
  for (auto& part : parts) {
    summary.extracted += part.extracted;
    summary.skipped.insert(summary.skipped.end(), part.skipped.begin(), part.skipped.end());
    summary.oversized.insert(summary.oversized.end(), part.oversized.begin(), part.oversized.end());
    summary.unwanted.insert(summary.unwanted.end(), part.unwanted.begin(), part.unwanted.end());
  }
  return summary;
}
