#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "foundation/Dispatch.h"

namespace {
class GlobalQueueTest : public KLTest {};

// Blocks that follow one another run on the worker that ran the one before,
// whose cache and allocator are warm, not on each idle worker in turn.
TEST_F(GlobalQueueTest, BackToBackBlocksRunOnTheSameWorker) {
  std::set<std::thread::id> workers;
  std::mutex mutex;
  for (int round = 0; round < 20; ++round) {
    Dispatch::asyncGlobal([&] {
      std::lock_guard lock(mutex);
      workers.insert(std::this_thread::get_id());
    });
    Dispatch::waitGlobalIdle();
  }
  EXPECT_EQ(workers.size(), 1u);
}

// Blocks that can only finish together each get a worker: no block waits
// in the queue while a worker sleeps. Blocks posted from several threads,
// and from blocks, all run exactly once before waitGlobalIdle() returns.
TEST_F(GlobalQueueTest, EveryBlockRunsOnceAndConcurrentBlocksEachGetAWorker) {
  constexpr int kTogether = 2;
  std::mutex mutex;
  std::condition_variable allArrived;
  int arrived = 0;
  std::atomic<int> metTogether{0};
  for (int i = 0; i < kTogether; ++i) {
    Dispatch::asyncGlobal([&] {
      std::unique_lock lock(mutex);
      ++arrived;
      allArrived.notify_all();
      // A bound only so a lost wake-up fails instead of hanging the suite.
      if (allArrived.wait_for(lock, std::chrono::seconds(30), [&] { return arrived == kTogether; })) ++metTogether;
    });
  }

  constexpr int kPosters = 4, kPerPoster = 50;
  std::vector<std::atomic<int>> runs(kPosters * kPerPoster * 2);
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&runs, p] {
      for (int i = 0; i < kPerPoster; ++i) {
        const int index = (p * kPerPoster + i) * 2;
        Dispatch::asyncGlobal([&runs, index] {
          ++runs[index];
          Dispatch::asyncGlobal([&runs, index] { ++runs[index + 1]; });
        });
      }
    });
  }
  for (auto& poster : posters) poster.join();
  Dispatch::waitGlobalIdle();

  EXPECT_EQ(metTogether.load(), kTogether);
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "block " << i;
}
}  // namespace
