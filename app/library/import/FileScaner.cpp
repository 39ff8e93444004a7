#include "FileScaner.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <deque>

namespace {
std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The text from the last "." on, in lower case ("" when there is no dot).
std::string lowercaseExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : lowercase(name.substr(dot));
}

struct FolderEntry {
  std::string name;
  bool isDirectory = false;
};

// The entries of one folder in directory order, without hidden names and
// without symbolic links (never followed, neither to files nor to folders).
std::vector<FolderEntry> readFolder(const std::string& path) {
  std::vector<FolderEntry> entries;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return entries;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat st {};
    if (::lstat((path + name).c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    if (S_ISDIR(st.st_mode)) entries.push_back({name, true});
    else if (S_ISREG(st.st_mode)) entries.push_back({name, false});
  }
  ::closedir(dir);
  return entries;
}

// Breadth-first walk from `folder`: `accept` picks files by name; `sorted`
// orders each folder's entries by name in byte order.
template <typename Accept>
std::vector<std::string> walk(std::string folder, bool sorted, Accept accept) {
  std::vector<std::string> result;
  if (folder.empty()) return result;
  if (folder.back() != '/') folder += '/';
  std::deque<std::string> queue{""};  // relative folder paths, each ending in "/" (root: "")
  while (!queue.empty()) {
    const std::string relative = queue.front();
    queue.pop_front();
    auto entries = readFolder(folder + relative);
    if (sorted) {
      std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    }
    for (const auto& entry : entries) {
      if (entry.isDirectory) queue.push_back(relative + entry.name + "/");
      else if (accept(entry.name)) result.push_back(relative + entry.name);
    }
  }
  return result;
}
}  // namespace

std::vector<std::string> FileScaner::scanFileInPath(const std::string& folder, const std::vector<std::string>& suffixes) {
  std::vector<std::string> wanted;
  for (const auto& suffix : suffixes) {
    if (suffix.empty()) continue;
    wanted.push_back(lowercase(suffix[0] == '.' ? suffix : "." + suffix));
  }
  if (wanted.empty()) return {};
  return walk(folder, false, [&](const std::string& name) {
    return std::find(wanted.begin(), wanted.end(), lowercaseExtension(name)) != wanted.end();
  });
}

std::vector<std::string> FileScaner::getImagePathByPath(const std::string& folder) {
  return walk(folder, true, [](const std::string& name) {
    const std::string ext = lowercaseExtension(name);
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
  });
}

CGSize FileScaner::scaleToDestinationSizeFromSize(CGSize size) {
  constexpr CGFloat kMaxWidth = 640;
  if (size.width <= kMaxWidth) return size;
  return {kMaxWidth, size.height * kMaxWidth / size.width};
}

CGSize FileScaner::scaleToThumbnailSizeFromSize(CGSize size) {
  // An undecodable page has no size; give it no cover rather than divide by zero.
  if (size.width <= 0 || size.height <= 0) return CGSizeZero;
  const CGFloat factor = std::max(92.0 / size.width, 125.0 / size.height);
  return {size.width * factor, size.height * factor};
}
