#pragma once
// Rounded-corner additions on UIImage.
//
// roundedCornerImage works in the bitmap's pixels and answers an image at
// scale 1; imageWithRadius draws in an image context at the receiver's scale.
// nullptr when the bitmap cannot be made.

#include "graphics/CGContext.h"
#include "graphics/Geometry.h"
#include "graphics/UIImage.h"

namespace UIImageRoundedCorner {

// The image (with alpha) clipped to a rounded rectangle inset by borderSize,
// whose corners are cornerSize wide and high.
UIImage::Ptr roundedCornerImage(const UIImage::Ptr& image, int cornerSize, int borderSize);
// Adds a rounded rectangle to the context's path: a plain rectangle when an
// oval value is 0 (or below), else four corner arcs ovalWidth wide and ovalHeight high.
void addRoundedRectToPath(CGRect rect, const CGContextRef& context, double ovalWidth, double ovalHeight);
// A width x height image clipped to a rounded rectangle of corner radius
// `radius`, with the receiver drawn at the origin at its own size.
UIImage::Ptr imageWithRadius(const UIImage::Ptr& image, double radius, double width, double height);

}  // namespace UIImageRoundedCorner
