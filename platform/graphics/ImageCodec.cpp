/*
 * Picks a decoder from the data's leading bytes and passes the data on. When a pixel budget
 * applies, the header is read first, so that the reduction is settled before any pixel is decoded.
 * Data of an unknown format gives an empty result. Both limits are process-wide atomics, so one
 * thread can set them while others decode.
 */
#include "graphics/ImageCodec.h"

#include <atomic>
#include <cmath>

namespace ImageCodec {

namespace {
std::atomic<size_t> pixelLimit{64u * 1024u * 1024u};
std::atomic<size_t> decodedGIFPixelLimit{128u * 1024u * 1024u};

// Reads most significant byte first and does no bounds check: the caller must know that at + 3
// lies inside d.
uint32_t be32(const Data& d, size_t at) {
  return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | uint32_t(d[at + 3]);
}
}  // namespace

void setMaxPixelCount(size_t pixels) { pixelLimit = pixels; }
size_t maxPixelCount() { return pixelLimit; }
void setMaxDecodedGIFPixelCount(size_t pixels) { decodedGIFPixelLimit = pixels; }
size_t maxDecodedGIFPixelCount() { return decodedGIFPixelLimit; }

ImageFormat sniffFormat(const Data& d) {
  if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFormat::JPEG;
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (d.size() >= 8 && std::equal(png, png + 8, d.begin())) return ImageFormat::PNG;
  if (d.size() >= 6 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F' && d[3] == '8' && (d[4] == '7' || d[4] == '9') &&
      d[5] == 'a')
    return ImageFormat::GIF;
  return ImageFormat::Unknown;
}

std::optional<ImageHeader> readJPEGHeader(const Data& data);  // JPEGCodec.cpp

std::optional<ImageHeader> readHeader(const Data& d) {
  switch (sniffFormat(d)) {
    case ImageFormat::JPEG: return readJPEGHeader(d);
    case ImageFormat::PNG:
      // The signature and the first chunk's length and type fill 16 bytes; width and height take
      // the next eight.
      if (d.size() < 24) return std::nullopt;
      return ImageHeader{int(be32(d, 16)), int(be32(d, 20))};
    case ImageFormat::GIF:
      if (d.size() < 10) return std::nullopt;
      return ImageHeader{d[6] | (d[7] << 8), d[8] | (d[9] << 8)};
    case ImageFormat::Unknown: break;
  }
  return std::nullopt;
}

CGImageRef decode(const Data& d) {
  switch (sniffFormat(d)) {
    case ImageFormat::JPEG: return decodeJPEG(d);
    case ImageFormat::PNG: return decodePNG(d);
    case ImageFormat::GIF: {
      auto frames = decodeGIF(d);
      return frames && !frames->frames.empty() ? frames->frames.front() : nullptr;
    }
    case ImageFormat::Unknown: break;
  }
  return nullptr;
}

CGImageRef decodeWithinPixels(const Data& d, size_t maxPixels) {
  const auto header = readHeader(d);
  const ImageFormat format = sniffFormat(d);
  // A budget of 0 means no reduction, and an unreadable header is left for decode to deal with.
  if (!header || header->width <= 0 || header->height <= 0 || maxPixels == 0 ||
      size_t(header->width) * size_t(header->height) <= maxPixels || format == ImageFormat::GIF) {
    return decode(d);
  }
  const double w = header->width, h = header->height;
  if (format == ImageFormat::JPEG) {
    // The largest n/8 whose scaled size fits the budget; 1/8 at the least.
    int eighths = 1;
    // 8/8 is not tried because the whole image is already known to be too big. For 4000 x 3000 and
    // a budget of 3,000,000, 7/8 down to 5/8 are too large and 4/8 gives exactly 2000 x 1500.
    for (int n = 7; n >= 2; --n) {
      const double sw = std::ceil(w * n / 8), sh = std::ceil(h * n / 8);
      if (sw * sh <= double(maxPixels)) {
        eighths = n;
        break;
      }
    }
    return decodeJPEGScaled(d, eighths, 8);
  }
  // Ends because both sides shrink towards 1 and the budget is at least 1. For 4000 x 3000 and
  // 1,000,000, factor 3 gives 1334 x 1000, too many, so 4 is used.
  int factor = 2;
  while (std::ceil(w / factor) * std::ceil(h / factor) > double(maxPixels)) ++factor;
  return decodePNGReduced(d, factor);
}

}  // namespace ImageCodec
