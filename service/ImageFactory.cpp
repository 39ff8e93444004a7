/*
 * Draws repeatable pictures from a seed, compresses them with TurboJPEG and keeps them as files
 * under the cache folder. The path methods check the ids, derive a seed from them and hand a
 * relative file name to ensure, which draws only when that file is missing. An existing file is
 * used as it stands, so a change to the drawing shows only once the cached files are removed. The
 * mutex covers drawing and writing, while files already there are found without it.
 */
#include "ImageFactory.h"

#include <turbojpeg.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

// Ids become file and folder names, so "/" and "." are refused, which keeps "../x" from leaving
// the cache folder. The explicit ranges do not depend on the locale.
bool isPlainId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> ImageFactory::drawJpeg(int width, int height, unsigned seed, int noise, int quality) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  std::mt19937 random(seed);
  const int hue = static_cast<int>(seed % 6);
  const int panelRows = 3 + static_cast<int>(seed % 2);
  for (int y = 0; y < height; ++y) {
    const int panel = y * panelRows / height;
    // Marks the top 12 rows of each panel. With height 320 and 3 panels the limit is 36: row 11
    // gives 33 and is border, row 12 gives 36 and is not, and row 107 gives 321 % 320 = 1, which
    // starts the next border.
    const bool border = (y * panelRows) % height < panelRows * 12;
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      // Brightness falls from 235 at the top left to just above 175 at the bottom right.
      int base = 235 - (x + y) * 60 / (width + height);
      if (border || x < 12 || x >= width - 12) base = 30;
      int r = base, g = base, b = base;
      if (!border) {
        const int tint = (panel + hue) % 3;
        (tint == 0 ? r : tint == 1 ? g : b) -= 25;
      }
      // Evenly spread from -noise to +noise: a noise of 6 gives random() % 13 - 6. One draw shifts
      // all three channels, so the grain is grey.
      const int n = noise > 0 ? static_cast<int>(random() % (2 * noise + 1)) - noise : 0;
      p[0] = static_cast<unsigned char>(std::clamp(r + n, 0, 255));
      p[1] = static_cast<unsigned char>(std::clamp(g + n, 0, 255));
      p[2] = static_cast<unsigned char>(std::clamp(b + n, 0, 255));
    }
  }
  tjhandle handle = tjInitCompress();
  if (!handle) return std::nullopt;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // With jpeg null, the library allocates the buffer itself, so it must be released with tjFree. A
  // pitch of 0 means rows without padding.
  const int rc = tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, quality,
                             TJFLAG_FASTDCT);
  std::optional<std::string> bytes;
  if (rc == 0) bytes = std::string(reinterpret_cast<char*>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(handle);
  return bytes;
}

std::optional<std::string> ImageFactory::ensure(const std::string& name, int width, int height, unsigned seed,
                                                int noise) {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(cacheDir_) / name;
  std::error_code ec;
  if (fs::exists(path, ec)) return path.string();
  std::lock_guard lock(mutex_);
  // Another thread may have made the file while this one waited for the lock.
  if (fs::exists(path, ec)) return path.string();
  fs::create_directories(path.parent_path(), ec);
  const auto bytes = drawJpeg(width, height, seed, noise, 85);
  if (!bytes) return std::nullopt;
  // Several services may share the folder: write privately, then rename.
  const fs::path temporary = path.string() + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    if (!out) return std::nullopt;
  }
  // The stream is closed by now. Both names are in the same folder, so the rename puts the file in
  // place in one step, and the unlocked check above does not meet a half-written one.
  fs::rename(temporary, path, ec);
  if (ec) return std::nullopt;
  return path.string();
}

std::optional<std::string> ImageFactory::coverPath(const std::string& comicId) {
  if (!isPlainId(comicId)) return std::nullopt;
  const auto seed = static_cast<unsigned>(std::hash<std::string>{}(comicId));
  return ensure("cover/" + comicId + ".jpg", 240, 320, seed, 6);
}

std::optional<std::string> ImageFactory::pagePath(const std::string& comicId, const std::string& chapterId, int index) {
  if (!isPlainId(comicId) || !isPlainId(chapterId) || index < 0 || index > 9999) return std::nullopt;
  const auto seed = static_cast<unsigned>(std::hash<std::string>{}(comicId + "/" + chapterId + "/" + std::to_string(index)));
  return ensure("page/" + comicId + "/" + chapterId + "/" + std::to_string(index) + ".jpg", 1600, 2400, seed, 4);
}

std::optional<std::string> ImageFactory::pagePath(const std::string& comicId, const std::string& chapterId, int index,
                                                  int width, int height) {
  // The default size goes to the other overload, so both share "7.jpg" for page 7 instead of also
  // keeping a "7_1600x2400.jpg".
  if (width == 1600 && height == 2400) return pagePath(comicId, chapterId, index);
  if (!isPlainId(comicId) || !isPlainId(chapterId) || index < 0 || index > 9999) return std::nullopt;
  // Bounds the memory and time one drawing can take; 4000 x 8000 pixels need 96 MB before
  // compression.
  if (width < 1 || height < 1 || width > 4000 || height > 8000) return std::nullopt;
  const auto seed = static_cast<unsigned>(std::hash<std::string>{}(comicId + "/" + chapterId + "/" + std::to_string(index)));
  return ensure("page/" + comicId + "/" + chapterId + "/" + std::to_string(index) + "_" + std::to_string(width) + "x" +
                    std::to_string(height) + ".jpg",
                width, height, seed, 4);
}
