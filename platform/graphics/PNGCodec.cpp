// PNG: decoding through libpng's simplified API (handles palettes, grey, 16-bit and tRNS),
// encoding through its row-writing API (one pass, a fast compression level).
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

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

namespace {

struct PNGWriteTarget {
  Data* out;
};

void appendPNGBytes(png_structp png, png_bytep bytes, png_size_t length) {
  auto* target = static_cast<PNGWriteTarget*>(png_get_io_ptr(png));
  target->out->insert(target->out->end(), bytes, bytes + length);
}

void flushPNG(png_structp) {}

// The straight-alpha BGRA bytes of one row of premultiplied ARGB32 words.
void unpremultiplyRow(const uint32_t* row, int width, uint32_t* out) {
  for (int x = 0; x < width; ++x) {
    uint32_t p = row[x];
    const uint32_t a = p >> 24;
    if (a == 0) {
      p = 0;
    } else if (a != 255) {
      auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
    }
    out[x] = p;
  }
}

// One pass through libpng's row writer, to whatever `write` sends the bytes.
// Opaque bitmaps are written as RGB (the fourth byte dropped by libpng, rows
// read in place); others as straight RGBA. A fast zlib level with the "sub"
// filter keeps screenshots quick to write at a modest cost in size.
bool encodeRows(const uint32_t* pixels, int w, int h, size_t bytesPerRow, bool hasAlpha, void* io,
                png_rw_ptr write) {
  if (!pixels || w <= 0 || h <= 0 || bytesPerRow < size_t(w) * 4) return false;
  const bool opaque = !hasAlpha;
  std::vector<uint32_t> rowBuffer(opaque ? 0 : size_t(w));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports errors by long jump: nothing with a destructor is made below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, io, write, flushPNG);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 2);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  // ARGB32 words are B, G, R, A bytes on little-endian machines.
  png_set_bgr(png);
  if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
  const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bytes + size_t(y) * bytesPerRow);
    if (opaque) {
      png_write_row(png, reinterpret_cast<png_const_bytep>(row));
    } else {
      unpremultiplyRow(row, w, rowBuffer.data());
      png_write_row(png, reinterpret_cast<png_const_bytep>(rowBuffer.data()));
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

void writeToFile(png_structp png, png_bytep bytes, png_size_t length) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fwrite(bytes, 1, length, file) != length) png_error(png, "write failed");
}

}  // namespace

Data encodePNG(const CGImage& source) {
  const int w = source.width(), h = source.height();
  if (w <= 0 || h <= 0) return {};
  Data out;
  out.reserve(size_t(w) * size_t(h) + 1024);
  PNGWriteTarget target{&out};
  if (!encodeRows(source.pixels(), w, h, size_t(source.bytesPerRow()), source.hasAlpha(), &target, appendPNGBytes)) {
    return {};
  }
  return out;
}

bool writePNG(const uint32_t* pixels, int width, int height, size_t bytesPerRow, bool hasAlpha, std::FILE* file) {
  if (!file) return false;
  return encodeRows(pixels, width, height, bytesPerRow, hasAlpha, file, writeToFile);
}

}  // namespace ImageCodec
