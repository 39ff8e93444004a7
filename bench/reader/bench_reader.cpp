// A page shown by the reader: the page view reads a 1600 x 2400 JPEG page
// file of a downloaded chapter, decodes it (DCT-scaled to what the 320 x 460
// window needs at scale 2), rebuilds its image view, fits the page and
// draws it whole with its fill layers.
//
//   bench_reader [--write-jpeg=PATH] [benchmark flags]
// --write-jpeg writes the same JPEG to PATH and exits (compare-djpeg.sh uses it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/Sandbox.h"
#include "graphics/ImageCodec.h"
#include "reader/CartoonPlayView.h"
#include "reader/PageImageDecoder.h"
#include "ui/CAAnimation.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace {

constexpr int kWidth = 1600, kHeight = 2400;

// Gradients with strong noise, like a scanned page; a fixed seed, so every
// run and the file handed to djpeg hold the same picture.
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

void writeFile(const std::string& path, const Data& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

struct Reader {
  UIWindow::Ptr window;
  CartoonPlayView::Ptr view;
  std::string folder;
};

// A page view on a key window showing a one-page downloaded chapter.
Reader& reader() {
  static Reader r = [] {
    std::string home = (std::filesystem::temp_directory_path() / "kl-bench-reader-XXXXXX").string();
    if (!mkdtemp(home.data())) std::abort();
    (void)Sandbox::setHome(home);
    NSBundle::setMainBundlePath(KL_SOURCE_DIR "/resources");
    NSRunLoop::main().bindToCurrentThread();
    Reader made;
    made.folder = home + "/chapter";
    std::filesystem::create_directories(made.folder);
    const std::string info =
        R"({"header":{"pageNum":1},"page":[{"frameNum":0,"mobileImgWidth":1600,"mobileImgHeight":2400}]})";
    writeFile(made.folder + "/info.bin", Data(info.begin(), info.end()));
    writeFile(made.folder + "/p00000.bin", pageJpeg());
    made.window = UIWindow::create(UIScreen::mainScreen().bounds());
    made.window->makeKeyAndVisible();
    made.view = CartoonPlayView::create();
    made.window->addSubview(made.view);
    made.view->showLocalComicContent(made.folder);
    if (!made.view->currtImage()) std::abort();
    return made;
  }();
  return r;
}

// The whole road of a page on display: file, decode, image view, fit, draw.
void BM_PageShown(benchmark::State& state) {
  Reader& r = reader();
  for (auto _ : state) {
    r.view->addDownloadImage(std::nullopt);
    benchmark::DoNotOptimize(r.view->currtImage());
    state.PauseTiming();
    CAAnimation::finishAllAnimations();
    NSRunLoop::main().drain();
    state.ResumeTiming();
  }
  state.counters["pixelWidth"] = r.view->currtImage()->pixelWidth();
}
BENCHMARK(BM_PageShown)->Unit(benchmark::kMillisecond);

// The file read and decode alone.
void BM_PageFileDecoded(benchmark::State& state) {
  Reader& r = reader();
  PageDecodeTarget target;
  target.window = {320, 460};
  target.screenScale = 2;
  for (auto _ : state) benchmark::DoNotOptimize(PageImageDecoder::decodeFile(r.folder + "/p00000.bin", target));
}
BENCHMARK(BM_PageFileDecoded)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-jpeg=", 13) == 0) {
      writeFile(argv[i] + 13, pageJpeg());
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
