// PNG through libpng's simplified API (handles palettes, grey, 16-bit and tRNS).
#include <png.h>

#include <algorithm>

#include "graphics/ImageCodec.h"

namespace ImageCodec {

CGImageRef decodePNG(const Data& data) {
  if (data.empty()) return nullptr;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return nullptr;
  if (image.width == 0 || image.height == 0 ||
      double(image.width) * double(image.height) > double(maxPixelCount()) || image.width > 32767 ||
      image.height > 32767) {
    png_image_free(&image);
    return nullptr;
  }
  // BGRA bytes = ARGB32 words on little-endian; straight alpha, premultiplied below.
  image.format = PNG_FORMAT_BGRA;
  const int w = int(image.width), h = int(image.height);
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), w * 4, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  bool hasAlpha = false;
  for (auto& p : pixels) {
    const uint32_t a = p >> 24;
    if (a == 255) continue;
    hasAlpha = true;
    auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
    p = (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
  }
  return CGImage::create(w, h, std::move(pixels), hasAlpha);
}

Data encodePNG(const CGImage& source) {
  const int w = source.width(), h = source.height();
  std::vector<uint32_t> straight(source.pixelVector());
  for (auto& p : straight) {
    const uint32_t a = p >> 24;
    if (a == 255) continue;
    if (a == 0) { p = 0; continue; }
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, straight.data(), w * 4, nullptr) || size == 0) {
    png_image_free(&image);
    return {};
  }
  Data out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, straight.data(), w * 4, nullptr)) {
    png_image_free(&image);
    return {};
  }
  out.resize(size);
  return out;
}

}  // namespace ImageCodec
