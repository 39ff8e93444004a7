/*
 * Scales, crops, turns and thumbnails images. Most sizes pass down a chain: thumbnailImage asks
 * for an aspect fill, resizedImageWithContentMode turns that into a target size, the shorter
 * resizedImage adds the transform for the image's orientation, and the longer one draws. rotate
 * enters at that last step with a transform for the orientation it is given.
 * resizeImageWithNewSize stays outside the chain and relies on the image's own resizedToPixelSize.
 */
#include "QuoralSDK/Additions/UIImage+Resize.h"

#include <algorithm>
#include <cmath>

#include "QuoralSDK/Additions/UIImage+Alpha.h"
#include "QuoralSDK/Additions/UIImage+RoundedCorner.h"
#include "foundation/Log.h"

namespace UIImageResize {

namespace {

// A quarter turn, mirrored or not, exchanges width and height, so the bitmap must be drawn into a
// rectangle with its sides swapped.
bool isTransposed(UIImageOrientation orientation) {
  switch (orientation) {
    case UIImageOrientationLeft:
    case UIImageOrientationLeftMirrored:
    case UIImageOrientationRight:
    case UIImageOrientationRightMirrored: return true;
    default: return false;
  }
}

// Each call puts its step in front of the earlier ones, so a point meets them in reverse order:
// first the mirroring, then the turn, then the shift. Swapping the calls would give another
// transform.
CGAffineTransform transformFor(UIImageOrientation orientation, CGSize newSize) {
  CGAffineTransform transform = CGAffineTransformIdentity;
  const double w = newSize.width, h = newSize.height;
  switch (orientation) {
    case UIImageOrientationDown:
    case UIImageOrientationDownMirrored:
      // A turn about the origin moves the picture to negative coordinates and the shift brings it
      // back. In a 100 x 50 bitmap the corner (0, 0) ends at (100, 50).
      transform = CGAffineTransformTranslate(transform, w, h);
      transform = CGAffineTransformRotate(transform, M_PI);
      break;
    case UIImageOrientationLeft:
    case UIImageOrientationLeftMirrored:
      transform = CGAffineTransformTranslate(transform, w, 0);
      transform = CGAffineTransformRotate(transform, M_PI_2);
      break;
    case UIImageOrientationRight:
    case UIImageOrientationRightMirrored:
      transform = CGAffineTransformTranslate(transform, 0, h);
      transform = CGAffineTransformRotate(transform, -M_PI_2);
      break;
    default: break;
  }
  switch (orientation) {
    case UIImageOrientationUpMirrored:
    case UIImageOrientationDownMirrored:
      transform = CGAffineTransformTranslate(transform, w, 0);
      transform = CGAffineTransformScale(transform, -1, 1);
      break;
    case UIImageOrientationLeftMirrored:
    case UIImageOrientationRightMirrored:
      // Shifts by h, not w, because the mirroring acts inside the swapped rectangle, which is h
      // wide.
      transform = CGAffineTransformTranslate(transform, h, 0);
      transform = CGAffineTransformScale(transform, -1, 1);
      break;
    default: break;
  }
  return transform;
}

}  // namespace

UIImage::Ptr resizeImageWithNewSize(const UIImage::Ptr& image, CGSize newSize, double scale) {
  if (!image) return image;
  const CGSize size = image->size();
  if (size.width <= 0 || size.height <= 0 || size == newSize) return image;
  // Written as a negated test so that NaN falls back to the default along with zero and negative
  // scales.
  if (!(scale > 0)) scale = kResizeScale;
  // For example, 300.4 points at scale 2 are 600.8 and become 601 pixels.
  const long width = std::lround(newSize.width * scale);
  const long height = std::lround(newSize.height * scale);
  if (width < 1 || height < 1) return nullptr;
  auto resized = image->resizedToPixelSize(static_cast<int>(width), static_cast<int>(height));
  if (!resized) return nullptr;
  // The pixels are right by now; a differing scale needs just a new wrapper round the same bitmap.
  if (resized->scale() == scale) return resized;
  return UIImage::imageWithCGImage(resized->CGImage(), scale, resized->imageOrientation());
}

UIImage::Ptr croppedImage(const UIImage::Ptr& image, CGRect bounds) {
  if (!image) return nullptr;
  return UIImage::imageWithCGImage(CGImageCreateWithImageInRect(image->CGImage(), bounds));
}

UIImage::Ptr resizedImage(const UIImage::Ptr& image, CGSize newSize, CGInterpolationQuality quality) {
  if (!image) return nullptr;
  return resizedImage(image, newSize, transformForOrientation(image, newSize),
                      isTransposed(image->imageOrientation()), quality);
}

UIImage::Ptr resizedImageWithContentMode(const UIImage::Ptr& image, UIViewContentMode contentMode, CGSize bounds,
                                         CGInterpolationQuality quality) {
  if (!image) return nullptr;
  const CGSize size = image->size();
  // Keeps zero out of the divisions below, and NaN as well, which a plain <= 0 test would let
  // through.
  if (!(size.width > 0) || !(size.height > 0)) return nullptr;
  const double horizontal = bounds.width / size.width, vertical = bounds.height / size.height;
  double ratio = 0;
  // For a 200 x 100 image in 50 x 50 bounds the ratios are 0.25 and 0.5: fit takes 0.25 and gives
  // 50 x 25, fill takes 0.5 and gives 100 x 50, covering the bounds.
  switch (contentMode) {
    case UIViewContentModeScaleAspectFit: ratio = std::min(horizontal, vertical); break;
    case UIViewContentModeScaleAspectFill: ratio = std::max(horizontal, vertical); break;
    default:
      // A caller's mistake, answered with no image rather than a crash.
      Log::error() << "Unsupported content mode: " << int(contentMode);
      return nullptr;
  }
  return resizedImage(image, CGSizeMake(size.width * ratio, size.height * ratio), quality);
}

UIImage::Ptr thumbnailImage(const UIImage::Ptr& image, int thumbnailSize, unsigned borderSize, unsigned cornerRadius,
                            CGInterpolationQuality quality) {
  auto resized = resizedImageWithContentMode(image, UIViewContentModeScaleAspectFill,
                                             CGSizeMake(thumbnailSize, thumbnailSize), quality);
  if (!resized) return nullptr;
  // Centres the square on whole pixels: a 100 x 50 fill for size 50 is cut from x = 25, y = 0.
  const CGRect square = CGRectMake(std::round((resized->pixelWidth() - thumbnailSize) / 2.0),
                                   std::round((resized->pixelHeight() - thumbnailSize) / 2.0), thumbnailSize,
                                   thumbnailSize);
  auto thumbnail = croppedImage(resized, square);
  // The border must come before the corners, since roundedCornerImage insets its clip by that same
  // border.
  if (thumbnail && borderSize) thumbnail = UIImageAlpha::transparentBorderImage(thumbnail, borderSize);
  return UIImageRoundedCorner::roundedCornerImage(thumbnail, int(cornerRadius), int(borderSize));
}

CGAffineTransform transformForOrientation(const UIImage::Ptr& image, CGSize newSize) {
  return image ? transformFor(image->imageOrientation(), newSize) : CGAffineTransformIdentity;
}

UIImage::Ptr resizedImage(const UIImage::Ptr& image, CGSize newSize, CGAffineTransform transform,
                          bool drawTransposed, CGInterpolationQuality quality) {
  if (!image || !image->CGImage()) return nullptr;
  // The rectangle made integral: whole pixels that cover the new size.
  auto whole = [](double v) { return std::isfinite(v) ? std::ceil(v - 1e-9) : 0.0; };
  // Ratios leave rounding crumbs: 100 x 0.07 comes to 7.000000000000001 and must stay 7 pixels,
  // while 33.3 becomes 34.
  const CGRect newRect = CGRectMake(0, 0, whole(newSize.width), whole(newSize.height));
  const CGRect transposedRect = CGRectMake(0, 0, newRect.size.height, newRect.size.width);
  auto context = CGBitmapContextCreate(int(newRect.size.width), int(newRect.size.height),
                                       !image->CGImage()->hasAlpha());
  if (!context) return nullptr;
  // Has to be in place before the draw. For a quarter turn into 40 x 30 the bitmap is drawn into a
  // 30 x 40 rectangle, which the transform lays over the full 40 x 30.
  CGContextConcatCTM(context, transform);
  CGContextSetInterpolationQuality(context, quality);
  CGContextDrawImage(context, drawTransposed ? transposedRect : newRect, image->CGImage());
  return UIImage::imageWithCGImage(CGBitmapContextCreateImage(context));
}

UIImage::Ptr rotate(const UIImage::Ptr& image, UIImageOrientation orientation) {
  if (!image || !image->CGImage()) return image;
  if (orientation <= UIImageOrientationUp || orientation > UIImageOrientationRightMirrored) return image;
  const CGImage& bitmap = *image->CGImage();
  const bool transposed = isTransposed(orientation);
  // The size after turning: a 300 x 200 bitmap needs 200 x 300 for a quarter turn.
  const CGSize turned = transposed ? CGSizeMake(bitmap.height(), bitmap.width())
                                   : CGSizeMake(bitmap.width(), bitmap.height());
  // Turning at the same size maps pixels onto whole pixels, so there is nothing to interpolate.
  return resizedImage(image, turned, transformFor(orientation, turned), transposed, kCGInterpolationNone);
}

}  // namespace UIImageResize
