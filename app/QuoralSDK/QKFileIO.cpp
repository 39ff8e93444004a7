/*
 * Wraps the file manager for whole items and uses streams for reads and writes at an offset. The
 * calls share no state, and each opens or looks up its path afresh.
 */
#include "QuoralSDK/QKFileIO.h"

#include <algorithm>
#include <fstream>

#include "foundation/NSFileManager.h"

std::int64_t QKFileIO::getSize(const std::string& path) {
  auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
  return attributes.ok() ? static_cast<std::int64_t>(attributes->size) : 0;
}

bool QKFileIO::fileExist(const std::string& path) { return NSFileManager::defaultManager().fileExistsAtPath(path); }

bool QKFileIO::delFile(const std::string& path) { return NSFileManager::defaultManager().removeItemAtPath(path).ok(); }

bool QKFileIO::createDirectory(const std::string& path) {
  if (fileExist(path)) return true;
  return NSFileManager::defaultManager().createDirectoryAtPath(path, true).ok();
}

void QKFileIO::addSkipBackupAttributeToPath(const std::string& path) {
  (void)NSFileManager::defaultManager().addSkipBackupAttribute(path);
}

std::vector<std::string> QKFileIO::getDirectory(const std::string& path) {
  auto paths = NSFileManager::defaultManager().subpathsOfDirectoryAtPath(path);
  return paths.ok() ? paths.value() : std::vector<std::string>{};
}

int QKFileIO::read(const std::string& path, Data& buffer, std::int64_t pos, int size, std::int64_t skip) {
  std::int64_t offset = pos + skip;
  if (offset < 0) return -1;
  // Cleared only after the offset check, so a negative offset leaves the caller's old content,
  // while later failures leave the buffer empty.
  buffer.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file || size <= 0) return 0;
  file.seekg(offset);
  if (!file) return 0;
  buffer.resize(static_cast<std::size_t>(size));
  file.read(reinterpret_cast<char*>(buffer.data()), size);
  // Shrinks to what was really read: 50 bytes asked at offset 80 of a 100-byte file leave 20.
  buffer.resize(static_cast<std::size_t>(file.gcount()));
  return static_cast<int>(buffer.size());
}

int QKFileIO::readAll(const std::string& path, Data& buffer) {
  buffer = NSFileManager::defaultManager().contentsAtPath(path).value_or(Data{});
  return static_cast<int>(buffer.size());
}

bool QKFileIO::write(const std::string& path, const Data& data, std::int64_t pos, int size, std::int64_t skip) {
  std::int64_t offset = pos + skip;
  if (offset < 0) return false;
  // Opening for input as well as output keeps the existing bytes and fails on a missing file;
  // output alone would truncate or create it.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!file) return true;  // nothing to write into
  // A negative size becomes 0 before the unsigned cast, which would otherwise make it huge and
  // select all the data. With 10 bytes of data, size 4 writes 4 and size 20 writes 10.
  auto count = std::min<std::size_t>(data.size(), static_cast<std::size_t>(std::max(size, 0)));
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(count));
  return true;
}
