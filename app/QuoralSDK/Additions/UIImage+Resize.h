#pragma once
// Resizing additions on UIImage. The archive import scales each page with
// resizeImageWithNewSize before storing it as JPEG.

#include "graphics/Geometry.h"
#include "graphics/UIImage.h"

namespace UIImageResize {

// The scale of the images resizeImageWithNewSize makes: pages are stored at
// one pixel per point, so a 640-point page is 640 pixels wide.
inline constexpr double kResizeScale = 1;

// The receiver itself when it is null, has no width or height, or already
// has `newSize`; otherwise the receiver stretched into a new image of exactly
// `newSize` points (rounded to whole pixels) at `scale`, with good filtering;
// nullptr when that image cannot be made (under one pixel, no memory).
UIImage::Ptr resizeImageWithNewSize(const UIImage::Ptr& image, CGSize newSize, double scale = kResizeScale);

}  // namespace UIImageResize
