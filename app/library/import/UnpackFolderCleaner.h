#pragma once
// Removal of the import's folders under "decompressionCache": one folder
// tree at a time, or every folder there that no comic record owns (what an
// import killed part-way leaves behind). Symbolic links are removed as links,
// never followed, and a tree of any depth goes without paths longer than a
// name and without one open descriptor per level.

#include <cstddef>
#include <set>
#include <string>

#include "foundation/Result.h"

class UnpackFolderCleaner {
 public:
  // Removes `path` and, for a folder, everything below it. A missing path
  // is a success.
  static Status removeTree(const std::string& path);

  // Removes every entry of `root` whose name is not in `owned` and answers
  // how many went. Failures are logged and the rest goes on.
  static std::size_t removeUnowned(const std::string& root, const std::set<std::string>& owned);
};
