/*
 * Joins the Documents folder, a stored relative part and a given name, then creates or removes
 * that item. The stored part is not changed by this, so pushing "a" and then "b" gives two
 * siblings, not "a/b".
 */
#include "QuoralSDK/QKFilePath.h"

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "foundation/NSFileManager.h"

std::string QKFilePath::fullFilePath() const {
  auto documents = NSStringAdditions::documentsPath();
  return iFilePath_.empty() ? documents : documents + "/" + iFilePath_;
}

std::optional<std::string> QKFilePath::pushPathNode(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  auto path = NSFileManager::join(fullFilePath(), name);
  auto& files = NSFileManager::defaultManager();
  if (!files.fileExistsAtPath(path)) (void)files.createDirectoryAtPath(path, true);
  return path;
}

std::optional<std::string> QKFilePath::addFileName(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  auto path = NSFileManager::join(fullFilePath(), name);
  auto& files = NSFileManager::defaultManager();
  // The existence check protects a file's content from being replaced by the empty data.
  if (!files.fileExistsAtPath(path)) (void)files.createFileAtPath(path, Data{});
  return path;
}

bool QKFilePath::deletePathNode(const std::string& name) const {
  // Joined with an empty name, the path could mean the base folder itself and remove its whole
  // tree.
  if (name.empty()) return false;
  auto path = NSFileManager::join(fullFilePath(), name);
  auto& files = NSFileManager::defaultManager();
  if (!files.fileExistsAtPath(path)) return false;
  return files.removeItemAtPath(path).ok();
}
