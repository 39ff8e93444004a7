#include "community/microblog/DravoContentImageView.h"

#include <filesystem>
#include <system_error>

#include "foundation/Sandbox.h"

std::string DravoContentImageView::dravoImageCachePath() {
  const std::filesystem::path folder = std::filesystem::path(Sandbox::cachesPath()) / "ImageCache" / "Dravo";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder.string();
}
