/*
 * Goes through one folder without descending into it and removes the regular files that match none
 * of the given keys.
 */
#include "community/microblog/DravoImageCachePruner.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr char kPartialSuffix[] = ".cache";

// With the key "ab", the names "ab" and "ab.cache" are kept, while "ab.cache.cache" and "cd" are
// not.
bool isKept(const std::string& name, const std::set<std::string>& keepKeys) {
  if (keepKeys.count(name)) return true;
  const std::string suffix = kPartialSuffix;
  return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
         keepKeys.count(name.substr(0, name.size() - suffix.size()));
}

}  // namespace

int DravoImageCachePruner::prune(const std::string& folder, const std::set<std::string>& keepKeys) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return 0;
  int deleted = 0;
  for (const auto& entry : entries) {
    // symlink_status: a link is judged as a link, never by its target.
    const fs::file_status status = entry.symlink_status(error);
    if (error || !fs::is_regular_file(status)) continue;
    if (isKept(entry.path().filename().string(), keepKeys)) continue;
    // Counts only files this call removed; remove returns false for one already gone.
    if (fs::remove(entry.path(), error)) ++deleted;
  }
  return deleted;
}
