#pragma once
// File operations on the sandbox (or any path). Expected failures are
// Status/Result with domain "io" and the errno as code. Nothing here follows
// a symbolic link when it walks, removes or describes an item.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NSDate.h"
#include "Result.h"
#include "Types.h"

struct NSFileAttributes {
  std::uint64_t size = 0;
  // Modification time in whole nanoseconds since 1970, for exact comparison.
  std::int64_t modificationTimeNs = 0;
  bool isDirectory = false;
  bool isSymbolicLink = false;
  bool isRegularFile = false;

  NSDate modificationDate() const { return NSDate(static_cast<double>(modificationTimeNs) / 1e9); }
};

class NSFileManager {
 public:
  static NSFileManager& defaultManager();

  // Follows a final symbolic link, as the platform does (a dangling link is
  // "not there").
  bool fileExistsAtPath(const std::string& path) const;
  bool fileExistsAtPath(const std::string& path, bool& isDirectory) const;
  // Describes the item itself (a link is reported as a link).
  Result<NSFileAttributes> attributesOfItemAtPath(const std::string& path) const;
  // Sets the modification time (nanoseconds since 1970).
  Status setModificationTime(const std::string& path, std::int64_t modificationTimeNs);

  // With `intermediates` an existing folder is no error.
  Status createDirectoryAtPath(const std::string& path, bool intermediates = true);
  // Removes a file, a link (not its target) or a folder with everything in it.
  Status removeItemAtPath(const std::string& path);
  // Fails when `to` exists. Works across file systems (copy, then remove).
  Status moveItemAtPath(const std::string& from, const std::string& to);
  // Copies a file or a whole folder (links are copied as links). Fails when
  // `to` exists.
  Status copyItemAtPath(const std::string& from, const std::string& to);

  // Names in the folder in file-system (readdir) order, without "." and "..".
  Result<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path) const;
  // Every item below the folder as a path relative to it, parents before
  // their contents, readdir order within a folder. Links are listed but not
  // entered.
  Result<std::vector<std::string>> subpathsOfDirectoryAtPath(const std::string& path) const;

  std::optional<Data> contentsAtPath(const std::string& path) const;
  // Creates or replaces the file with the bytes (atomically); false on failure.
  bool createFileAtPath(const std::string& path, const Data& contents);
  // Writes to a temporary file in the same folder, then renames it over the
  // target, so readers see the old or the new content, never a part.
  Status writeAtomically(const std::string& path, const Data& contents);
  Status writeAtomically(const std::string& path, std::string_view contents);

  // Marks the item as not to be backed up: extended attribute
  // "user.com.apple.MobileBackup" = the single byte 1. False when the file
  // system refuses; callers ignore that.
  bool addSkipBackupAttribute(const std::string& path);

  // Joins two path pieces with exactly one "/".
  static std::string join(const std::string& folder, const std::string& name);
};
