#pragma once
// The shared remote-image loader: images by URL for a requester, from a
// memory cache, a disk cache (Library/Caches/RemoteImageCache, one file per
// URL named by the MD5 of the URL) or the network through the shared HTTP
// client. It sends plain requests: no account headers, no cookies.
//
// A requester is an identity held weakly; all of its loads can be cancelled
// at once, after which none of its callbacks or blocks runs. Callbacks run on
// the main thread. An image already in memory is answered at once, before
// downloadWithURL returns. Pictures are decoded, written to the disk cache
// and read back from it on the global queue: the main thread only receives
// the finished image, so a large picture never holds the window.
//
// A picture with more pixels than a few screens' worth is decoded reduced
// (JPEG by DCT scaling, PNG by averaging while its rows are read); its size
// in points stays the file's pixel size, at a scale below 1.
//
// The memory cache holds at most a limit of decoded pixel bytes (4 bytes a
// pixel, every frame of an animation counted), dropping the least recently
// used images first; a memory warning empties it.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/NSNotificationCenter.h"
#include "foundation/Result.h"
#include "foundation/Types.h"
#include "graphics/UIImage.h"

class HttpRequest;

// Option bits, passed through unchanged by callers.
enum RemoteImageOptions : unsigned {
  RemoteImageRetryFailed = 1u << 0,     // try again a URL whose download failed before
  RemoteImageLowPriority = 1u << 1,     // runs behind other requests in the shared queue
  RemoteImageCacheMemoryOnly = 1u << 2, // keeps the image out of the disk cache
};

// Why a load failed, as the loader's failure hook hears it.
enum class RemoteImageFailure {
  NoAnswer,     // the request failed: no connection, a time-out, a body past its limit
  BadStatus,    // the answer's status is not 2xx
  NotAPicture,  // the body does not decode
};

// What a requester hears besides the blocks.
class RemoteImageRequester {
 public:
  virtual ~RemoteImageRequester() = default;
  // An image of the bytes received so far (only for images that decode while
  // still incomplete; most callers never see one).
  virtual void remoteImageDidProgressWithPartialImage(const UIImage::Ptr&, const std::string& /*url*/) {}
  // The finished image; runs before the success block.
  virtual void remoteImageDidFinishWithImage(const UIImage::Ptr&, const std::string& /*url*/) {}
};

class RemoteImageLoader {
 public:
  using SuccessBlock = std::function<void(const UIImage::Ptr& image, bool fromCache)>;
  using FailureBlock = std::function<void(const Error& error)>;

  // Told once for each load that fails, however many requesters wait on it,
  // with the finished request; never for a cancelled load. The loader logs
  // nothing itself: whoever sets the hook (at start, on the main thread)
  // decides what a failure leaves. Runs on the main thread.
  using FailureHook = std::function<void(RemoteImageFailure why, HttpRequest& request)>;

  static RemoteImageLoader& shared();

  // Replaces the failure hook; an empty one hears nothing.
  void setFailureHook(FailureHook hook) { failureHook_ = std::move(hook); }

  // Loads `url` for the requester. An empty URL does nothing. A URL that
  // failed before is ignored silently unless RemoteImageRetryFailed is set.
  void downloadWithURL(const std::string& url, const std::shared_ptr<RemoteImageRequester>& requester,
                       unsigned options = 0, SuccessBlock success = {}, FailureBlock failure = {});
  // Cancels every load of the requester; none of its callbacks or blocks runs.
  void cancelForRequester(const std::shared_ptr<RemoteImageRequester>& requester);
  std::size_t pendingLoadCount() const;

  // The image in the memory cache, or nullptr. The disk cache is read only
  // off the main thread, by downloadWithURL (answering with fromCache).
  UIImage::Ptr imageFromCache(const std::string& url);
  // The disk cache's image read and decoded on the calling thread, then kept
  // in memory; nullptr when the file is missing or does not decode. For
  // warming the cache where no window waits (tools, benchmarks): screens use
  // downloadWithURL, which reads the disk on a worker.
  UIImage::Ptr imageFromDiskNow(const std::string& url);
  // A hit counts as a use for the memory cache's eviction order.
  UIImage::Ptr imageFromMemoryCache(const std::string& url);
  void removeImageForURL(const std::string& url);
  void clearMemory();
  // The memory cache's limit in bytes of decoded pixels (default: the build
  // setting "KLImageMemoryCacheBytes", else 48 MB); 0 keeps nothing in memory.
  void setMemoryCacheLimit(std::uint64_t bytes);
  std::uint64_t memoryCacheLimit() const { return memoryLimit_; }
  // Bytes of decoded pixels held in memory now.
  std::uint64_t memoryCacheCost() const { return memoryCost_; }
  // Most pixels a decoded picture keeps: four screens of 640 x 960, enough
  // for a full-screen picture zoomed twice.
  static constexpr std::size_t kMaxDecodedPixels = 4u * 640u * 960u;
  void clearDisk();
  // Bytes of the disk cache.
  std::uint64_t diskSize() const;
  // The disk cache file of the URL (it may not exist).
  std::string cachePathForURL(const std::string& url) const;
  std::string cacheFolder() const;

 private:
  struct Waiter {
    std::weak_ptr<RemoteImageRequester> requester;
    bool hasRequester = false;
    SuccessBlock success;
    FailureBlock failure;
    unsigned options = 0;
  };
  struct Load {
    std::shared_ptr<HttpRequest> request;
    std::vector<Waiter> waiters;
    bool memoryOnly = true;
    // Names this load to the worker reading or decoding for it, so that the
    // answer for a load cancelled meanwhile (and perhaps begun again) is dropped.
    std::uint64_t ticket = 0;
    // The disk cache's generation when the load began: a clear since then
    // keeps the load's picture out of the cache.
    std::uint64_t diskGeneration = 0;
  };

  struct Cached {
    UIImage::Ptr image;
    std::uint64_t cost = 0;
    std::list<std::string>::iterator recency;  // position in recency_
  };

  RemoteImageLoader();
  void remember(const std::string& url, const UIImage::Ptr& image);
  void forget(const std::string& url);
  void finish(const std::string& url, const std::shared_ptr<HttpRequest>& request, bool failed);
  void readFromDisk(const std::string& url, std::uint64_t ticket);
  void decodedFromDisk(const std::string& url, std::uint64_t ticket, const UIImage::Ptr& image);
  void decodedFromNetwork(const std::string& url, std::uint64_t ticket, const UIImage::Ptr& image,
                          const std::shared_ptr<HttpRequest>& request);
  void reportFailure(RemoteImageFailure why, HttpRequest& request);
  void answer(Load& load, const std::string& url, const UIImage::Ptr& image, const std::optional<Error>& error,
              bool fromCache);

  std::map<std::string, Cached> memory_;
  std::list<std::string> recency_;  // most recently used first
  std::uint64_t memoryLimit_ = 0;
  std::uint64_t memoryCost_ = 0;
  ObserverToken memoryWarningObserver_;
  std::map<std::string, Load> loads_;
  std::set<std::string> failedURLs_;
  std::uint64_t lastTicket_ = 0;
  FailureHook failureHook_;
};
