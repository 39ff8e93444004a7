#pragma once
// Decodes a page image no larger than its display needs. A JPEG is decoded
// with DCT scaling at the smallest factor whose width still covers the
// widest way the page is shown without zoom, at the screen's scale. A PNG
// is reduced by whole factors while its rows are read, keeping enough
// pixels for that width zoomed as far as the page view zooms (kZoomKept):
// a huge PNG page never exists at full size. Other formats decode whole. The image's size in points is always the
// file's pixel size (a reduced decode gets a scale below 1), so the display
// geometry does not depend on how the file was decoded.
//
// Safe on any thread: the page view decodes on the global queue. A decode
// on the main thread is counted, so tests and benchmarks can show there is
// none.

#include <string>
#include <vector>

#include "foundation/Types.h"
#include "graphics/Geometry.h"
#include "graphics/UIImage.h"

// How a page will be shown: the window in points, the screen's scale, and
// the ways besides the whole fitted page that its read mode uses.
struct PageDecodeTarget {
  CGSize window = {320, 460};
  double screenScale = 2;
  // Tall pages without frames are shown at the window's width.
  bool stepsAllowed = false;
  // Each frame is shown scaled to fit the window (sizes in image points).
  std::vector<CGSize> frameSizes;

  // A pinch settles at no more than twice the fitted size.
  static constexpr double kZoomKept = 2;

  // The pixel width the page image must have to cover every one of those
  // ways; never more than the image's own width.
  double pixelWidthFor(CGSize imageSize) const;
};

class PageImageDecoder {
 public:
  // nullptr for bytes that are no image (or exceed the pixel limit).
  static UIImage::Ptr decode(const Data& bytes, const PageDecodeTarget& target);
  // The file's bytes decoded; nullptr for a missing or unreadable file.
  static UIImage::Ptr decodeFile(const std::string& path, const PageDecodeTarget& target);
  // Decodes run on the main thread since the start of the process.
  static int mainThreadDecodeCount();
};
