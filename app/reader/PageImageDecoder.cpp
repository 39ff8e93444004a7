#include "reader/PageImageDecoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>

#include "foundation/Dispatch.h"
#include "graphics/ImageCodec.h"

double PageDecodeTarget::pixelWidthFor(CGSize imageSize) const {
  const double w = imageSize.width, h = imageSize.height;
  if (w <= 0 || h <= 0 || window.width <= 0 || window.height <= 0) return w;
  const double fit = std::min(window.width / w, window.height / h);
  double shown = fit * w;
  // A page is tall when the window is more than 1.5 times its fitted width.
  if (stepsAllowed && frameSizes.empty() && window.width / shown > 1.5) shown = std::max(shown, window.width);
  for (const CGSize& frame : frameSizes) {
    // A frame without a size is shown as the whole page.
    if (frame.width <= 0 || frame.height <= 0) continue;
    shown = std::max(shown, w * std::min(window.width / frame.width, window.height / frame.height));
  }
  return std::min(w, std::ceil(shown * screenScale));
}

namespace {

std::atomic<int> mainThreadDecodes{0};

// A PNG page reduced by the largest whole factor that still keeps its zoom
// range sharp, so a huge page never exists at full size in memory.
UIImage::Ptr decodeReducedPNGPage(const Data& bytes, const PageDecodeTarget& target) {
  const auto header = ImageCodec::readHeader(bytes);
  if (!header || header->width <= 0 || header->height <= 0) return nullptr;
  const double needed = target.pixelWidthFor({double(header->width), double(header->height)});
  const double kept = std::max(1.0, needed * PageDecodeTarget::kZoomKept);
  const int factor = std::max(1, static_cast<int>(std::floor(header->width / kept)));
  CGImageRef bitmap = ImageCodec::decodePNGReduced(bytes, factor);
  if (!bitmap) return nullptr;
  return UIImage::imageWithCGImage(bitmap, double(bitmap->width()) / header->width);
}

}  // namespace

int PageImageDecoder::mainThreadDecodeCount() { return mainThreadDecodes.load(); }

UIImage::Ptr PageImageDecoder::decode(const Data& bytes, const PageDecodeTarget& target) {
  if (Dispatch::isMainThread()) ++mainThreadDecodes;
  const auto format = ImageCodec::sniffFormat(bytes);
  if (format == ImageCodec::ImageFormat::PNG) return decodeReducedPNGPage(bytes, target);
  if (format != ImageCodec::ImageFormat::JPEG) return UIImage::imageWithData(bytes);
  const auto header = ImageCodec::readHeader(bytes);
  if (!header) return nullptr;
  const double needed = target.pixelWidthFor({double(header->width), double(header->height)});
  const auto factor = ImageCodec::jpegScalingFactorToFit(header->width, static_cast<int>(std::ceil(needed)));
  CGImageRef bitmap = (factor.num == factor.denom) ? ImageCodec::decodeJPEG(bytes)
                                                   : ImageCodec::decodeJPEGScaled(bytes, factor.num, factor.denom);
  if (!bitmap) return nullptr;
  // Points stay the file's pixels: a half-size decode has scale 0.5.
  return UIImage::imageWithCGImage(bitmap, double(bitmap->width()) / header->width);
}

UIImage::Ptr PageImageDecoder::decodeFile(const std::string& path, const PageDecodeTarget& target) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return nullptr;
  const std::streamoff size = file.tellg();
  if (size <= 0) return nullptr;
  Data bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
  return decode(bytes, target);
}
