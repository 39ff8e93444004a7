#pragma once
// A rounded coloured frame around an image.

#include "graphics/UIColor.h"
#include "graphics/UIImage.h"

namespace UIImageRadiusBorder {

// A canvas of the image's size plus borderWidth on every side, clipped to a
// rounded rectangle of corner radius `radius` and filled with `borderColor`;
// on it the image with corners of radius - borderWidth, at (borderWidth,
// borderWidth). The result keeps the receiver's scale; nullptr when the
// canvas cannot be made.
UIImage::Ptr imageWithRadiusBorder(const UIImage::Ptr& image, double radius, int borderWidth,
                                   const UIColor::Ptr& borderColor);

}  // namespace UIImageRadiusBorder
