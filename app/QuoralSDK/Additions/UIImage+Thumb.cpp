/*
 * Turns image bytes into a thumbnail, with the cheap checks of size, format, header and pixel
 * limit ahead of any decoding. A JPEG is decoded already reduced, other formats whole, and a final
 * resize brings the longer side down to the asked size. The path form reads the whole file into
 * memory and passes it on.
 */
#include "QuoralSDK/Additions/UIImage+Thumb.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "foundation/Log.h"
#include "graphics/ImageCodec.h"

namespace UIImageThumb {

UIImage::Ptr thumbnailImageFromData(const Data& data, int imageSize) {
  using ImageCodec::ImageFormat;
  if (imageSize < 1) return nullptr;
  const ImageFormat format = ImageCodec::sniffFormat(data);
  if (format == ImageFormat::Unknown) return nullptr;
  const auto header = ImageCodec::readHeader(data);
  if (!header || header->width <= 0 || header->height <= 0) return nullptr;
  // A scaled decode would pass the decoders' own check, which sees only the
  // scaled size: the whole picture is held to the limit here.
  if (double(header->width) * double(header->height) > double(ImageCodec::maxPixelCount())) {
    Log::warn() << "thumbnail refused: " << header->width << " x " << header->height << " pixels is over the limit";
    return nullptr;
  }
  CGImageRef bitmap;
  if (format == ImageFormat::JPEG) {
    const auto factor = ImageCodec::jpegScalingFactorToFit(std::max(header->width, header->height), imageSize);
    bitmap = ImageCodec::decodeJPEGScaled(data, factor.num, factor.denom);
  } else {
    bitmap = ImageCodec::decode(data);
  }
  if (!bitmap) return nullptr;
  auto image = UIImage::imageWithCGImage(bitmap);
  // Measured on the decoded bitmap, because a scaled decode may be smaller than the header says.
  const int longer = std::max(bitmap->width(), bitmap->height());
  if (longer <= imageSize) return image;
  const double ratio = double(imageSize) / longer;
  // Keeps thin pictures from vanishing: 4000 x 3 at size 100 has ratio 0.025, so the height rounds
  // to 0 and is raised to 1.
  const int w = std::clamp(int(std::lround(bitmap->width() * ratio)), 1, imageSize);
  const int h = std::clamp(int(std::lround(bitmap->height() * ratio)), 1, imageSize);
  return image->resizedToPixelSize(w, h);
}

UIImage::Ptr thumbnailImageFromPath(const std::string& path, int imageSize) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return thumbnailImageFromData(data, imageSize);
}

}  // namespace UIImageThumb
