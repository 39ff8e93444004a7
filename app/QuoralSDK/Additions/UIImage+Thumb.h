#pragma once
// Thumbnails decoded straight from image bytes or a file: a JPEG is decoded
// with DCT scaling to the cheapest size that still covers the asked size,
// other formats in full; the picture is then scaled down so that its longer
// side is at most the asked size (never up). The decoders' pixel limit
// applies to the whole picture as its header gives it, before any decoding.

#include <string>

#include "foundation/Types.h"
#include "graphics/UIImage.h"

namespace UIImageThumb {

// nullptr for bytes of no known image format, an undecodable or oversized
// picture, or a size below 1 pixel. The thumbnail is upright at scale 1.
UIImage::Ptr thumbnailImageFromData(const Data& data, int imageSize);
UIImage::Ptr thumbnailImageFromPath(const std::string& path, int imageSize);

}  // namespace UIImageThumb
