#include "library/shelf/ShelfPaths.h"

#include "foundation/NSFileManager.h"

namespace ShelfPaths {

bool isSafePathComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::optional<std::string> safeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return std::nullopt;
  std::string_view rest = path;
  if (rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    if (!isSafePathComponent(rest.substr(start, end - start))) return std::nullopt;
    start = end + 1;
  }
  return std::string(path);
}

std::optional<std::string> joinSafely(const std::string& root, std::string_view relativePath) {
  auto safe = safeRelativePath(relativePath);
  if (!safe) return std::nullopt;
  return NSFileManager::join(root, *safe);
}

}  // namespace ShelfPaths
