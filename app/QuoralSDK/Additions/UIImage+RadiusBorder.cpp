/*
 * Frames an image by filling a rounded, clipped canvas with the border colour and drawing the
 * image, its own corners rounded, on top. Once the image context is begun, each return has to end
 * it first.
 */
#include "QuoralSDK/Additions/UIImage+RadiusBorder.h"

#include <algorithm>

#include "QuoralSDK/Additions/UIImage+RoundedCorner.h"
#include "graphics/CGContext.h"

namespace UIImageRadiusBorder {

UIImage::Ptr imageWithRadiusBorder(const UIImage::Ptr& image, double radius, int borderWidth,
                                   const UIColor::Ptr& borderColor) {
  if (!image) return nullptr;
  const CGSize size = image->size();
  const CGRect canvas = CGRectMake(0, 0, size.width + 2.0 * borderWidth, size.height + 2.0 * borderWidth);
  UIGraphicsBeginImageContextWithOptions(canvas.size, false, image->scale());
  auto context = UIGraphicsGetCurrentContext();
  if (!context) {
    UIGraphicsEndImageContext();
    return nullptr;
  }
  // Two corners must fit along the shorter side, so a 40 x 20 canvas allows a radius of at most
  // 10.
  const double r = std::clamp(radius, 0.0, std::min(canvas.size.width, canvas.size.height) / 2);
  CGContextAddPath(context, CGPathCreateWithRoundedRect(canvas, r, r));
  // The clip has to precede the fill, which would otherwise colour the corners too.
  CGContextClip(context);
  CGContextSetFillColorWithColor(context, borderColor);
  CGContextFillRect(context, canvas);
  if (auto inner = UIImageRoundedCorner::roundedCornerImage(image, int(radius - borderWidth), 0))
    inner->drawInRect(CGRectMake(borderWidth, borderWidth, size.width, size.height));
  auto result = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return result;
}

}  // namespace UIImageRadiusBorder
