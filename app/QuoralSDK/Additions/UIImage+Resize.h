#pragma once
// Resizing additions on UIImage: the scaling the archive import uses
// (resizeImageWithNewSize), cropping, resizing with the orientation applied,
// aspect fit and fill, square thumbnails and turning.
//
// Apart from resizeImageWithNewSize, the methods redraw the bitmap in a
// bitmap context of the new size in pixels and answer an upright image at
// scale 1; nullptr when that bitmap cannot be made. The receiver is never
// changed.

#include "graphics/CGContext.h"
#include "graphics/Geometry.h"
#include "graphics/UIImage.h"
#include "ui/UIView.h"

namespace UIImageResize {

// The scale of the images resizeImageWithNewSize makes: pages are stored at
// one pixel per point, so a 640-point page is 640 pixels wide.
inline constexpr double kResizeScale = 1;

// The receiver itself when it is null, has no width or height, or already
// has `newSize`; otherwise the receiver stretched into a new image of exactly
// `newSize` points (rounded to whole pixels) at `scale`, with good filtering;
// nullptr when that image cannot be made (under one pixel, no memory).
UIImage::Ptr resizeImageWithNewSize(const UIImage::Ptr& image, CGSize newSize, double scale = kResizeScale);

// The part of the bitmap inside `bounds` (pixels), clipped to the bitmap.
UIImage::Ptr croppedImage(const UIImage::Ptr& image, CGRect bounds);
// The receiver redrawn upright at `newSize` (its orientation applied).
UIImage::Ptr resizedImage(const UIImage::Ptr& image, CGSize newSize, CGInterpolationQuality quality);
// Aspect fit (UIViewContentModeScaleAspectFit) or aspect fill
// (UIViewContentModeScaleAspectFill) of the receiver's size into `bounds`.
// Any other mode is logged and answers nullptr.
UIImage::Ptr resizedImageWithContentMode(const UIImage::Ptr& image, UIViewContentMode contentMode, CGSize bounds,
                                         CGInterpolationQuality quality);
// Aspect fill to size x size, the centred square, then a transparent border
// (when borderSize is not 0) and rounded corners of cornerRadius.
UIImage::Ptr thumbnailImage(const UIImage::Ptr& image, int thumbnailSize, unsigned borderSize,
                            unsigned cornerRadius, CGInterpolationQuality quality);
// The transform that rights the receiver's orientation in a bitmap of newSize.
CGAffineTransform transformForOrientation(const UIImage::Ptr& image, CGSize newSize);
// The drawing step of resizedImage: the bitmap drawn through `transform`
// into newSize (made integral), into the swapped rectangle when transposed.
UIImage::Ptr resizedImage(const UIImage::Ptr& image, CGSize newSize, CGAffineTransform transform,
                          bool drawTransposed, CGInterpolationQuality quality);
// The bitmap turned or mirrored as `orientation` (1 to 7) describes, in a
// bitmap of the turned size. Up (0) and values above 7 answer the receiver.
UIImage::Ptr rotate(const UIImage::Ptr& image, UIImageOrientation orientation);

}  // namespace UIImageResize
