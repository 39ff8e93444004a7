// A 30-page chapter (about 300 KB a page) downloaded by the download queue
// from a running demo service: the description into "info.bin", then each
// page in turn, with the record updates and the progress notifications. An
// iteration runs from queueing the chapter to the announcement of its
// completion, which it waits for as a screen would, by observing the
// download notifications (querying the store on every turn of the run loop
// would time the benchmark's own polling). Deleting the previous iteration's
// chapter is not timed (curl's side starts from an empty folder too). Before
// the first iteration the bottom status bar shows one notice and the HTTP
// client starts, so that loading the fonts and starting the HTTP engine,
// which a running client has done long before it queues a download, are
// not timed; for the same reason one request's common headers are built
// (and the request dropped unsent: a connection opened before timing would
// spare the client the connect that curl's side pays).
// The service's web and statistics hosts come from $KL_BENCH_WEB_HOST and
// $KL_BENCH_STATISTICS_HOST ("127.0.0.1:PORT"); compare-download.sh sets
// them.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Sandbox.h"
#include "library/download/DownloadManager.h"
#include "library/shelf/BookshelfManager.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "net/NetworkMonitor.h"
#include "widgets/BottomStatusBar.h"

namespace {

constexpr char kChapterId[] = "100101";

void BM_DownloadChapterOf30Pages(benchmark::State& state) {
  const char* web = std::getenv("KL_BENCH_WEB_HOST");
  const char* statistics = std::getenv("KL_BENCH_STATISTICS_HOST");
  if (!web || !statistics) {
    state.SkipWithError("KL_BENCH_WEB_HOST / KL_BENCH_STATISTICS_HOST are not set (run compare-download.sh)");
    return;
  }
  std::string home = (std::filesystem::temp_directory_path() / "kl-bench-download-XXXXXX").string();
  if (!mkdtemp(home.data())) std::abort();
  (void)Sandbox::setHome(home);
  NSBundle::setMainBundlePath(KL_SOURCE_DIR "/resources");
  NSBundle::mainBundle().setSettingsOverrides(Json{{"KLWebHost", web}, {"KLStatisticsHost", statistics}});
  NSRunLoop::main().bindToCurrentThread();
  NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);

  auto shelfItem = BookshelfManager::sharedManager()->generateItemWithJsonObj(
      Json{{"id", "s1001"}, {"comic_id", "1001"}, {"name", "星河旅人"}, {"chapter_num", 3}}, false);
  const std::string url = std::string("http://") + web + "/comic/desc/1001/" + kChapterId + ".json?repeat=30";
  auto manager = DownloadManager::sharedManager();
  BottomStatusBar::shared()->showSuccess("\u201c第1话\u201d已添加至下载队列", 0.01);
  NSRunLoop::main().runUntil([] { return false; }, 0.05);
  (void)HttpClient::shared();
  // The common request headers (the device mark among them) are computed by
  // the first request a client makes; this one is built and never sent.
  Utils::addCommonHeaderWithRequest(*HttpRequest::requestWithURL(url));

  bool ended = false;
  auto observer = manager->addObserver([&](const NSNotification& note) {
    const Json& info = note.userInfo;
    if (info.value(DownloadUserInfoKeyChapterId, "") != kChapterId ||
        info.value(DownloadUserInfoKeyNotificationType, 0u) != DownloadNotificationTypeStateChanged) {
      return;
    }
    const unsigned s = info.value(DownloadUserInfoKeyDownloadState, 0u);
    ended = ended || s == ChapterDownloadStateComplete || s == ChapterDownloadStateFailed;
  });
  std::int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    manager->deleteItemWithChapterId(kChapterId);
    ended = false;
    state.ResumeTiming();
    manager->pushDownloadChapterAndAddObserver(shelfItem, 1, kChapterId, "第1话", url);
    const bool done = NSRunLoop::main().runUntil([&] { return ended; }, 120.0);
    auto record = manager->queryChapterItemWithChapterId(kChapterId);
    if (!done || record.downloadState() != ChapterDownloadStateComplete || record.downloadedPageCount() != 30) {
      state.SkipWithError("the chapter did not download");
      break;
    }
    bytes += record.totalPageSize();
  }
  state.SetBytesProcessed(bytes);
  observer.reset();
  DownloadManager::resetSharedManager();
  BookshelfManager::resetSharedManager();
  std::filesystem::remove_all(home);
}

}  // namespace

BENCHMARK(BM_DownloadChapterOf30Pages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
