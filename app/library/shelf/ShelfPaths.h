#pragma once
// Guards for names and relative paths that come from outside (server ids,
// stored records) before they become part of a file path. A refused name is
// treated as missing by the callers.

#include <optional>
#include <string>
#include <string_view>

namespace ShelfPaths {

// One path segment: not empty, not "." or "..", without "/", "\", NUL or
// other control characters.
bool isSafePathComponent(std::string_view name);
// A relative path of safe segments separated by "/" (one trailing "/" is
// kept); nullopt for an empty or absolute path or any unsafe segment.
std::optional<std::string> safeRelativePath(std::string_view path);
// `root` joined with a safe relative path; nullopt when it is not safe.
std::optional<std::string> joinSafely(const std::string& root, std::string_view relativePath);

}  // namespace ShelfPaths
