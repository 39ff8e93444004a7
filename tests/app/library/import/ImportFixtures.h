#pragma once
// The archive fixtures the import tests open, and the files an extraction left.

#include <filesystem>
#include <set>
#include <string>

// The path of a sample archive under tests/fixtures/archives/.
inline std::string fixture(const std::string& name) {
  return std::string(KL_FIXTURES_DIR) + "/archives/" + name;
}

// Every file under root, relative to it; symbolic links as "LINK:<path>".
inline std::set<std::string> filesUnder(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::set<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_symlink()) files.insert("LINK:" + fs::relative(it->path(), root).string());
    else if (it->is_regular_file()) files.insert(fs::relative(it->path(), root).string());
  }
  return files;
}
