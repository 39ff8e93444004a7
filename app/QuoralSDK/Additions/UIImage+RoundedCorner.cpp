/*
 * Cuts rounded corners by making a path the clip before drawing, because a clip affects just what
 * is drawn after it. roundedCornerImage builds its path with addRoundedRectToPath and first makes
 * sure of an alpha channel, so that the cut corners can be transparent. imageWithRadius takes a
 * ready-made path in an image context, which it has to end before returning.
 */
#include "QuoralSDK/Additions/UIImage+RoundedCorner.h"

#include <algorithm>

#include "QuoralSDK/Additions/UIImage+Alpha.h"

namespace UIImageRoundedCorner {

UIImage::Ptr roundedCornerImage(const UIImage::Ptr& image, int cornerSize, int borderSize) {
  auto source = UIImageAlpha::imageWithAlpha(image);
  if (!source) return nullptr;
  const int w = source->pixelWidth(), h = source->pixelHeight();
  auto context = CGBitmapContextCreate(w, h);
  if (!context) return nullptr;
  CGContextBeginPath(context);
  addRoundedRectToPath(CGRectMake(borderSize, borderSize, w - 2.0 * borderSize, h - 2.0 * borderSize), context,
                       cornerSize, cornerSize);
  CGContextClosePath(context);
  CGContextClip(context);
  CGContextDrawImage(context, CGRectMake(0, 0, w, h), source->CGImage());
  return UIImage::imageWithCGImage(CGBitmapContextCreateImage(context));
}

void addRoundedRectToPath(CGRect rect, const CGContextRef& context, double ovalWidth, double ovalHeight) {
  if (!context) return;
  // Also keeps zero out of the divisions by the oval sizes below.
  if (!(ovalWidth > 0) || !(ovalHeight > 0)) {
    CGContextAddRect(context, rect);
    return;
  }
  // In a space scaled by the oval sizes every corner is an arc of radius 1.
  CGContextSaveGState(context);
  CGContextTranslateCTM(context, CGRectGetMinX(rect), CGRectGetMinY(rect));
  CGContextScaleCTM(context, ovalWidth, ovalHeight);
  // The rectangle measured in ovals: 100 x 50 with ovals of 10 gives 10 x 5.
  const double fw = CGRectGetWidth(rect) / ovalWidth, fh = CGRectGetHeight(rect) / ovalHeight;
  // Starts halfway up the right edge, leaving a straight run into the first corner arc.
  CGContextMoveToPoint(context, fw, fh / 2);
  CGContextAddArcToPoint(context, fw, fh, fw / 2, fh, 1);
  CGContextAddArcToPoint(context, 0, fh, 0, fh / 2, 1);
  CGContextAddArcToPoint(context, 0, 0, fw / 2, 0, 1);
  CGContextAddArcToPoint(context, fw, 0, fw, fh / 2, 1);
  CGContextClosePath(context);
  // Undoes the shift and scale; the path stays, as it is not part of the saved state.
  CGContextRestoreGState(context);
}

UIImage::Ptr imageWithRadius(const UIImage::Ptr& image, double radius, double width, double height) {
  if (!image) return nullptr;
  const CGRect rect = CGRectMake(0, 0, width, height);
  UIGraphicsBeginImageContextWithOptions(rect.size, false, image->scale());
  auto context = UIGraphicsGetCurrentContext();
  if (!context) {
    UIGraphicsEndImageContext();
    return nullptr;
  }
  const double r = std::clamp(radius, 0.0, std::min(width, height) / 2);
  CGContextAddPath(context, CGPathCreateWithRoundedRect(rect, r, r));
  CGContextClip(context);
  // Nothing is scaled: a larger image is cut off, a smaller one leaves the rest transparent.
  image->drawAtPoint(CGPointZero);
  auto result = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return result;
}

}  // namespace UIImageRoundedCorner
