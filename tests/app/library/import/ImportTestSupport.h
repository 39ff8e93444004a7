#pragma once
// Pieces of the import tests: JPEG pages made on the spot, ZIP archives
// written with minizip, and a recorder standing in for the status bar.

#include <minizip/zip.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Types.h"
#include "graphics/CGImage.h"
#include "graphics/ImageCodec.h"
#include "library/import/ScanNotices.h"

namespace ImportTestSupport {

// A width x height JPEG with gradients and fine detail, like a scanned page.
inline Data makeJPEGPage(int width, int height, int seed = 0, int quality = 90) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t r = static_cast<std::uint32_t>((x * 255 / width + seed * 37) & 0xFF);
      const std::uint32_t g = static_cast<std::uint32_t>((y * 255 / height) & 0xFF);
      const std::uint32_t b = static_cast<std::uint32_t>(((x ^ y) * 7 + seed) & 0xFF);
      pixels[static_cast<std::size_t>(y) * width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  auto image = CGImage::create(width, height, std::move(pixels), false);
  return image ? ImageCodec::encodeJPEG(*image, quality) : Data{};
}

// Writes a ZIP of (name, bytes) entries, deflated; false on failure.
inline bool writeZip(const std::string& path, const std::vector<std::pair<std::string, Data>>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& [name, bytes] : entries) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

struct RecordedNotice {
  std::string kind;  // "progress", "success", "error", "dismiss"
  std::string text;
  bool operator==(const RecordedNotice&) const = default;
};

class RecordingScanNotices : public ScanNotices {
 public:
  void showProgress(const std::string& text, double) override { notices.push_back({"progress", text}); }
  void showSuccess(const std::string& text, double) override { notices.push_back({"success", text}); }
  void showError(const std::string& text, double) override { notices.push_back({"error", text}); }
  void dismiss() override { notices.push_back({"dismiss", ""}); }
  std::vector<RecordedNotice> notices;
};

}  // namespace ImportTestSupport
