#pragma once
// The page step of an archive import: every page image of the extraction
// folder is decoded (at a reduced size where the page allows: JPEG DCT
// scaling), scaled to at most 640 pixels wide, encoded as JPEG and written
// into the comic's unpack folder as "<index>.<extension of the page>", with
// the cover thumbnail "cover.jpeg" made from the first page. A page file
// that is empty or does not decode is no page: it is skipped, and the pages
// after it are numbered on without a gap.
//
// Pages are processed on several threads of a small pool owned by the call,
// each page by one thread, so at most one page per thread is in memory, and
// the page files read and the decoded pixels of all threads together stay
// within two allowances;
// names and the order of the answer follow the page list.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Types.h"
#include "graphics/Geometry.h"
#include "graphics/UIImage.h"
#include "library/import/PixelBudget.h"
#include "library/shelf/LocalBookManager.h"

inline constexpr char LocalComicCoverFileName[] = "cover.jpeg";

struct PageTranscodeOptions {
  // Pages with more pixels are treated as undecodable.
  std::size_t maxPagePixels = 64u * 1000 * 1000;
  // Threads used; 0 means one per core.
  unsigned workers = 0;
  // Decoded pixels all workers together may hold at once; a worker waits
  // before decoding a page that would go above it.
  std::size_t maxPixelsInFlight = 128u * 1000 * 1000;
  // The allowance shared by the workers; null: a new one of maxPixelsInFlight.
  std::shared_ptr<PixelBudget> pixelBudget{};
  // Bytes of page files all workers together may hold at once (the same
  // kind of allowance, counting bytes); null: a new one of maxBytesInFlight.
  std::size_t maxBytesInFlight = 128u << 20;
  std::shared_ptr<PixelBudget> byteBudget{};
  // Called on the worker after each page file is written (index from 0 in
  // the page list given): progress for whoever watches the import.
  std::function<void(std::size_t index)> pageWritten{};
};

struct DecodedPage {
  UIImage::Ptr image;    // null when the bytes are no image (or too large)
  CGSize originalSize;   // the page's own size in pixels; zero when undecodable
};

struct TranscodedPages {
  // The pages stored, numbered from 0 in reading order; when not complete,
  // those before the first page whose file could not be written.
  std::vector<LocalBookPageEntry> entries;
  // The pages of the list that were empty or did not decode, in list order.
  std::vector<std::string> skipped;
  // False when a file could not be written: the import failed.
  bool complete = true;
};

class PageTranscoder {
 public:
  // Transcodes `pages` (paths relative to `sourceFolder`, in reading order)
  // into `destinationFolder`, which must exist. The cover is made from the
  // first page stored; with no page stored there is no cover.
  static TranscodedPages transcodePages(const std::string& sourceFolder, const std::vector<std::string>& pages,
                                        const std::string& destinationFolder, const PageTranscodeOptions& options = {});

  // The file name of the page at `index`: the index, and the extension the
  // page had ("sub/scan.PNG" at 3 gives "3.PNG").
  static std::string pageFileName(std::size_t index, const std::string& pagePath);

  // Decodes a page no larger than its stored page (and, `withCover`, its
  // cover) needs: JPEG pages with DCT scaling at the cheapest factor that
  // keeps them at least that wide; other formats at full size.
  static DecodedPage decodePage(const Data& data, bool withCover, std::size_t maxPagePixels);
  // The pixels decodePage holds for that page (0 for a page it refuses).
  static std::size_t decodedPixels(const Data& data, bool withCover, std::size_t maxPagePixels);

  // The JPEG bytes of the page (at most 640 pixels wide) and of its cover.
  // Empty for an undecodable page.
  static Data encodePage(const DecodedPage& page);
  static Data encodeCover(const DecodedPage& page);
};
