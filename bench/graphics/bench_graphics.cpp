// Page decode for display: a 1600 x 2400 JPEG (noisy content, quality 85,
// made here with the encoder) decoded and scaled to 640 pixels wide.
//
//   bench_graphics [--write-jpeg=PATH] [benchmark flags]
// --write-jpeg writes the same JPEG to PATH and exits (compare-djpeg.sh uses it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include "graphics/ImageCodec.h"
#include "graphics/UIImage.h"

namespace {

constexpr int kWidth = 1600, kHeight = 2400, kTargetWidth = 640;

// Gradients with strong noise: a scanned page is far from flat, and noise
// keeps the entropy decoder honest. The seed is fixed, so every run (and the
// file written for djpeg) is the same picture.
const Data& pageJpeg() {
  static const Data jpeg = [] {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> noise(-40, 40);
    std::vector<uint32_t> px(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
        const int base = ((x / 80 + y / 120) % 2) ? 200 : 60;
        px[size_t(y) * kWidth + x] = 0xFF000000u | (c(base + x * 40 / kWidth + noise(rng)) << 16) |
                                     (c(base + y * 40 / kHeight + noise(rng)) << 8) | c(base + noise(rng));
      }
    return ImageCodec::encodeJPEG(*CGImage::create(kWidth, kHeight, std::move(px), false), 85);
  }();
  return jpeg;
}

void BM_DecodeFullSize(benchmark::State& state) {
  const Data& jpeg = pageJpeg();
  for (auto _ : state) benchmark::DoNotOptimize(ImageCodec::decodeJPEG(jpeg));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(jpeg.size()));
}
BENCHMARK(BM_DecodeFullSize)->Unit(benchmark::kMillisecond);

// The DCT-scaled decode alone (1/2 here): the same work as `djpeg -scale 1/2`.
void BM_DecodeScaledToFit(benchmark::State& state) {
  const Data& jpeg = pageJpeg();
  for (auto _ : state) benchmark::DoNotOptimize(ImageCodec::decodeJPEGScaledToFit(jpeg, kTargetWidth));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(jpeg.size()));
}
BENCHMARK(BM_DecodeScaledToFit)->Unit(benchmark::kMillisecond);

// What the reader does for a page: DCT-scaled decode, then a filtered resize to exactly 640 wide.
void BM_DecodeScaledAndResizeTo640(benchmark::State& state) {
  const Data& jpeg = pageJpeg();
  for (auto _ : state) {
    auto image = UIImage::imageWithCGImage(ImageCodec::decodeJPEGScaledToFit(jpeg, kTargetWidth));
    const int h = int(std::lround(double(image->pixelHeight()) * kTargetWidth / image->pixelWidth()));
    benchmark::DoNotOptimize(image->resizedToPixelSize(kTargetWidth, h));
  }
}
BENCHMARK(BM_DecodeScaledAndResizeTo640)->Unit(benchmark::kMillisecond);

// The naive way, for comparison: full decode, then resize.
void BM_DecodeFullAndResizeTo640(benchmark::State& state) {
  const Data& jpeg = pageJpeg();
  for (auto _ : state) {
    auto image = UIImage::imageWithCGImage(ImageCodec::decodeJPEG(jpeg));
    benchmark::DoNotOptimize(image->resizedToPixelSize(kTargetWidth, kHeight * kTargetWidth / kWidth));
  }
}
BENCHMARK(BM_DecodeFullAndResizeTo640)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-jpeg=", 13) == 0) {
      const Data& jpeg = pageJpeg();
      std::ofstream out(argv[i] + 13, std::ios::binary);
      out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
      return out ? 0 : 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
