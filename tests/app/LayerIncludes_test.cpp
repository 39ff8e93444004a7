// The layers of app/ include downward only: a file of one subsystem never
// includes a header of a subsystem above its own. The files at the top of
// app/ (main.cpp and the wiring) see every layer.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// From the bottom; folders of one layer share its rank.
const std::vector<std::pair<std::string, int>> kLayerOfFolder = {
    {"QuoralSDK", 0}, {"common", 0}, {"shell", 1}, {"library", 2}, {"catalogue", 3}, {"reader", 4}, {"community", 5},
};

// The layer of a path under app/, by its first folder; none for the top.
std::optional<int> layerOf(const fs::path& relativeToApp) {
  auto first = relativeToApp.begin();
  if (first == relativeToApp.end()) return std::nullopt;
  for (const auto& [folder, rank] : kLayerOfFolder) {
    if (*first == folder) return rank;
  }
  return std::nullopt;
}

// Every include of a file under `app` that names a header of a higher layer,
// as "file:line: header". Quoted includes resolve beside the file first,
// then from app/ (the include path every layer uses).
std::vector<std::string> upwardIncludes(const fs::path& app) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(app)) {
    const auto& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
    const auto own = layerOf(path.lexically_relative(app));
    if (!own) continue;
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      fs::path target = (path.parent_path() / match[1].str()).lexically_normal();
      if (!fs::exists(target)) target = (app / match[1].str()).lexically_normal();
      if (!fs::exists(target)) continue;  // a header of the platform or a library
      const auto theirs = layerOf(target.lexically_relative(app));
      if (theirs && *theirs > *own)
        found.push_back(path.lexically_relative(app).string() + ":" + std::to_string(number) + ": " + match[1].str());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

}  // namespace

TEST(LayerIncludes, NoFileOfAppIncludesAHeaderOfAHigherLayer) {
  const auto found = upwardIncludes(fs::path(KL_SOURCE_DIR) / "app");
  std::string list;
  for (const auto& include : found) list += "\n  " + include;
  EXPECT_TRUE(found.empty()) << "upward includes:" << list;
}

// The check itself, on a small tree: upward includes by either path form are
// found, includes downward, within a layer, between the two folders of the
// bottom layer and from the top of app/ are not.
TEST(LayerIncludes, TheCheckFindsUpwardIncludesOnly) {
  const auto app = makeTempDir("kl-layers") / "app";
  write(app / "shell/Root.h", "");
  write(app / "shell/Root.cpp", "#include \"shell/Root.h\"\n#include \"catalogue/store/Store.h\"\n");
  write(app / "catalogue/store/Store.h", "#include \"../../reader/Reader.h\"\n#include \"shell/Root.h\"\n");
  write(app / "reader/Reader.h", "#include \"catalogue/store/Store.h\"\n  #  include \"community/Post.h\"\n");
  write(app / "community/Post.h", "#include \"reader/Reader.h\"\n#include <vector>\n#include \"missing/Header.h\"\n");
  write(app / "QuoralSDK/Tool.h", "#include \"common/Kit.h\"\n");
  write(app / "common/Kit.h", "#include \"QuoralSDK/Tool.h\"\n");
  write(app / "AppWiring.cpp", "#include \"community/Post.h\"\n");

  EXPECT_EQ(upwardIncludes(app), (std::vector<std::string>{
                                     "catalogue/store/Store.h:1: ../../reader/Reader.h",
                                     "reader/Reader.h:2: community/Post.h",
                                     "shell/Root.cpp:2: catalogue/store/Store.h",
                                 }));
  fs::remove_all(app.parent_path());
}
