// The remote-image loader: its caches, requesters and failed URLs.

#include <gtest/gtest.h>

#include <filesystem>

#include "NetTestSupport.h"
#include "foundation/Crypto.h"
#include "foundation/Dispatch.h"
#include "foundation/NSFileManager.h"
#include "net/RemoteImageLoader.h"

namespace {

class Requester : public RemoteImageRequester {
 public:
  void remoteImageDidFinishWithImage(const UIImage::Ptr& image, const std::string&) override {
    finished = image;
    events.push_back("finished");
  }
  UIImage::Ptr finished;
  std::vector<std::string> events;
};

struct Answer {
  int successes = 0;
  int failures = 0;
  bool fromCache = false;
  UIImage::Ptr image;
};

class RemoteImageLoaderTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    loader.clearMemory();
    loader.clearDisk();
  }
  // Starts a load whose blocks record into the answer.
  void load(const std::string& url, const std::shared_ptr<Requester>& requester, Answer& answer, unsigned options = 0) {
    loader.downloadWithURL(
        url, requester, options,
        [&answer, requester](const UIImage::Ptr& image, bool fromCache) {
          if (requester) requester->events.push_back("success");
          answer.successes++;
          answer.fromCache = fromCache;
          answer.image = image;
        },
        [&answer](const Error&) { answer.failures++; });
  }
  RemoteImageLoader& loader = RemoteImageLoader::shared();
};

}  // namespace

TEST_F(RemoteImageLoaderTest, AnImageComesFromTheNetworkThenFromMemoryThenFromDisk) {
  const std::string url = service->url(DemoRole::Web, "/test/image?seed=5");
  auto requester = std::make_shared<Requester>();
  Answer first;
  load(url, requester, first);
  ASSERT_TRUE(clock.runUntil([&] { return first.successes == 1; }));
  EXPECT_FALSE(first.fromCache);
  ASSERT_TRUE(first.image);
  EXPECT_EQ(first.image->pixelWidth(), 64);
  EXPECT_EQ(requester->events, (std::vector<std::string>{"finished", "success"}));
  EXPECT_TRUE(std::filesystem::exists(loader.cacheFolder() + "/" + Crypto::md5Hex(url)));
  EXPECT_GT(loader.diskSize(), 0u);

  Answer fromMemory;
  load(url, requester, fromMemory);  // answered before it returns
  EXPECT_EQ(fromMemory.successes, 1);
  EXPECT_TRUE(fromMemory.fromCache);
  EXPECT_EQ(fromMemory.image, first.image);

  // The disk cache is read and decoded on a worker: no answer before the
  // run loop turns, then one from the cache.
  loader.clearMemory();
  Answer fromDisk;
  load(url, nullptr, fromDisk);
  EXPECT_EQ(fromDisk.successes, 0);
  EXPECT_FALSE(loader.imageFromCache(url)) << "the synchronous answer is the memory cache's";
  ASSERT_TRUE(clock.runUntil([&] { return fromDisk.successes == 1; }));
  EXPECT_TRUE(fromDisk.fromCache);
  EXPECT_EQ(loader.imageFromCache(url), fromDisk.image);

  loader.removeImageForURL(url);
  EXPECT_FALSE(loader.imageFromCache(url));
  EXPECT_EQ(loader.diskSize(), 0u);
}

// The cache is written on a worker: a clear made while a load is under way
// is not undone by that load's write.
TEST_F(RemoteImageLoaderTest, AClearWhileALoadIsUnderWayStaysClear) {
  const std::string url = service->url(DemoRole::Web, "/test/image?seed=6");
  Answer answer;
  load(url, nullptr, answer);
  loader.clearDisk();
  ASSERT_TRUE(clock.runUntil([&] { return answer.successes == 1; }));
  Dispatch::waitGlobalIdle();
  EXPECT_EQ(loader.diskSize(), 0u);

  // A load begun after the clear is cached again.
  loader.clearMemory();
  Answer later;
  load(url, nullptr, later);
  ASSERT_TRUE(clock.runUntil([&] { return later.successes == 1; }));
  Dispatch::waitGlobalIdle();
  EXPECT_GT(loader.diskSize(), 0u);
}

