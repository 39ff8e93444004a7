#pragma once
// Cover and page images of the sample catalogue, drawn on first use and kept
// as JPEG files in a cache folder (so later starts reuse them). Pages are
// 1600x2400 and about 300 KB, like real scanned pages; covers 240x320.
// Thread-safe; a file is written under a temporary name and renamed.

#include <mutex>
#include <optional>
#include <string>

class ImageFactory {
 public:
  void setCacheDir(std::string dir) { cacheDir_ = std::move(dir); }
  const std::string& cacheDir() const { return cacheDir_; }

  // The file path of the image, drawing it first when missing; nullopt when
  // it cannot be written. Names must be plain ids ([A-Za-z0-9_-]).
  std::optional<std::string> coverPath(const std::string& comicId);
  std::optional<std::string> pagePath(const std::string& comicId, const std::string& chapterId, int index);
  // A page of another pixel size (a long strip, say).
  std::optional<std::string> pagePath(const std::string& comicId, const std::string& chapterId, int index, int width,
                                      int height);

  // Draws an image: a gradient with panels and noise; `seed` varies it.
  static std::optional<std::string> drawJpeg(int width, int height, unsigned seed, int noise, int quality);

 private:
  std::optional<std::string> ensure(const std::string& name, int width, int height, unsigned seed, int noise);

  std::string cacheDir_;
  std::mutex mutex_;
};

// True for a non-empty id of letters, digits, "_" and "-" (safe in a path).
bool isPlainId(const std::string& id);
