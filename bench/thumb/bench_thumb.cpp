// Thumbnails straight from JPEG bytes: a 256-pixel thumbnail of a 4000 x 3000
// photo (noisy content, quality 85, made here with the encoder) with
// thumbnailImageFromData, against a full decode and a filtered resize of the
// same file to the same size. Both run in the same process, so their ratio
// holds on a noisy machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "QuoralSDK/Additions/UIImage+Resize.h"
#include "QuoralSDK/Additions/UIImage+Thumb.h"
#include "graphics/ImageCodec.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000, kThumb = 256;

const Data& photoJpeg() {
  static const Data jpeg = [] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-30, 30);
    std::vector<uint32_t> px(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
        const int base = ((x / 250 + y / 250) % 2) ? 180 : 70;
        px[size_t(y) * kWidth + x] = 0xFF000000u | (c(base + x * 60 / kWidth + noise(rng)) << 16) |
                                     (c(base + y * 60 / kHeight + noise(rng)) << 8) | c(base + noise(rng));
      }
    return ImageCodec::encodeJPEG(*CGImage::create(kWidth, kHeight, std::move(px), false), 85);
  }();
  return jpeg;
}

void BM_ThumbnailFromData(benchmark::State& state) {
  const Data& jpeg = photoJpeg();
  for (auto _ : state) benchmark::DoNotOptimize(UIImageThumb::thumbnailImageFromData(jpeg, kThumb));
}
BENCHMARK(BM_ThumbnailFromData)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullDecodeAndResizedImage(benchmark::State& state) {
  const Data& jpeg = photoJpeg();
  const CGSize size = CGSizeMake(kThumb, kThumb * kHeight / kWidth);
  for (auto _ : state) {
    auto image = UIImage::imageWithData(jpeg);
    benchmark::DoNotOptimize(UIImageResize::resizedImage(image, size, kCGInterpolationHigh));
  }
}
BENCHMARK(BM_FullDecodeAndResizedImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
