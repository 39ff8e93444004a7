// Downloads the 30 page images of the sample comic 1001 (three chapters of
// ten pages, about 300 KB each) from a running demo service through the
// shared HTTP client: 30 requests queued at once, at most four running, each
// written to a file through its temporary path. The web host comes from
// $KL_BENCH_WEB_HOST ("127.0.0.1:PORT"); compare-downloads.sh sets it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/NSRunLoop.h"
#include "net/HttpRequest.h"

namespace {

std::vector<std::string> pageUrls(const std::string& host) {
  std::vector<std::string> urls;
  for (const char* chapter : {"100101", "100102", "100103"}) {
    for (int page = 0; page < 10; ++page) {
      urls.push_back("http://" + host + "/images/page/1001/" + chapter + "/" + std::to_string(page) + ".jpg");
    }
  }
  return urls;
}

void BM_ClientQueueDownloads30Pages(benchmark::State& state) {
  const char* host = std::getenv("KL_BENCH_WEB_HOST");
  if (!host) {
    state.SkipWithError("KL_BENCH_WEB_HOST is not set (run compare-downloads.sh)");
    return;
  }
  NSRunLoop::main().bindToCurrentThread();
  const auto urls = pageUrls(host);
  const auto folder = std::filesystem::temp_directory_path() / "kl-bench-net";
  std::int64_t bytes = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    int done = 0;
    int failed = 0;
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (std::size_t i = 0; i < urls.size(); ++i) {
      auto request = HttpRequest::requestWithURL(urls[i]);
      request->setDownloadDestinationPath((folder / ("p" + std::to_string(i) + ".bin")).string());
      request->setCompletionBlock([&done, &bytes](const std::shared_ptr<HttpRequest>& r) {
        ++done;
        bytes += r->totalBytesRead();
      });
      request->setFailedBlock([&done, &failed](const std::shared_ptr<HttpRequest>&) {
        ++done;
        ++failed;
      });
      request->startAsynchronous();
      requests.push_back(std::move(request));
    }
    NSRunLoop::main().runUntil([&] { return done == static_cast<int>(urls.size()); }, 120.0);
    if (failed > 0 || done != static_cast<int>(urls.size())) {
      state.SkipWithError("downloads failed");
      break;
    }
  }
  state.SetBytesProcessed(bytes);
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_ClientQueueDownloads30Pages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
