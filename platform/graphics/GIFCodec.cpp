// GIF through giflib: every frame composed on the logical screen.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "graphics/ImageCodec.h"

namespace ImageCodec {

namespace {

struct MemoryReader {
  const Data* data;
  size_t offset = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  if (length <= 0) return 0;
  const size_t n = std::min(size_t(length), reader->data->size() - reader->offset);
  std::memcpy(buffer, reader->data->data() + reader->offset, n);
  reader->offset += n;
  return int(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

void clearRect(const GifImageDesc& d, std::vector<uint32_t>& canvas, int cw, int ch) {
  for (int y = std::max(0, d.Top); y < std::min(ch, d.Top + d.Height); ++y)
    for (int x = std::max(0, d.Left); x < std::min(cw, d.Left + d.Width); ++x) canvas[size_t(y) * size_t(cw) + size_t(x)] = 0;
}

// One frame as read from the file: its descriptor, palette and the indexed
// pixels of the part of it that lies on the canvas, and its graphics control.
struct FrameRecord {
  GifImageDesc desc{};
  ColorMapObject* map = nullptr;  // the frame's own palette or the global one
  int visibleWidth = 0, visibleHeight = 0;  // the frame clipped to the canvas
  std::vector<GifPixelType> pixels;         // visibleWidth x visibleHeight
  GraphicsControlBlock control{};
};

// The frame's rows in the order the file stores them, undoing interlacing.
std::vector<int> rowOrder(const GifImageDesc& desc) {
  std::vector<int> rows;
  rows.reserve(size_t(desc.Height));
  if (!desc.Interlace) {
    for (int y = 0; y < desc.Height; ++y) rows.push_back(y);
    return rows;
  }
  static const int offsets[] = {0, 4, 2, 1};
  static const int steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = offsets[pass]; y < desc.Height; y += steps[pass]) rows.push_back(y);
  return rows;
}

// How many of the stored rows must be decoded to reach every row on the
// canvas: LZW data can only be decoded in order, but everything after the
// last visible row can be skipped undecoded.
size_t rowsToDecode(const std::vector<int>& order, int visibleWidth, int visibleHeight) {
  if (visibleWidth <= 0 || visibleHeight <= 0) return 0;
  size_t count = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] < visibleHeight) count = i + 1;
  return count;
}

// Passes over the rest of the current frame's compressed data without
// decoding it. False when the data ends.
bool skipRestOfFrame(GifFileType* gif) {
  GifByteType* block = nullptr;
  do {
    if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  } while (block);
  return true;
}

// Decodes the first `rows` stored rows of the frame whose descriptor was just
// read, keeping only the pixels on the canvas, and skips the rest of its
// data. False when the data ends or is corrupt.
bool readPixels(GifFileType* gif, FrameRecord& frame, const std::vector<int>& order, size_t rows) {
  const int w = frame.desc.Width;
  const int vw = frame.visibleWidth;
  frame.pixels.assign(size_t(std::max(vw, 0)) * size_t(std::max(frame.visibleHeight, 0)), 0);
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (size_t i = 0; i < rows; ++i) {
    if (DGifGetLine(gif, line.data(), w) != GIF_OK) return false;
    const int y = order[i];
    if (y < frame.visibleHeight) std::copy_n(line.begin(), vw, frame.pixels.begin() + std::ptrdiff_t(y) * vw);
  }
  // giflib reads past the frame's end itself once its last row is decoded.
  return rows == order.size() || skipRestOfFrame(gif);
}

void drawRecord(const FrameRecord& frame, std::vector<uint32_t>& canvas, int cw) {
  const ColorMapObject* map = frame.map;
  if (!map) return;
  const GifImageDesc& d = frame.desc;
  const int transparentIndex = frame.control.TransparentColor;
  for (int y = 0; y < frame.visibleHeight; ++y) {
    const size_t canvasRow = size_t(d.Top + y) * size_t(cw) + size_t(d.Left);
    for (int x = 0; x < frame.visibleWidth; ++x) {
      const int index = frame.pixels[size_t(y) * size_t(frame.visibleWidth) + size_t(x)];
      if (index == transparentIndex || index >= map->ColorCount) continue;
      const GifColorType& c = map->Colors[index];
      canvas[canvasRow + size_t(x)] =
          0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | uint32_t(c.Blue);
    }
  }
}

}  // namespace

