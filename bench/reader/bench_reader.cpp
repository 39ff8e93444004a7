// A page shown by the reader: the page view reads a 1600 x 2400 JPEG page
// file of a downloaded chapter and decodes it on a worker (DCT-scaled to
// what the 320 x 460 window needs at scale 2), then on the main thread
// rebuilds its image view, fits the page and draws it whole with its fill
// layers.
//
//   bench_reader [--write-jpeg=PATH] [benchmark flags]
// --write-jpeg writes the same JPEG to PATH and exits (compare-djpeg.sh uses it).
//
// BM_PageTurn turns pages forward in page mode through an online chapter of
// 101 such pages, all in the page cache: the time of one turn on the main
// thread (the next page having been decoded ahead on the global queue while
// the reader looked at the page) and the decodes the turns did on the main
// thread (counter "mainDecodes", none expected). BM_PageTurnBack and
// BM_SliderJump move to pages not decoded ahead: their decode runs on a
// worker too (again "mainDecodes", none expected). turns-vs-shown.sh
// compares them with BM_PageShown in one run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "foundation/Dispatch.h"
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

// The sandbox home the benchmarks made, removed when they end.
std::string& benchHome() {
  static std::string home;
  return home;
}

// A page view on a key window showing a one-page downloaded chapter.
Reader& reader() {
  static Reader r = [] {
    std::string home = (std::filesystem::temp_directory_path() / "kl-bench-reader-XXXXXX").string();
    if (!mkdtemp(home.data())) std::abort();
    benchHome() = home;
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
    if (!NSRunLoop::main().runUntil([&] { return made.view->currtImage() != nullptr; }, 60)) std::abort();
    return made;
  }();
  return r;
}

// Pumps the main run loop until the page view shows another image than
// `before` (the page arrives from the worker that reads and decodes it).
void waitForNewPage(CartoonPlayView& view, const UIImage::Ptr& before) {
  if (!NSRunLoop::main().runUntil([&] { return view.currtImage() && view.currtImage() != before; }, 60)) std::abort();
}

// The whole road of a page on display: file, decode (on a worker), image
// view, fit, draw. Wall time is the road; CPU time is the main thread's part.
void BM_PageShown(benchmark::State& state) {
  Reader& r = reader();
  const int decodesBefore = CartoonPlayView::mainThreadDecodeCount();
  for (auto _ : state) {
    const UIImage::Ptr before = r.view->currtImage();
    r.view->addDownloadImage(std::nullopt);
    waitForNewPage(*r.view, before);
    benchmark::DoNotOptimize(r.view->currtImage());
    state.PauseTiming();
    CAAnimation::finishAllAnimations();
    NSRunLoop::main().drain();
    state.ResumeTiming();
  }
  state.counters["pixelWidth"] = r.view->currtImage()->pixelWidth();
  // Per shown page (one decode each), beside the turns' total.
  state.counters["mainDecodes"] = benchmark::Counter(CartoonPlayView::mainThreadDecodeCount() - decodesBefore,
                                                     benchmark::Counter::kAvgIterations);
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

// Pumps until the page after the one on display has been decoded ahead.
void waitForDecodeAhead(CartoonPlayView& view) {
  if (view.displayPageIndex() + 1 >= view.maxPage()) return;
  for (int i = 0; i < 100000 && view.decodedAheadIndex() != view.displayPageIndex() + 1; ++i) {
    Dispatch::waitGlobalIdle();
    NSRunLoop::main().drain();
  }
  if (view.decodedAheadIndex() != view.displayPageIndex() + 1) std::abort();
}

constexpr int kTurnPages = 101;

// A page view in page mode on an online chapter of 101 pages whose files
// are all in the page cache (hard links to the one JPEG page).
CartoonPlayView& turner() {
  static CartoonPlayView::Ptr view = [] {
    Reader& r = reader();
    NSUserDefaults::standardUserDefaults().setInteger(0, "comicReadMode");
    auto made = CartoonPlayView::create();
    r.window->addSubview(made);
    made->setBookId("bench");
    made->setChapterId("turns");
    std::string pages;
    for (int i = 0; i < kTurnPages; ++i) {
      pages += std::string(i ? "," : "") + R"({"frameNum":0,"mobileImgWidth":1600,"mobileImgHeight":2400,)" +
               R"("mobileImgUrl":"http://127.0.0.1:9/page/)" + std::to_string(i) + R"(.jpg"})";
    }
    const std::string description =
        R"({"header":{"pageNum":)" + std::to_string(kTurnPages) + R"(},"page":[)" + pages + "]}";
    if (!made->parseJsoinProcess(Data(description.begin(), description.end()))) std::abort();
    for (int i = 0; i < kTurnPages; ++i) {
      std::filesystem::create_hard_link(r.folder + "/p00000.bin", made->imageFileName(i));
    }
    made->addDownloadImage(std::nullopt);
    waitForNewPage(*made, nullptr);
    CAAnimation::finishAllAnimations();
    NSRunLoop::main().drain();
    if (!made->currtImage() || made->imageDLoadReq()) std::abort();
    waitForDecodeAhead(*made);
    return made;
  }();
  return *view;
}

void BM_PageTurn(benchmark::State& state) {
  CartoonPlayView& view = turner();
  long long mainDecodes = 0;
  for (auto _ : state) {
    if (view.displayPageIndex() + 1 >= kTurnPages) {
      state.PauseTiming();
      view.jumpPage(1);
      CAAnimation::finishAllAnimations();
      NSRunLoop::main().drain();
      waitForDecodeAhead(view);
      state.ResumeTiming();
    }
    const int before = CartoonPlayView::mainThreadDecodeCount();
    view.moveNext();
    mainDecodes += CartoonPlayView::mainThreadDecodeCount() - before;
    state.PauseTiming();
    CAAnimation::finishAllAnimations();
    NSRunLoop::main().drain();
    waitForDecodeAhead(view);
    state.ResumeTiming();
  }
  state.counters["mainDecodes"] = static_cast<double>(mainDecodes);
  state.counters["pixelWidth"] = view.currtImage() ? view.currtImage()->pixelWidth() : 0;
}
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond)->Iterations(kTurnPages - 1);

