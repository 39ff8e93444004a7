// JPEG through libjpeg-turbo's TurboJPEG API.
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "foundation/Log.h"
#include "graphics/ImageCodec.h"

namespace ImageCodec {

namespace {

// Lets a unique_ptr own the TurboJPEG handle, so that each early return below releases it.
struct TjDeleter {
  void operator()(void* h) const {
    if (h) tjDestroy(h);
  }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

struct JpegInfo {
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
};

// Any non-zero result from the header call counts as unreadable, warnings included. A returned
// JpegInfo has positive sides, which the scaling below relies on.
std::optional<JpegInfo> readInfo(tjhandle h, const Data& data) {
  JpegInfo info;
  if (data.empty() ||
      tjDecompressHeader3(h, data.data(), static_cast<unsigned long>(data.size()), &info.width, &info.height,
                          &info.subsampling, &info.colorspace) != 0)
    return std::nullopt;
  if (info.width <= 0 || info.height <= 0) return std::nullopt;
  return info;
}

// Multiplies as doubles because the product of two int sides can pass the int range: 65000 x 65000
// is over 4.2 billion.
bool withinLimit(int w, int h) { return double(w) * double(h) <= double(maxPixelCount()); }

// Adobe CMYK JPEGs store inverted values, which is what photo software writes
// and what TurboJPEG hands back; convert to RGB as K-scaled inverses.
void cmykToArgb(const std::vector<uint8_t>& cmyk, std::vector<uint32_t>& out) {
  // The size of out sets how many pixels are read, so cmyk must hold four bytes for each of them.
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t c = cmyk[i * 4], m = cmyk[i * 4 + 1], y = cmyk[i * 4 + 2], k = cmyk[i * 4 + 3];
    // Adding 127 rounds to the nearest value: 150 * 200 / 255 is 117.6 and gives 118. A k of 255
    // leaves the colour as it is, and a k of 0 gives black.
    const uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
    out[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

// The pixel limit is checked against the scaled size, so a JPEG refused at full size can still
// decode at a smaller factor.
CGImageRef decodeAt(const Data& data, int num, int denom) {
  TjHandle h(tjInitDecompress());
  if (!h) return nullptr;
  const auto info = readInfo(h.get(), data);
  if (!info) return nullptr;
  const tjscalingfactor factor{num, denom};
  // TJSCALED rounds up, as the decoder does: a width of 1001 at 1/8 becomes 126. The buffer and
  // the row stride are both built from these sizes.
  const int w = TJSCALED(info->width, factor), hgt = TJSCALED(info->height, factor);
  if (w <= 0 || hgt <= 0 || !withinLimit(w, hgt)) return nullptr;
  // Bounded scans keep a hostile progressive file from taking forever.
  const int flags = TJFLAG_LIMITSCANS;
  std::vector<uint32_t> pixels(size_t(w) * size_t(hgt));
  int rc;
  if (info->colorspace == TJCS_CMYK || info->colorspace == TJCS_YCCK) {
    // TurboJPEG does not convert CMYK or YCCK to RGB, so these go through a buffer of their own
    // with four bytes a pixel.
    std::vector<uint8_t> cmyk(pixels.size() * 4);
    rc = tjDecompress2(h.get(), data.data(), static_cast<unsigned long>(data.size()), cmyk.data(), w, w * 4, hgt,
                       TJPF_CMYK, flags);
    // Converts after a warning too, since the check below accepts that picture; without this a
    // truncated CMYK file would come out as all zero pixels.
    if (rc == 0 || tjGetErrorCode(h.get()) == TJERR_WARNING) cmykToArgb(cmyk, pixels);
  } else {
    // BGRA bytes are 0xAARRGGBB as little-endian words: Cairo's ARGB32.
    static_assert(std::endian::native == std::endian::little, "ARGB32 as BGRA bytes assumes little-endian");
    rc = tjDecompress2(h.get(), data.data(), static_cast<unsigned long>(data.size()),
                       reinterpret_cast<unsigned char*>(pixels.data()), w, w * 4, hgt, TJPF_BGRA, flags);
  }
  if (rc != 0) {
    // A warning (such as a truncated file) still leaves a usable picture.
    if (tjGetErrorCode(h.get()) != TJERR_WARNING) {
      Log::debug() << "JPEG decode failed: " << tjGetErrorStr2(h.get());
      return nullptr;
    }
  }
  return CGImage::create(w, hgt, std::move(pixels), false);
}

}  // namespace

std::optional<ImageHeader> readJPEGHeader(const Data& data) {
  TjHandle h(tjInitDecompress());
  if (!h) return std::nullopt;
  const auto info = readInfo(h.get(), data);
  if (!info) return std::nullopt;
  return ImageHeader{info->width, info->height};
}

CGImageRef decodeJPEG(const Data& data) { return decodeAt(data, 1, 1); }

// Only factors that TurboJPEG lists are decoded, and its own form of the fraction is passed on.
// The 64-bit products keep the comparison from overflowing.
CGImageRef decodeJPEGScaled(const Data& data, int num, int denom) {
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; i < count; ++i) {
    // Compare as fractions: 4/8 and 1/2 are the same factor.
    if (factors && int64_t(factors[i].num) * denom == int64_t(num) * factors[i].denom)
      return decodeAt(data, factors[i].num, factors[i].denom);
  }
  return nullptr;
}

// Looks for the narrowest scaled width that still reaches the target. For an image 4000 wide and a
// target of 900, 1/8 gives 500, too narrow, and 1/4 gives 1000, which wins over 3/8 with 1500.
// Sizes of zero or less give 1/1.
ScalingFactor jpegScalingFactorToFit(int imageWidth, int targetWidth) {
  ScalingFactor best{1, 1};
  if (imageWidth <= 0 || targetWidth <= 0 || imageWidth <= targetWidth) return best;
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  int bestWidth = imageWidth;
  for (int i = 0; factors && i < count; ++i) {
    if (factors[i].num > factors[i].denom) continue;  // no upscaling
    const int w = TJSCALED(imageWidth, factors[i]);
    if (w >= targetWidth && w < bestWidth) {
      bestWidth = w;
      best = {factors[i].num, factors[i].denom};
    }
  }
  return best;
}

// The factor comes from TurboJPEG's list or is 1/1, so it goes straight to decodeAt without
// another lookup.
CGImageRef decodeJPEGScaledToFit(const Data& data, int targetWidth) {
  const auto header = readJPEGHeader(data);
  if (!header) return nullptr;
  const auto f = jpegScalingFactorToFit(header->width, targetWidth);
  return decodeAt(data, f.num, f.denom);
}

Data encodeJPEG(const CGImage& image, int quality) {
  TjHandle h(tjInitCompress());
  if (!h) return {};
  quality = std::clamp(quality, 1, 100);
  // Starting from null makes TurboJPEG allocate the output. That buffer must go back through
  // tjFree, so the bytes are copied out first, and it is released after a failure as well.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Premultiplied pixels: dropping alpha leaves each colour as it would show over black.
  const int rc = tjCompress2(h.get(), reinterpret_cast<const unsigned char*>(image.pixels()), image.width(),
                             image.bytesPerRow(), image.height(), TJPF_BGRX, &out, &size, TJSAMP_420, quality,
                             TJFLAG_ACCURATEDCT);
  Data result;
  if (rc == 0 && out) result.assign(out, out + size);
  if (out) tjFree(out);
  return result;
}

}  // namespace ImageCodec
