/*
 * Wraps POSIX file calls and turns their errno into "io" errors that name the operation and the
 * path. Copying, removing and deep listing recurse over contentsOfDirectoryAtPath and look at
 * entries with lstat, so links inside a tree are handled as links and not followed. A move tries a
 * rename first and copies then removes only across file systems. Writing goes through a temporary
 * file beside the target that is synced and then renamed over it, so a failed write leaves the old
 * contents in place.
 */
#include "NSFileManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Crypto.h"

namespace {
// The code is a parameter, not read from errno here, so callers can report conditions they found
// themselves, such as EEXIST in moveItemAtPath, in the same form.
Error ioError(int code, const std::string& what, const std::string& path) {
  return Error::make("io", code, what + " " + path + ": " + std::strerror(code));
}

// Closes a file descriptor or a directory stream when it goes out of scope.
struct FdCloser {
  // Owned from construction on. Closing it elsewhere as well could close an unrelated file that
  // has since been given the same number.
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};
struct DirCloser {
  DIR* dir;
  ~DirCloser() {
    if (dir) ::closedir(dir);
  }
};

// Loops because write may take fewer bytes than asked, and a call interrupted by a signal is
// repeated. With size 0 it succeeds without calling write.
Status writeAll(int fd, const std::uint8_t* bytes, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return ioError(errno, "write", path);
    }
    // If 60 of 100 bytes were taken, the next round starts at byte 60 with 40 left.
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return Status::success();
}

Status copyFile(const std::string& from, const std::string& to, mode_t mode) {
  // The caller saw a regular file with lstat; O_NOFOLLOW makes the open fail if a link has taken
  // its place since.
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return ioError(errno, "open", from);
  FdCloser inCloser{in};
  // O_EXCL refuses an existing target instead of overwriting it. The mask drops the file type bits
  // from the mode, and the process umask still applies.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
  if (out < 0) return ioError(errno, "create", to);
  FdCloser outCloser{out};
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ioError(errno, "read", from);
    }
    if (n == 0) break;
    if (auto status = writeAll(out, buffer, static_cast<std::size_t>(n), to); !status) return status;
  }
  return Status::success();
}

// Stops at the first error and leaves what is already copied; moveItemAtPath clears that remainder
// itself.
Status copyTree(const std::string& from, const std::string& to) {
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return ioError(errno, "stat", from);
  if (S_ISLNK(info.st_mode)) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
    if (n < 0) return ioError(errno, "readlink", from);
    // readlink writes no terminator, so its result sets the length. The link text is copied
    // unchanged, and a relative link therefore resolves from its new folder.
    target.resize(static_cast<std::size_t>(n));
    if (::symlink(target.c_str(), to.c_str()) != 0) return ioError(errno, "symlink", to);
    return Status::success();
  }
  if (S_ISDIR(info.st_mode)) {
    // The folder has to exist before its entries can be created in it.
    if (::mkdir(to.c_str(), info.st_mode & 07777) != 0) return ioError(errno, "mkdir", to);
    auto names = NSFileManager::defaultManager().contentsOfDirectoryAtPath(from);
    if (!names) return names.error();
    for (const auto& name : *names) {
      if (auto status = copyTree(NSFileManager::join(from, name), NSFileManager::join(to, name)); !status) return status;
    }
    return Status::success();
  }
  if (S_ISREG(info.st_mode)) return copyFile(from, to, info.st_mode);
  // Devices, sockets and pipes are refused; opening a pipe to read it could block until a writer
  // appears.
  return Error::make("io", EINVAL, "cannot copy special file " + from);
}

// Removes without following links: a link is unlinked, a folder emptied
// first (its entries looked at with lstat).
Status removeTree(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return ioError(errno, "stat", path);
  if (S_ISDIR(info.st_mode)) {
    // The names are all collected before the first removal, so the folder is not being read while
    // its entries disappear.
    auto names = NSFileManager::defaultManager().contentsOfDirectoryAtPath(path);
    if (!names) return names.error();
    for (const auto& name : *names) {
      if (auto status = removeTree(NSFileManager::join(path, name)); !status) return status;
    }
    if (::rmdir(path.c_str()) != 0) return ioError(errno, "rmdir", path);
    return Status::success();
  }
  if (::unlink(path.c_str()) != 0) return ioError(errno, "unlink", path);
  return Status::success();
}

