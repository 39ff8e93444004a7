#include "QuoralSDK/Additions/UIImage+Resize.h"

#include <cmath>

namespace UIImageResize {

UIImage::Ptr resizeImageWithNewSize(const UIImage::Ptr& image, CGSize newSize, double scale) {
  if (!image) return image;
  const CGSize size = image->size();
  if (size.width <= 0 || size.height <= 0 || size == newSize) return image;
  if (!(scale > 0)) scale = kResizeScale;
  const long width = std::lround(newSize.width * scale);
  const long height = std::lround(newSize.height * scale);
  if (width < 1 || height < 1) return nullptr;
  auto resized = image->resizedToPixelSize(static_cast<int>(width), static_cast<int>(height));
  if (!resized) return nullptr;
  if (resized->scale() == scale) return resized;
  return UIImage::imageWithCGImage(resized->CGImage(), scale, resized->imageOrientation());
}

}  // namespace UIImageResize