TEST_F(RemoteImageLoaderTest, CancellingARequesterSilencesOnlyItsLoads) {
  const std::string url = service->url(DemoRole::Web, "/test/image?seed=9&hold=img");
  auto cancelled = std::make_shared<Requester>();
  auto kept = std::make_shared<Requester>();
  Answer cancelledAnswer, keptAnswer;
  load(url, cancelled, cancelledAnswer);
  load(url, kept, keptAnswer);
  ASSERT_TRUE(clock.runUntil([&] { return held("img") == 1; }));  // one download serves both
  loader.cancelForRequester(cancelled);
  release("img");
  ASSERT_TRUE(clock.runUntil([&] { return keptAnswer.successes == 1; }));
  clock.drain();
  EXPECT_EQ(cancelledAnswer.successes + cancelledAnswer.failures, 0);
  EXPECT_TRUE(cancelled->events.empty());
  EXPECT_TRUE(kept->finished);

  // The last requester of a URL cancelled stops its download.
  auto alone = std::make_shared<Requester>();
  Answer aloneAnswer;
  load(service->url(DemoRole::Web, "/test/image?seed=10&hold=img2"), alone, aloneAnswer);
  ASSERT_EQ(loader.pendingLoadCount(), 1u);
  loader.cancelForRequester(alone);
  EXPECT_EQ(loader.pendingLoadCount(), 0u);
  release("img2");
}

TEST_F(RemoteImageLoaderTest, ARequesterCancelledWhileAWorkerReadsTheDiskCacheHearsNothing) {
  const std::string url = service->url(DemoRole::Web, "/test/image?seed=11");
  Answer first;
  load(url, nullptr, first);
  ASSERT_TRUE(clock.runUntil([&] { return first.successes == 1; }));
  loader.clearMemory();

  auto cancelled = std::make_shared<Requester>();
  Answer cancelledAnswer;
  load(url, cancelled, cancelledAnswer);  // the worker reads the file now
  loader.cancelForRequester(cancelled);
  EXPECT_EQ(loader.pendingLoadCount(), 0u);
  // A later load of the same URL is answered; the cancelled one never is.
  Answer later;
  load(url, nullptr, later);
  ASSERT_TRUE(clock.runUntil([&] { return later.successes == 1; }));
  EXPECT_TRUE(later.fromCache);
  Dispatch::waitGlobalIdle();
  clock.drain();
  EXPECT_EQ(cancelledAnswer.successes + cancelledAnswer.failures, 0);
  EXPECT_TRUE(cancelled->events.empty());
}

TEST_F(RemoteImageLoaderTest, ACacheFileThatNoLongerDecodesIsFetchedAgain) {
  const std::string url = service->url(DemoRole::Web, "/test/image?seed=12");
  std::filesystem::create_directories(loader.cacheFolder());
  ASSERT_TRUE(NSFileManager::defaultManager().writeAtomically(loader.cachePathForURL(url), std::string_view("junk")).ok());
  Answer answer;
  load(url, nullptr, answer);
  ASSERT_TRUE(clock.runUntil([&] { return answer.successes + answer.failures == 1; }));
  EXPECT_EQ(answer.successes, 1);
  EXPECT_FALSE(answer.fromCache);
  ASSERT_TRUE(answer.image);
  EXPECT_EQ(answer.image->pixelWidth(), 64);
}

TEST_F(RemoteImageLoaderTest, AFailedURLIsIgnoredUnlessARetryIsAsked) {
  const std::string url = service->url(DemoRole::Web, "/test/status?code=404");
  auto requester = std::make_shared<Requester>();
  Answer first;
  load(url, requester, first);
  ASSERT_TRUE(clock.runUntil([&] { return first.failures == 1; }));

  Answer ignored;
  load(url, requester, ignored);
  EXPECT_EQ(loader.pendingLoadCount(), 0u);  // silently nothing

  Answer retried;
  load(url, requester, retried, RemoteImageRetryFailed);
  EXPECT_EQ(loader.pendingLoadCount(), 1u);
  ASSERT_TRUE(clock.runUntil([&] { return retried.failures == 1; }));
  EXPECT_EQ(ignored.successes + ignored.failures, 0);

  // Bytes that are not an image fail too, and are not cached.
  Answer notImage;
  load(service->url(DemoRole::Web, "/test/echo"), nullptr, notImage);
  ASSERT_TRUE(clock.runUntil([&] { return notImage.failures == 1; }));
  EXPECT_EQ(loader.diskSize(), 0u);
}

