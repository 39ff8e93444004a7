#pragma once
// Alpha-channel additions on UIImage: asking for and adding an alpha
// channel, transparent borders, drop shadows and colour masks.
//
// Every bitmap is premultiplied ARGB32 with an alpha flag, so the flag is
// the whole "alpha information". Methods that redraw the bitmap work in its
// pixels and answer images at scale 1; nullptr when the bitmap cannot be
// made. The receiver is never changed.

#include <memory>

#include "graphics/CGImage.h"
#include "graphics/Geometry.h"
#include "graphics/UIColor.h"
#include "graphics/UIImage.h"

namespace UIImageAlpha {

// Whether the bitmap carries alpha (false for a null image).
bool hasAlpha(const UIImage::Ptr& image);
// The receiver when it has alpha; else its pixels in a bitmap with alpha.
UIImage::Ptr imageWithAlpha(const UIImage::Ptr& image);
// The image drawn at (border, border) in a bitmap 2 x border larger each
// way, whose border ring is transparent.
UIImage::Ptr transparentBorderImage(const UIImage::Ptr& image, unsigned borderSize);
// A grey bitmap of `size` pixels: black, white inside the rectangle inset by
// `borderSize` on every side.
CGImageRef newBorderMask(unsigned borderSize, CGSize size);
// The receiver itself when offset and blur are zero; else the image with a
// shadow of that offset (pixels, y up as in bitmap contexts), blur and colour
// (black when null) in a bitmap grown to hold it.
UIImage::Ptr imageWithShadow(const UIImage::Ptr& image, const UIColor::Ptr& color, CGSize offset, double blur);
// The receiver's shape filled with `color`, centred in a canvas 10 points
// larger each way, with a shadow (offset in points, y down as in image
// contexts). The result keeps the receiver's scale.
UIImage::Ptr maskWithColor(const UIImage::Ptr& image, const UIColor::Ptr& color);
UIImage::Ptr maskWithColor(const UIImage::Ptr& image, const UIColor::Ptr& color, const UIColor::Ptr& shadowColor,
                           CGSize shadowOffset, double shadowBlur);

}  // namespace UIImageAlpha