// Reads the file record by record, so that each frame's size is checked
// against the pixel limit from its descriptor before any of its pixels are
// decoded; a frame over the limit refuses the whole image. Each frame is
// clipped to the canvas before decoding, and the pixels decoded over all
// frames stay within their own limit, so a small file cannot cost unbounded
// time; over it the image is refused too.
std::optional<AnimatedFrames> decodeGIF(const Data& data) {
  if (sniffFormat(data) != ImageFormat::GIF) return std::nullopt;
  MemoryReader reader{&data};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readFromMemory, &error));
  if (!gif) return std::nullopt;
  const double limit = double(maxPixelCount());
  const double decodeLimit = double(maxDecodedGIFPixelCount());
  int cw = gif->SWidth, ch = gif->SHeight;
  if (double(std::max(cw, 0)) * double(std::max(ch, 0)) > limit) return std::nullopt;

  AnimatedFrames result;
  std::vector<uint32_t> canvas;
  std::vector<uint32_t> beforePrevious;
  int previousDisposal = DISPOSAL_UNSPECIFIED;
  GifImageDesc previousDesc{};
  bool hasPrevious = false;
  GraphicsControlBlock pendingControl{};
  pendingControl.TransparentColor = NO_TRANSPARENT_COLOR;
  double composedPixels = 0;

  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) break;  // keep the frames read so far
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) break;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        DGifExtensionToGCB(block[0], block + 1, &pendingControl);
      }
      bool readable = true;
      while (block && readable) readable = DGifGetExtensionNext(gif.get(), &block) == GIF_OK;
      if (!readable) break;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) != GIF_OK) break;
    FrameRecord frame;
    frame.desc = gif->Image;
    frame.desc.ColorMap = nullptr;  // owned by giflib; read through frame.map
    if (frame.desc.Width <= 0 || frame.desc.Height <= 0) break;
    if (double(frame.desc.Width) * double(frame.desc.Height) > limit) return std::nullopt;
    if (canvas.empty()) {
      if (cw <= 0 || ch <= 0) {
        cw = frame.desc.Left + frame.desc.Width;
        ch = frame.desc.Top + frame.desc.Height;
      }
      if (cw <= 0 || ch <= 0 || double(cw) * double(ch) > limit) return std::nullopt;
      canvas.assign(size_t(cw) * size_t(ch), 0);
    }
    // All composed frames together stay under the limit too; later frames are dropped.
    if (!result.frames.empty() && composedPixels + double(cw) * double(ch) > limit) break;
    frame.visibleWidth = std::clamp(cw - frame.desc.Left, 0, frame.desc.Width);
    frame.visibleHeight = std::clamp(ch - frame.desc.Top, 0, frame.desc.Height);
    const std::vector<int> order = rowOrder(frame.desc);
    const size_t rows = rowsToDecode(order, frame.visibleWidth, frame.visibleHeight);
    const double framePixels = double(rows) * double(frame.desc.Width);
    if (double(result.decodedPixels) + framePixels > decodeLimit) return std::nullopt;
    frame.map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    frame.control = pendingControl;
    pendingControl = GraphicsControlBlock{};
    pendingControl.TransparentColor = NO_TRANSPARENT_COLOR;
    if (!readPixels(gif.get(), frame, order, rows)) break;  // a partly read frame is dropped
    result.decodedPixels += size_t(framePixels);

    if (hasPrevious) {
      if (previousDisposal == DISPOSE_BACKGROUND) clearRect(previousDesc, canvas, cw, ch);
      else if (previousDisposal == DISPOSE_PREVIOUS && !beforePrevious.empty()) canvas = beforePrevious;
    }
    if (frame.control.DisposalMode == DISPOSE_PREVIOUS) beforePrevious = canvas;
    drawRecord(frame, canvas, cw);
    bool anyTransparent = false;
    for (uint32_t p : canvas)
      if ((p >> 24) != 0xFF) { anyTransparent = true; break; }
    result.frames.push_back(CGImage::create(cw, ch, canvas, anyTransparent));
    composedPixels += double(cw) * double(ch);
    const double delay = frame.control.DelayTime / 100.0;
    result.delays.push_back(delay < 0.02 ? 0.1 : delay);
    previousDisposal = frame.control.DisposalMode;
    previousDesc = frame.desc;
    hasPrevious = true;
  }
  if (result.frames.empty()) return std::nullopt;
  return result;
}

}  // namespace ImageCodec