TEST_F(RemoteImageLoaderTest, TheMemoryCacheKeepsWithinItsLimitDroppingTheLeastRecentlyUsed) {
  const std::uint64_t saved = loader.memoryCacheLimit();
  const std::uint64_t imageBytes = 64 * 48 * 4;  // each /test/image decodes to 64 x 48 pixels
  loader.setMemoryCacheLimit(3 * imageBytes + 100);
  auto url = [&](int seed) { return service->url(DemoRole::Web, "/test/image?seed=" + std::to_string(seed)); };
  auto fetch = [&](int seed) {
    Answer answer;
    load(url(seed), nullptr, answer, RemoteImageCacheMemoryOnly);
    ASSERT_TRUE(clock.runUntil([&] { return answer.successes == 1; })) << seed;
  };
  for (int seed : {1, 2, 3}) fetch(seed);
  EXPECT_EQ(loader.memoryCacheCost(), 3 * imageBytes);
  EXPECT_TRUE(loader.imageFromMemoryCache(url(1)));  // 1 is now the most recently used
  for (int seed : {4, 5}) fetch(seed);
  EXPECT_LE(loader.memoryCacheCost(), loader.memoryCacheLimit());
  std::vector<int> held;
  for (int seed = 1; seed <= 5; ++seed)
    if (loader.imageFromMemoryCache(url(seed))) held.push_back(seed);
  EXPECT_EQ(held, (std::vector<int>{1, 4, 5}));

  NSNotificationCenter::defaultCenter().postNotificationName("UIApplicationDidReceiveMemoryWarningNotification");
  EXPECT_EQ(loader.memoryCacheCost(), 0u);
  for (int seed = 1; seed <= 5; ++seed) EXPECT_FALSE(loader.imageFromMemoryCache(url(seed))) << seed;
  loader.setMemoryCacheLimit(saved);
}

// The failure hook hears each failed load once, with why, however many
// requesters wait on it. A picture that loads, a cancelled load and a URL
// ignored as failed before tell it nothing.
TEST_F(RemoteImageLoaderTest, TheFailureHookHearsEachFailedLoadOnce) {
  struct Heard {
    RemoteImageFailure why;
    std::string url;
  };
  std::vector<Heard> heard;
  loader.setFailureHook([&heard](RemoteImageFailure why, HttpRequest& request) {
    heard.push_back({why, request.url()});
  });
  struct Unhook {
    RemoteImageLoader& loader;
    ~Unhook() { loader.setFailureHook({}); }
  } unhook{loader};

  const struct {
    const char* name;
    std::string path;
    std::optional<RemoteImageFailure> why;
  } cases[] = {
      {"a picture", "/test/image?seed=21", std::nullopt},
      {"not found", "/test/status?code=404&seed=21", RemoteImageFailure::BadStatus},
      {"no picture", "/test/echo?seed=21", RemoteImageFailure::NotAPicture},
      {"a body past its limit", "/test/bomb?seed=21", RemoteImageFailure::NoAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    const std::string url = service->url(DemoRole::Web, c.path);
    auto first = std::make_shared<Requester>();
    auto second = std::make_shared<Requester>();
    Answer firstAnswer, secondAnswer;
    load(url, first, firstAnswer);
    load(url, second, secondAnswer);
    ASSERT_TRUE(clock.runUntil([&] {
      return firstAnswer.successes + firstAnswer.failures == 1 && secondAnswer.successes + secondAnswer.failures == 1;
    }));
    EXPECT_EQ(firstAnswer.failures + secondAnswer.failures, c.why ? 2 : 0);
    ASSERT_EQ(heard.size(), c.why ? 1u : 0u);
    if (!c.why) continue;
    EXPECT_EQ(heard[0].why, *c.why);
    EXPECT_EQ(heard[0].url, url);
    // Asked again without a retry, the failed URL is ignored: nothing more.
    Answer ignored;
    load(url, first, ignored);
    clock.drain();
    EXPECT_EQ(heard.size(), 1u);
  }

  // A load that would fail (the held answer is no picture), its last
  // requester cancelled while the answer is held back.
  heard.clear();
  auto cancelled = std::make_shared<Requester>();
  Answer cancelledAnswer;
  load(service->url(DemoRole::Web, "/test/hold?key=hook"), cancelled, cancelledAnswer);
  ASSERT_TRUE(clock.runUntil([&] { return held("hook") == 1; }));
  loader.cancelForRequester(cancelled);
  release("hook");
  Dispatch::waitGlobalIdle();
  clock.drain();
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(cancelledAnswer.successes + cancelledAnswer.failures, 0);
}
