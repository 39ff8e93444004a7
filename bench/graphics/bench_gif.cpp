// GIF decoding of small hostile files: many frames far larger than a 100 x
// 100 canvas, each an all-zero picture that LZW packs into a few kilobytes
// (60 frames of 3000 x 3000 make about 420 KB, 10 of 8000 x 8000 about
// 440 KB). The decoder clips each frame to the canvas and bounds the pixels
// it decodes, so these cost milliseconds rather than seconds.
//
//   bench_gif [--write-probes=DIR] [benchmark flags]
// --write-probes writes both files to DIR (frames-60x3000.gif,
// frames-10x8000.gif) and exits, for timing other decoders on them.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/ImageCodec.h"

namespace {

constexpr int kCanvas = 100;

int writeToMemory(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<Data*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

// `frames` all-zero frames of side x side pixels at the canvas's origin,
// compressed by giflib's own encoder.
Data hostileGif(int frames, int side) {
  Data out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeToMemory, &error);
  if (!gif) return out;
  GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifPutScreenDesc(gif, kCanvas, kCanvas, 1, 0, map);
  std::vector<GifPixelType> line(size_t(side), 0);
  for (int f = 0; f < frames; ++f) {
    EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr);
    for (int y = 0; y < side; ++y) EGifPutLine(gif, line.data(), side);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

const Data& probe(int frames, int side) {
  static const Data sixty = hostileGif(60, 3000);
  static const Data ten = hostileGif(10, 8000);
  return frames == 60 && side == 3000 ? sixty : ten;
}

void BM_DecodeHostileGif(benchmark::State& state) {
  const Data& gif = probe(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(ImageCodec::decodeGIF(gif));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gif.size()));
}
BENCHMARK(BM_DecodeHostileGif)->Args({60, 3000})->Args({10, 8000})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-probes=", 15) == 0) {
      const std::string dir = argv[i] + 15;
      for (auto [frames, side] : {std::pair{60, 3000}, std::pair{10, 8000}}) {
        const Data& gif = probe(frames, side);
        std::ofstream out(dir + "/frames-" + std::to_string(frames) + "x" + std::to_string(side) + ".gif",
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
        if (!out) return 1;
      }
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
