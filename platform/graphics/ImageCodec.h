#pragma once
// Decoders and encoders for the image formats the application reads and
// writes: JPEG (libjpeg-turbo's TurboJPEG API, with DCT-domain scaling),
// PNG (libpng) and GIF (giflib, every frame with its delay).
//
// Every decoder answers nullptr / an empty result for bytes it cannot decode,
// never crashing, and refuses images above the pixel-count limit.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "foundation/Types.h"
#include "graphics/CGImage.h"

namespace ImageCodec {

enum class ImageFormat { Unknown, JPEG, PNG, GIF };

// The format told by the leading bytes.
ImageFormat sniffFormat(const Data& data);

// Largest width * height any decoder accepts (default 64 M pixels).
void setMaxPixelCount(size_t pixels);
size_t maxPixelCount();
// Most pixels one GIF may decode over all its frames (default 128 M pixels),
// so that many frames, or frames reaching far past the canvas, cannot make a
// small file cost unbounded time. A GIF that needs more is refused.
void setMaxDecodedGIFPixelCount(size_t pixels);
size_t maxDecodedGIFPixelCount();

struct ImageHeader {
  int width = 0, height = 0;
};
// The pixel size from the header alone (JPEG, PNG, GIF); nullopt when unreadable.
std::optional<ImageHeader> readHeader(const Data& data);

// Any supported format; GIF gives its first frame.
CGImageRef decode(const Data& data);

// Full-size JPEG. Progressive, grayscale and CMYK/YCCK JPEGs decode; a
// truncated file decodes as far as its data goes (the rest grey) unless the
// data is unusable.
CGImageRef decodeJPEG(const Data& data);
// JPEG decoded at num/denom of its size with DCT scaling (the factors
// TurboJPEG offers: n/8 for n in 1..16); nullptr for an unsupported factor.
CGImageRef decodeJPEGScaled(const Data& data, int num, int denom);
// The cheapest DCT-scaled decode that is still at least targetWidth pixels
// wide (full size when the image is narrower than that). Callers then resample
// to the exact width.
CGImageRef decodeJPEGScaledToFit(const Data& data, int targetWidth);
// The scaling factor decodeJPEGScaledToFit would use for an image this wide.
struct ScalingFactor {
  int num = 1, denom = 1;
};
ScalingFactor jpegScalingFactorToFit(int imageWidth, int targetWidth);

CGImageRef decodePNG(const Data& data);
// PNG decoded at 1/factor of its size each way (rounded up), each pixel the
// average of the block it covers. Rows are reduced as they are read, so the
// full-size bitmap is never held (interlaced files excepted: they decode
// whole first). factor 1 is decodePNG. Same limits as decodePNG.
CGImageRef decodePNGReduced(const Data& data, int factor);

// Any supported format decoded to at most maxPixels pixels where the format
// allows a cheaper reduced decode: a JPEG at the largest DCT scale within the
// budget (1/8 at least), a PNG at the smallest whole-number reduction within
// it; a GIF gives its first frame whole. Images within the budget decode
// whole; the kept fraction is the bitmap's width over the header's.
CGImageRef decodeWithinPixels(const Data& data, size_t maxPixels);

struct AnimatedFrames {
  std::vector<CGImageRef> frames;  // each the whole canvas, composed
  std::vector<double> delays;      // seconds; a delay under 0.02 s counts as 0.1 s
  size_t decodedPixels = 0;        // pixels read from the file's frames
};
// Every frame of a GIF composed on its logical screen, with disposal methods
// (keep, restore to background = clear, restore to previous) honoured.
// Only the part of a frame that lies on the canvas is decoded. nullopt when
// no frame decodes or the frames need more than maxDecodedGIFPixelCount().
std::optional<AnimatedFrames> decodeGIF(const Data& data);

// quality 1..100. Empty on failure.
Data encodeJPEG(const CGImage& image, int quality);
Data encodePNG(const CGImage& image);
// Writes premultiplied ARGB32 rows that lie `bytesPerRow` apart straight to
// an open file, encoded as encodePNG encodes the same pixels, so a bitmap
// can be saved without a copy of its pixels or of the encoded bytes. False
// when encoding or writing fails.
bool writePNG(const uint32_t* pixels, int width, int height, size_t bytesPerRow, bool hasAlpha, std::FILE* file);

}  // namespace ImageCodec
