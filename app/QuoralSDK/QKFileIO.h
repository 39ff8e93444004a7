#pragma once
// File helpers of the in-house library. Failures are answered by the result
// (false, 0, -1 or empty), never raised.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Types.h"

class QKFileIO {
 public:
  // Size in bytes; 0 when the attributes cannot be read.
  static std::int64_t getSize(const std::string& path);
  static bool fileExist(const std::string& path);
  // Removes the item (a folder with its contents); whether that succeeded.
  static bool delFile(const std::string& path);
  // True when anything already exists there (even a file); otherwise
  // creates the folder with its parents.
  static bool createDirectory(const std::string& path);
  // The do-not-back-up marker; a refusal is ignored.
  static void addSkipBackupAttributeToPath(const std::string& path);
  // Every path below the folder, relative to it, at any depth.
  static std::vector<std::string> getDirectory(const std::string& path);

  // Reads up to `size` bytes at offset pos + skip into `buffer` (replacing
  // its content). -1 for a negative offset; else the count read (0 for a
  // missing file).
  static int read(const std::string& path, Data& buffer, std::int64_t pos, int size, std::int64_t skip);
  // The whole file into `buffer`; its length (0 for a missing file).
  static int readAll(const std::string& path, Data& buffer);
  // Writes the first `size` bytes of `data` (all when shorter) at offset
  // pos + skip of an existing file. False for a negative offset; true
  // otherwise, also when the file does not exist and nothing is written.
  static bool write(const std::string& path, const Data& data, std::int64_t pos, int size, std::int64_t skip);
};
