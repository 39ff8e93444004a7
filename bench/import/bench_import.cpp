// Archive import from open to stored pages: a 100-page ZIP of 1600 x 2400
// JPEG pages (made in setup) goes through FileScaner::decomposeFilePath,
// which extracts it, re-encodes every page at 640 pixels wide with a cover,
// and writes the comic's records. Run once with one page thread and once
// with one per core; the counters give the cores and the ratio to the floor
// measured for this work on this kind of machine (about 1.5 s on one core,
// 0.3 s on eight).
//
//   build/bench/import/bench_import --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <minizip/zip.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/Sandbox.h"
#include "graphics/CGImage.h"
#include "graphics/ImageCodec.h"
#include "library/import/ArchiveExtractor.h"
#include "library/import/FileScaner.h"
#include "library/import/PageTranscoder.h"
#include "library/shelf/BookshelfManager.h"

namespace fs = std::filesystem;

namespace {
constexpr int kPages = 100;
constexpr int kPageWidth = 1600;
constexpr int kPageHeight = 2400;
constexpr char kArchive[] = "bench.zip";

// A page with gradients and fine detail, like a scan.
Data makePage(int seed) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kPageWidth) * kPageHeight);
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      const std::uint32_t r = static_cast<std::uint32_t>((x * 255 / kPageWidth + seed * 37) & 0xFF);
      const std::uint32_t g = static_cast<std::uint32_t>((y * 255 / kPageHeight) & 0xFF);
      const std::uint32_t b = static_cast<std::uint32_t>(((x ^ y) * 7 + seed) & 0xFF);
      pixels[static_cast<std::size_t>(y) * kPageWidth + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  auto image = CGImage::create(kPageWidth, kPageHeight, std::move(pixels), false);
  return ImageCodec::encodeJPEG(*image, 90);
}

// A fresh sandbox home with the archive in Documents, made once.
const fs::path& benchHome() {
  static const fs::path home = [] {
    fs::path dir = fs::temp_directory_path() / ("kl-bench-import-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    (void)Sandbox::setHome(dir.string());
    NSBundle::setMainBundlePath(KL_SOURCE_DIR "/resources");
    std::vector<Data> distinct;
    for (int i = 0; i < 10; ++i) distinct.push_back(makePage(i));
    const fs::path archive = fs::path(NSStringAdditions::documentsPath()) / kArchive;
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    for (int i = 0; i < kPages; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "comic/%03d.jpg", i + 1);
      zip_fileinfo info{};
      const Data& page = distinct[static_cast<std::size_t>(i) % distinct.size()];
      zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
      zipWriteInFileInZip(zip, page.data(), static_cast<unsigned>(page.size()));
      zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return dir;
  }();
  return home;
}

void BM_ImportZip100Pages(benchmark::State& state) {
  benchHome();
  const unsigned workers = static_cast<unsigned>(state.range(0));
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  auto& scaner = FileScaner::sharedScaner();
  scaner.setPageWorkerCount(workers == 0 ? cores : workers);
  const std::string documents = NSStringAdditions::documentsPath();
  std::int64_t time = 1;
  double seconds = 0;
  for (auto _ : state) {
    // Each round replaces the previous round's comic, as a changed archive does.
    const auto start = std::chrono::steady_clock::now();
    Status imported = scaner.decomposeFilePath(kArchive, documents, ++time, false);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!imported) state.SkipWithError(imported.error().message.c_str());
  }
  const double floorSeconds = (workers == 1) ? 1.5 : 0.3;
  state.counters["cores"] = cores;
  state.counters["page_threads"] = workers == 0 ? cores : workers;
  state.counters["floor_s"] = floorSeconds;
  // Seconds per import divided by the floor: below 1 beats it.
  if (state.iterations() > 0) {
    state.counters["ratio_to_floor"] = seconds / static_cast<double>(state.iterations()) / floorSeconds;
  }
  state.SetItemsProcessed(state.iterations() * kPages);
}
// Argument: page threads (1, or 0 for one per core).
BENCHMARK(BM_ImportZip100Pages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The two big steps alone, to see where an import spends its time.
void BM_ExtractOnly(benchmark::State& state) {
  benchHome();
  const std::string archive = NSFileManager::join(NSStringAdditions::documentsPath(), kArchive);
  const std::string folder = NSFileManager::join(NSStringAdditions::decompressionRootPath(), "bench-extract");
  const unsigned threads = state.range(0) ? static_cast<unsigned>(state.range(0))
                                           : std::max(1u, std::thread::hardware_concurrency());
  for (auto _ : state) {
    auto summary = ArchiveExtractor::extractAllInParallel([&] { return ArchiveReader::openZip(archive); }, folder,
                                                          threads);
    if (!summary) state.SkipWithError(summary.error().message.c_str());
    state.PauseTiming();
    (void)NSFileManager::defaultManager().removeItemAtPath(folder);
    state.ResumeTiming();
  }
  if (auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(archive)) {
    state.counters["archive_MB"] = static_cast<double>(attributes.value().size) / (1 << 20);
  }
}
BENCHMARK(BM_ExtractOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TranscodeOnly(benchmark::State& state) {
  benchHome();
  const std::string archive = NSFileManager::join(NSStringAdditions::documentsPath(), kArchive);
  const std::string source = NSFileManager::join(NSStringAdditions::decompressionRootPath(), "bench-source");
  const std::string out = NSFileManager::join(NSStringAdditions::decompressionRootPath(), "bench-out");
  auto reader = ArchiveReader::openZip(archive);
  (void)ArchiveExtractor::extractAll(*reader.value(), source);
  const auto pages = FileScaner::getImagePathByPath(source);
  PageTranscodeOptions options;
  options.workers = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    (void)NSFileManager::defaultManager().createDirectoryAtPath(out);
    const auto transcoded = PageTranscoder::transcodePages(source, pages, out, options);
    if (transcoded.entries.size() != pages.size()) state.SkipWithError("pages not written");
  }
  (void)NSFileManager::defaultManager().removeItemAtPath(source);
  (void)NSFileManager::defaultManager().removeItemAtPath(out);
}
BENCHMARK(BM_TranscodeOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// One page's steps: decode at half size, scale to 640 wide, encode.
void BM_PageSteps(benchmark::State& state) {
  const Data page = makePage(3);
  const auto decoded = PageTranscoder::decodePage(page, false, 64'000'000);
  const auto scaled = decoded.image->resizedToPixelSize(640, 960);
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: benchmark::DoNotOptimize(PageTranscoder::decodePage(page, false, 64'000'000)); break;
      case 1: benchmark::DoNotOptimize(decoded.image->resizedToPixelSize(640, 960)); break;
      case 2: benchmark::DoNotOptimize(UIImageJPEGRepresentation(scaled, 1.0)); break;
      default: benchmark::DoNotOptimize(PageTranscoder::encodePage(decoded)); break;
    }
  }
}
// 0 decode, 1 resize, 2 encode, 3 resize and encode.
BENCHMARK(BM_PageSteps)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(benchHome(), ec);
  return 0;
}
