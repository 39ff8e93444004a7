/*
 * Deletes folder trees with calls relative to open directory descriptors, so no step depends on a
 * long path. Both public methods end in removeEntryAt(), which unlinks a plain entry directly and
 * passes a folder to removeFolderAt(). That one loops instead of recursing: clearFiles() empties
 * the current folder of non-folders and names one subfolder to enter, and a folder without
 * subfolders is removed from its parent. The first error stops the tree, leaving it partly
 * removed.
 */
#include "library/import/UnpackFolderCleaner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "foundation/Log.h"

namespace {

Error ioError(int code, const std::string& what) { return Error::make("io", code, what); }

// One folder on the way down from the top of the tree; device and inode together identify it when
// the walk comes back up.
struct Level {
  std::string name;  // in its parent
  dev_t device;
  ino_t inode;
};

// Unlinks everything in the folder `fd` that is not a folder; answers the
// name of one subfolder, if any.
Result<std::optional<std::string>> clearFiles(int fd) {
  // closedir() closes the descriptor it was given, so the listing gets a duplicate and `fd` stays
  // usable for the caller. The two share one read position, which is why the caller opens a folder
  // anew before each listing.
  const int listFd = ::dup(fd);
  DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
  if (!dir) {
    if (listFd >= 0) ::close(listFd);
    return ioError(errno, "cannot list folder");
  }
  std::optional<std::string> subfolder;
  Status status;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Looks at the entry itself, so a link to a folder counts as a non-folder and is unlinked.
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      // One name is enough: the folder is listed again after that child is gone. With 3 subfolders
      // it is listed 4 times, and the last pass finds none.
      if (!subfolder) subfolder = name;
    } else if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      status = ioError(errno, "cannot remove " + name);
      break;
    }
  }
  ::closedir(dir);
  if (!status) return status.error();
  return subfolder;
}

// Removes the folder `name` in `parentFd` with its contents, depth first.
// Only the current folder is open: going back up is through "..", checked
// against the device and inode recorded on the way down.
Status removeFolderAt(int parentFd, const std::string& name) {
  int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ioError(errno, "cannot open " + name);
  std::vector<Level> path;
  auto enter = [&](int opened, const std::string& entered) {
    struct stat info {};
    ::fstat(opened, &info);
    path.push_back({entered, info.st_dev, info.st_ino});
  };
  enter(fd, name);
  // For a/b/c the path grows to [a, b, c]. With c empty it shrinks to [a, b], ".." of c must match
  // b, and c is unlinked there; the next round lists b again.
  for (;;) {
    auto subfolder = clearFiles(fd);
    if (!subfolder) {
      ::close(fd);
      return subfolder.error();
    }
    if (const std::optional<std::string>& next = subfolder.value()) {
      const int child = ::openat(fd, next->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        // Saved first, as close() may change errno.
        const int code = errno;
        ::close(fd);
        return ioError(code, "cannot open " + *next);
      }
      ::close(fd);
      fd = child;
      enter(fd, *next);
      continue;
    }
    // The folder is empty: remove it from its parent.
    const Level done = path.back();
    path.pop_back();
    // The top folder goes through the caller's descriptor, so its ".." is never opened.
    if (path.empty()) {
      ::close(fd);
      if (::unlinkat(parentFd, done.name.c_str(), AT_REMOVEDIR) != 0) return ioError(errno, "cannot remove " + name);
      return Status::success();
    }
    const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    if (up < 0) return ioError(errno, "cannot go back up from " + done.name);
    struct stat info {};
    // If the folder was moved meanwhile, ".." leads elsewhere, and going on would delete entries
    // outside the tree.
    if (::fstat(up, &info) != 0 || info.st_dev != path.back().device || info.st_ino != path.back().inode) {
      ::close(up);
      return ioError(ESTALE, "folder moved during removal: " + path.back().name);
    }
    fd = up;
    if (::unlinkat(fd, done.name.c_str(), AT_REMOVEDIR) != 0) {
      const int code = errno;
      ::close(fd);
      return ioError(code, "cannot remove " + done.name);
    }
  }
}

// Gives "/x/y/" as "/x" and "y", "/y" as "/" and "y", and "y" as "." and "y". "/" yields an empty
// name, which removeTree() refuses.
std::pair<std::string, std::string> splitParent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.rfind('/');
  if (slash == std::string::npos) return {".", trimmed};
  return {slash == 0 ? "/" : trimmed.substr(0, slash), trimmed.substr(slash + 1)};
}

Status removeEntryAt(int parentFd, const std::string& name) {
  struct stat info {};
  if (::fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // An entry that is already gone counts as removed.
    return errno == ENOENT ? Status::success() : Status(ioError(errno, "cannot inspect " + name));
  }
  if (!S_ISDIR(info.st_mode)) {
    if (::unlinkat(parentFd, name.c_str(), 0) != 0 && errno != ENOENT) return ioError(errno, "cannot remove " + name);
    return Status::success();
  }
  return removeFolderAt(parentFd, name);
}

}  // namespace

Status UnpackFolderCleaner::removeTree(const std::string& path) {
  if (path.empty()) return ioError(ENOENT, "empty path");
  const auto [parent, name] = splitParent(path);
  if (name.empty() || name == "." || name == "..") return ioError(EINVAL, "refused path " + path);
  const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return errno == ENOENT ? Status::success() : Status(ioError(errno, "cannot open " + parent));
  Status status = removeEntryAt(parentFd, name);
  ::close(parentFd);
  return status;
}

std::size_t UnpackFolderCleaner::removeUnowned(const std::string& root, const std::set<std::string>& owned) {
  const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (rootFd < 0) return 0;
  // Names are gathered first, so the folder does not change while it is being listed.
  std::vector<std::string> unowned;
  if (DIR* dir = ::fdopendir(::dup(rootFd))) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      // Compares whole names and ignores the entry's type: with a, b and c present and only b
      // owned, a and c go and the answer is 2.
      if (name != "." && name != ".." && !owned.count(name)) unowned.push_back(name);
    }
    ::closedir(dir);
  }
  std::size_t removed = 0;
  for (const auto& name : unowned) {
    if (Status status = removeEntryAt(rootFd, name); !status) {
      Log::warn() << "import: leftover folder not removed: " << name << ": " << status.error().message;
    } else {
      ++removed;
    }
  }
  ::close(rootFd);
  return removed;
}