// Appends paths relative to root, such as "a" and then "a/b". It reports no errors: a folder that
// cannot be read still appears in the list but adds no entries of its own.
void walk(const std::string& root, const std::string& relative, std::vector<std::string>& out, int depth) {
  // Bounds the recursion; deeper levels are left out of the list.
  if (depth > 256) return;
  auto names = NSFileManager::defaultManager().contentsOfDirectoryAtPath(relative.empty() ? root : NSFileManager::join(root, relative));
  if (!names) return;
  for (const auto& name : *names) {
    const std::string sub = relative.empty() ? name : relative + "/" + name;
    // Added before descending, so a folder precedes its contents.
    out.push_back(sub);
    struct stat info {};
    // With lstat a link to a folder is listed but not entered, so links cannot lead the walk in
    // circles.
    if (::lstat(NSFileManager::join(root, sub).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) walk(root, sub, out, depth + 1);
  }
}
}  // namespace

NSFileManager& NSFileManager::defaultManager() {
  // Built on the first call, and just once even when several threads make that call together.
  static NSFileManager manager;
  return manager;
}

// Leaves one slash at the seam: "a/" and "/b" give "a/b". If either side is empty, the other is
// returned unchanged.
std::string NSFileManager::join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  const bool folderSlash = folder.back() == '/';
  const bool nameSlash = name.front() == '/';
  if (folderSlash && nameSlash) return folder + name.substr(1);
  if (folderSlash || nameSlash) return folder + name;
  return folder + "/" + name;
}

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
  struct stat info {};
  // stat follows links, so a link whose target is gone counts as not existing.
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool& isDirectory) const {
  struct stat info {};
  // Set first, so the caller gets a defined value when the path does not exist too.
  isDirectory = false;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
  isDirectory = S_ISDIR(info.st_mode);
  return true;
}

Result<NSFileAttributes> NSFileManager::attributesOfItemAtPath(const std::string& path) const {
  struct stat info {};
  // lstat describes a link itself, not its target; with stat, isSymbolicLink could never be true.
  if (::lstat(path.c_str(), &info) != 0) return ioError(errno, "stat", path);
  NSFileAttributes attributes;
  attributes.size = static_cast<std::uint64_t>(info.st_size);
  // Seconds and nanoseconds join into one count since 1970: 1 s and 5 ns give 1000000005.
  attributes.modificationTimeNs =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL + static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  attributes.isDirectory = S_ISDIR(info.st_mode);
  attributes.isSymbolicLink = S_ISLNK(info.st_mode);
  attributes.isRegularFile = S_ISREG(info.st_mode);
  return attributes;
}

Status NSFileManager::setModificationTime(const std::string& path, std::int64_t modificationTimeNs) {
  timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(modificationTimeNs / 1000000000LL);
  times[1].tv_nsec = static_cast<long>(modificationTimeNs % 1000000000LL);
  // Division truncates toward zero, but tv_nsec may not be negative. For -1 it gives 0 s and -1
  // ns, which becomes -1 s and 999999999 ns.
  if (times[1].tv_nsec < 0) {
    times[1].tv_nsec += 1000000000L;
    times[1].tv_sec -= 1;
  }
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return ioError(errno, "utimensat", path);
  return Status::success();
}

Status NSFileManager::createDirectoryAtPath(const std::string& path, bool intermediates) {
  if (path.empty()) return Error::make("io", ENOENT, "empty path");
  // Without intermediates a folder that already exists is an error; with them it counts as
  // success.
  if (!intermediates) {
    if (::mkdir(path.c_str(), 0755) != 0) return ioError(errno, "mkdir", path);
    return Status::success();
  }
  std::size_t pos = 0;
  for (;;) {
    // Searching from pos + 1 skips a leading slash, so "/a/b" creates "/a" and then "/a/b".
    pos = path.find('/', pos + 1);
    const std::string prefix = path.substr(0, pos);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return ioError(errno, "mkdir", prefix);
    if (pos == std::string::npos) break;
  }
  bool isDirectory = false;
  // EEXIST above is also what mkdir reports for a plain file of that name, so the final path is
  // checked to be a folder.
  if (!fileExistsAtPath(path, isDirectory) || !isDirectory) return Error::make("io", ENOTDIR, "not a folder: " + path);
  return Status::success();
}