// Pumps until the page moved to is shown: decoded on a worker, handed back
// to the main thread and drawn.
void waitForShownPage(CartoonPlayView& view) {
  if (!NSRunLoop::main().runUntil([&] { return !view.isDecodingPage() && view.currtImage(); }, 60)) std::abort();
}

// A turn back after a turn forward: the page before was shown a moment ago
// but is not the one decoded ahead, so it is decoded again, on a worker.
// Wall time is the turn until the page is shown; CPU time the main
// thread's part; "mainDecodes" the decodes on the main thread (none).
void BM_PageTurnBack(benchmark::State& state) {
  CartoonPlayView& view = turner();
  long long mainDecodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (view.displayPageIndex() + 1 >= kTurnPages) view.jumpPage(1);
    waitForShownPage(view);
    view.moveNext();
    waitForShownPage(view);
    CAAnimation::finishAllAnimations();
    NSRunLoop::main().drain();
    waitForDecodeAhead(view);
    const int before = CartoonPlayView::mainThreadDecodeCount();
    state.ResumeTiming();
    view.movePrevious();
    waitForShownPage(view);
    state.PauseTiming();
    mainDecodes += CartoonPlayView::mainThreadDecodeCount() - before;
    CAAnimation::finishAllAnimations();
    NSRunLoop::main().drain();
    Dispatch::waitGlobalIdle();
    NSRunLoop::main().drain();
    view.moveNext();  // on again, so the next round turns back from further on
    waitForShownPage(view);
    state.ResumeTiming();
  }
  state.counters["mainDecodes"] = static_cast<double>(mainDecodes);
}
BENCHMARK(BM_PageTurnBack)->Unit(benchmark::kMillisecond)->Iterations(40);

// Slider jumps between pages 10 and 60, neither decoded ahead: the jump
// until the page is shown, and the decodes on the main thread (none).
void BM_SliderJump(benchmark::State& state) {
  CartoonPlayView& view = turner();
  long long mainDecodes = 0;
  int target = 10;
  for (auto _ : state) {
    state.PauseTiming();
    target = target == 10 ? 60 : 10;
    CAAnimation::finishAllAnimations();
    Dispatch::waitGlobalIdle();
    NSRunLoop::main().drain();
    const int before = CartoonPlayView::mainThreadDecodeCount();
    state.ResumeTiming();
    view.jumpPage(target);
    waitForShownPage(view);
    state.PauseTiming();
    mainDecodes += CartoonPlayView::mainThreadDecodeCount() - before;
    state.ResumeTiming();
  }
  state.counters["mainDecodes"] = static_cast<double>(mainDecodes);
}
BENCHMARK(BM_SliderJump)->Unit(benchmark::kMillisecond)->Iterations(40);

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
  // Workers may still be writing into the home: let them end first.
  Dispatch::waitGlobalIdle();
  std::error_code ignored;
  if (!benchHome().empty()) std::filesystem::remove_all(benchHome(), ignored);
  return 0;
}
