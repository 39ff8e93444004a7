/*
 * Keeps one file per comic and holds nothing in memory, so each call goes to disk. Reading,
 * writing and deleting all get their path from summaryCachePath, which puts the id check ahead of
 * the file access and creates the folder on the way, even for a read.
 */
#include "catalogue/detail/SummaryCache.h"

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "library/shelf/ShelfPaths.h"

std::string SummaryCache::summaryCacheFolder() {
  const std::string folder = NSFileManager::join(NSStringAdditions::cachePath(), SummaryCacheFolderName);
  auto& files = NSFileManager::defaultManager();
  // The result is dropped here; if the folder is still missing, the later write fails and is
  // logged.
  if (!files.fileExistsAtPath(folder)) (void)files.createDirectoryAtPath(folder, true);
  return folder;
}

std::optional<std::string> SummaryCache::summaryCachePath(const std::optional<std::string>& comicId) {
  if (!comicId || !ShelfPaths::isSafePathComponent(*comicId)) return std::nullopt;
  return NSFileManager::join(summaryCacheFolder(), *comicId);
}

bool SummaryCache::writeSummayData(const std::optional<std::string>& comicId, const Data& body) {
  auto path = summaryCachePath(comicId);
  if (!path) return false;
  auto written = NSFileManager::defaultManager().writeAtomically(*path, body);
  if (!written.ok()) Log::warn() << "summary cache: cannot write " << *path << ": " << written.error().message;
  return written.ok();
}

std::optional<Data> SummaryCache::readSummaryData(const std::optional<std::string>& comicId) {
  auto path = summaryCachePath(comicId);
  if (!path) return std::nullopt;
  bool isDirectory = false;
  auto& files = NSFileManager::defaultManager();
  // The call fills in isDirectory, so it has to stand left of the flag's test. A directory at this
  // path counts as no cache.
  if (!files.fileExistsAtPath(*path, isDirectory) || isDirectory) return std::nullopt;
  return files.contentsAtPath(*path);
}

void SummaryCache::deleteSummaryCache(const std::optional<std::string>& comicId) {
  auto path = summaryCachePath(comicId);
  if (!path) return;
  bool isDirectory = false;
  auto& files = NSFileManager::defaultManager();
  // A directory of that name is left alone, so its contents are not removed with it.
  if (files.fileExistsAtPath(*path, isDirectory) && !isDirectory) (void)files.removeItemAtPath(*path);
}