Status NSFileManager::removeItemAtPath(const std::string& path) {
  if (path.empty()) return Error::make("io", ENOENT, "empty path");
  return removeTree(path);
}

Status NSFileManager::moveItemAtPath(const std::string& from, const std::string& to) {
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return ioError(errno, "stat", from);
  // Checked first because rename would silently replace an existing file. lstat makes a dangling
  // link count as taken too.
  if (::lstat(to.c_str(), &info) == 0) return ioError(EEXIST, "move to", to);
  if (::rename(from.c_str(), to.c_str()) == 0) return Status::success();
  // EXDEV means the two paths lie on different file systems, the one failure that copying can get
  // around.
  if (errno != EXDEV) return ioError(errno, "rename", from);
  // The source is touched only after the whole copy has succeeded, so a failed copy leaves it
  // complete.
  if (auto status = copyTree(from, to); !status) {
    (void)removeTree(to);
    return status;
  }
  // If this fails the copy stays, and the error is returned although the target is in place.
  return removeTree(from);
}

Status NSFileManager::copyItemAtPath(const std::string& from, const std::string& to) {
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return ioError(EEXIST, "copy to", to);
  return copyTree(from, to);
}

Result<std::vector<std::string>> NSFileManager::contentsOfDirectoryAtPath(const std::string& path) const {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return ioError(errno, "opendir", path);
  DirCloser closer{dir};
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    // Both must be dropped: the recursive callers would otherwise walk back into the folder itself
    // and its parent.
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  // The names come in the order the file system gives them, unsorted.
  return names;
}

Result<std::vector<std::string>> NSFileManager::subpathsOfDirectoryAtPath(const std::string& path) const {
  struct stat info {};
  // The starting path may itself be a link to a folder, as stat follows it; links below it are not
  // entered.
  if (::stat(path.c_str(), &info) != 0) return ioError(errno, "stat", path);
  if (!S_ISDIR(info.st_mode)) return ioError(ENOTDIR, "list", path);
  std::vector<std::string> out;
  walk(path, "", out, 0);
  return out;
}

std::optional<Data> NSFileManager::contentsAtPath(const std::string& path) const {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  FdCloser closer{fd};
  struct stat info {};
  // Opening a folder for reading succeeds, so it has to be turned away here.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  Data out;
  // The size is just a hint for the allocation. The loop reads to the end, which also covers files
  // that report size 0 yet have contents, as under /proc.
  if (info.st_size > 0) out.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

bool NSFileManager::createFileAtPath(const std::string& path, const Data& contents) {
  return writeAtomically(path, contents).ok();
}

Status NSFileManager::writeAtomically(const std::string& path, const Data& contents) {
  // Views the same bytes as characters without copying them, so zero bytes are kept.
  return writeAtomically(path, std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

Status NSFileManager::writeAtomically(const std::string& path, std::string_view contents) {
  if (path.empty() || path.back() == '/') return Error::make("io", EINVAL, "bad file path '" + path + "'");
  // The temporary name lives in the same folder so the rename stays atomic.
  const std::string temporary = path + ".tmp-" + Crypto::randomHex(6);
  // O_EXCL makes a clash of temporary names fail instead of writing into another writer's file.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return ioError(errno, "create", temporary);
  Status status = writeAll(fd, reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size(), temporary);
  // Synced before the rename, so that a crash does not leave the final name on contents that never
  // reached the disk.
  if (status && ::fsync(fd) != 0) status = ioError(errno, "fsync", temporary);
  // close stands first in the condition so that it runs after an earlier error too; its own error
  // counts only if there was none.
  if (::close(fd) != 0 && status) status = ioError(errno, "close", temporary);
  if (status && ::rename(temporary.c_str(), path.c_str()) != 0) status = ioError(errno, "rename", path);
  // After a success the temporary name is gone through the rename, so there is something to remove
  // only on failure.
  if (!status) ::unlink(temporary.c_str());
  return status;
}

bool NSFileManager::addSkipBackupAttribute(const std::string& path) {
  const std::uint8_t value = 1;
  // Flags 0 create the attribute or replace an existing one. The answer is false where the file
  // system does not support such attributes.
  return ::setxattr(path.c_str(), "user.com.apple.MobileBackup", &value, 1, 0) == 0;
}
