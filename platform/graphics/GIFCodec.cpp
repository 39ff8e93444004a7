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

// Draws one frame's indexed pixels onto the canvas (premultiplied ARGB32).
void drawFrame(const GifFileType* gif, const SavedImage& frame, int transparentIndex, std::vector<uint32_t>& canvas,
               int cw, int ch) {
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  if (!map || !frame.RasterBits) return;
  const GifImageDesc& d = frame.ImageDesc;
  for (int y = 0; y < d.Height; ++y) {
    const int cy = d.Top + y;
    if (cy < 0 || cy >= ch) continue;
    for (int x = 0; x < d.Width; ++x) {
      const int cx = d.Left + x;
      if (cx < 0 || cx >= cw) continue;
      const int index = frame.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
      if (index == transparentIndex || index >= map->ColorCount) continue;
      const GifColorType& c = map->Colors[index];
      canvas[size_t(cy) * size_t(cw) + size_t(cx)] =
          0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | uint32_t(c.Blue);
    }
  }
}

void clearRect(const GifImageDesc& d, std::vector<uint32_t>& canvas, int cw, int ch) {
  for (int y = std::max(0, d.Top); y < std::min(ch, d.Top + d.Height); ++y)
    for (int x = std::max(0, d.Left); x < std::min(cw, d.Left + d.Width); ++x) canvas[size_t(y) * size_t(cw) + size_t(x)] = 0;
}

}  // namespace

std::optional<AnimatedFrames> decodeGIF(const Data& data) {
  if (sniffFormat(data) != ImageFormat::GIF) return std::nullopt;
  MemoryReader reader{&data};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readFromMemory, &error));
  if (!gif) return std::nullopt;
  const bool complete = DGifSlurp(gif.get()) == GIF_OK;
  // After a failure the last frame may be only partly read: keep the ones before it.
  const int frameCount = complete ? gif->ImageCount : std::max(0, gif->ImageCount - 1);
  if (frameCount <= 0 || !gif->SavedImages) return std::nullopt;

  int cw = gif->SWidth, ch = gif->SHeight;
  if (cw <= 0 || ch <= 0) {
    cw = gif->SavedImages[0].ImageDesc.Left + gif->SavedImages[0].ImageDesc.Width;
    ch = gif->SavedImages[0].ImageDesc.Top + gif->SavedImages[0].ImageDesc.Height;
  }
  if (cw <= 0 || ch <= 0) return std::nullopt;
  const double framePixels = double(cw) * double(ch);
  if (framePixels > double(maxPixelCount())) return std::nullopt;
  // All composed frames together stay under the limit too; later frames are dropped.
  const int keptFrames = std::max(1, std::min(frameCount, int(double(maxPixelCount()) / framePixels)));

  AnimatedFrames result;
  std::vector<uint32_t> canvas(size_t(cw) * size_t(ch), 0);
  std::vector<uint32_t> beforePrevious;
  int previousDisposal = DISPOSAL_UNSPECIFIED;
  const GifImageDesc* previousDesc = nullptr;
  for (int i = 0; i < keptFrames; ++i) {
    const SavedImage& frame = gif->SavedImages[i];
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif.get(), i, &gcb);
    if (previousDesc) {
      if (previousDisposal == DISPOSE_BACKGROUND) clearRect(*previousDesc, canvas, cw, ch);
      else if (previousDisposal == DISPOSE_PREVIOUS && !beforePrevious.empty()) canvas = beforePrevious;
    }
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) beforePrevious = canvas;
    drawFrame(gif.get(), frame, gcb.TransparentColor, canvas, cw, ch);
    bool anyTransparent = false;
    for (uint32_t p : canvas)
      if ((p >> 24) != 0xFF) { anyTransparent = true; break; }
    result.frames.push_back(CGImage::create(cw, ch, canvas, anyTransparent));
    const double delay = gcb.DelayTime / 100.0;
    result.delays.push_back(delay < 0.02 ? 0.1 : delay);
    previousDisposal = gcb.DisposalMode;
    previousDesc = &frame.ImageDesc;
  }
  return result;
}

}  // namespace ImageCodec
