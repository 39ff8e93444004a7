// PNG decoded at a whole-number fraction of its size while its rows are read,
// so a picture far larger than its display never exists at full size in
// memory: each output pixel is the average of the block of source pixels it
// covers, summed one source row at a time.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "graphics/ImageCodec.h"

namespace ImageCodec {

namespace {

struct PNGReducedSource {
  const Data* data;
  size_t offset = 0;
};

void readReducedPNGBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PNGReducedSource*>(png_get_io_ptr(png));
  if (source->data->size() - source->offset < length) png_error(png, "truncated");
  std::memcpy(out, source->data->data() + source->offset, length);
  source->offset += length;
}

// Everything that must outlive a long jump from libpng lives here, made
// before the jump point.
struct PNGReducedState {
  std::vector<uint8_t> row;      // one source row, straight-alpha BGRA bytes
  std::vector<uint64_t> sums;    // per output pixel of the current band: B, G, R, A sums
  std::vector<uint32_t> pixels;  // the reduced, premultiplied ARGB32 bitmap
  bool hasAlpha = false;
};

// Turns one finished band of sums into an output row of premultiplied pixels.
void emitReducedRow(PNGReducedState& state, int outWidth, int outY, int srcWidth, int factor, int bandRows) {
  uint32_t* out = state.pixels.data() + size_t(outY) * size_t(outWidth);
  for (int x = 0; x < outWidth; ++x) {
    const int columns = std::min(factor, srcWidth - x * factor);
    const uint64_t count = uint64_t(columns) * uint64_t(bandRows);
    const uint64_t* s = &state.sums[size_t(x) * 4];
    const uint32_t a = uint32_t((s[3] + count / 2) / count);
    // The colour sums are premultiplied by alpha already (see the summing loop).
    auto channel = [&](uint64_t sum) { return std::min<uint32_t>(a, uint32_t((sum + count / 2) / count)); };
    out[x] = (a << 24) | (channel(s[2]) << 16) | (channel(s[1]) << 8) | channel(s[0]);
    if (a != 255) state.hasAlpha = true;
  }
  std::fill(state.sums.begin(), state.sums.end(), 0);
}

// A decoded bitmap averaged over factor x factor blocks (premultiplied pixels
// average directly).
CGImageRef reduceWholeBitmap(const CGImage& whole, int factor) {
  const int w = whole.width(), h = whole.height();
  const int outWidth = (w + factor - 1) / factor, outHeight = (h + factor - 1) / factor;
  std::vector<uint32_t> out(size_t(outWidth) * size_t(outHeight));
  for (int oy = 0; oy < outHeight; ++oy) {
    for (int ox = 0; ox < outWidth; ++ox) {
      uint64_t sum[4] = {0, 0, 0, 0}, count = 0;
      for (int y = oy * factor; y < std::min(h, (oy + 1) * factor); ++y) {
        for (int x = ox * factor; x < std::min(w, (ox + 1) * factor); ++x, ++count) {
          const uint32_t p = whole.pixels()[size_t(y) * size_t(w) + size_t(x)];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= uint32_t((sum[c] + count / 2) / count) << (8 * c);
      out[size_t(oy) * size_t(outWidth) + size_t(ox)] = p;
    }
  }
  return CGImage::create(outWidth, outHeight, std::move(out), whole.hasAlpha());
}

}  // namespace

CGImageRef decodePNGReduced(const Data& data, int factor) {
  if (factor <= 1) return decodePNG(data);
  if (sniffFormat(data) != ImageFormat::PNG) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  PNGReducedSource source{&data};
  PNGReducedState state;
  // libpng reports errors by long jump: the objects above are made before it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
  }
  png_set_read_fn(png, &source, readReducedPNGBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  // The same limits as the whole decode, checked before any row is read.
  if (width == 0 || height == 0 || double(width) * double(height) > double(maxPixelCount()) || width > 32767 ||
      height > 32767) {
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
  }
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || png_get_bit_depth(png, info) == 16) {
    // Interlaced rows arrive in passes over the whole picture: no row is
    // final until the last pass. 16-bit samples are linear light to the
    // whole decode, which converts them. Both decode whole and are reduced
    // after, so they look the same either way.
    png_destroy_read_struct(&png, &info, nullptr);
    CGImageRef whole = decodePNG(data);
    if (!whole) return nullptr;
    return reduceWholeBitmap(*whole, factor);
  }
  // Every colour type to 8-bit BGRA with straight alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");

  const int srcWidth = int(width), srcHeight = int(height);
  const int outWidth = (srcWidth + factor - 1) / factor, outHeight = (srcHeight + factor - 1) / factor;
  state.row.resize(size_t(srcWidth) * 4);
  state.sums.assign(size_t(outWidth) * 4, 0);
  state.pixels.resize(size_t(outWidth) * size_t(outHeight));
  for (int y = 0; y < srcHeight; ++y) {
    png_read_row(png, state.row.data(), nullptr);
    const uint8_t* p = state.row.data();
    for (int x = 0; x < srcWidth; ++x, p += 4) {
      uint64_t* s = &state.sums[size_t(x / factor) * 4];
      const uint32_t a = p[3];
      // Summed premultiplied, so a transparent pixel adds no colour.
      s[0] += (p[0] * a + 127) / 255;
      s[1] += (p[1] * a + 127) / 255;
      s[2] += (p[2] * a + 127) / 255;
      s[3] += a;
    }
    const bool bandEnds = (y + 1) % factor == 0 || y + 1 == srcHeight;
    if (bandEnds) emitReducedRow(state, outWidth, y / factor, srcWidth, factor, y % factor + 1);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return CGImage::create(outWidth, outHeight, std::move(state.pixels), state.hasAlpha);
}

}  // namespace ImageCodec
