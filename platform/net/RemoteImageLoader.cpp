#include "net/RemoteImageLoader.h"

#include <filesystem>
#include <mutex>

#include "foundation/Crypto.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/Sandbox.h"
#include "graphics/ImageCodec.h"
#include "net/HttpRequest.h"

namespace fs = std::filesystem;

namespace {

bool sameRequester(const std::weak_ptr<RemoteImageRequester>& a, const std::shared_ptr<RemoteImageRequester>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

Error loaderError(int code, std::string message) { return Error::make("RemoteImageLoader", code, std::move(message)); }

// Workers write the disk cache while the main thread may clear it: the
// write of a load begun before the cache was cleared (or had a picture
// removed) is dropped, so a clear never comes back. Both sides hold the
// lock, so a clear also waits for a write under way.
std::mutex& diskCacheMutex() {
  static std::mutex mutex;
  return mutex;
}
std::uint64_t diskCacheGeneration = 0;  // guarded by diskCacheMutex()

// Removes what `remove` names from the disk cache, dropping the writes of
// loads begun before.
template <typename Remove>
void removeFromDiskCache(Remove remove) {
  std::lock_guard lock(diskCacheMutex());
  ++diskCacheGeneration;
  remove();
}

std::uint64_t currentDiskCacheGeneration() {
  std::lock_guard lock(diskCacheMutex());
  return diskCacheGeneration;
}

// The application's memory-warning notification (posted by UIApplication).
constexpr char kMemoryWarningNotification[] = "UIApplicationDidReceiveMemoryWarningNotification";
constexpr std::uint64_t kDefaultMemoryLimit = 48ull << 20;

// Bytes of decoded pixels the image holds: its bitmap and every frame.
std::uint64_t pixelBytes(const UIImage& image) {
  std::uint64_t bytes = std::uint64_t(image.pixelWidth()) * std::uint64_t(image.pixelHeight()) * 4u;
  for (const auto& frame : image.images()) {
    if (frame && frame.get() != &image) bytes += pixelBytes(*frame);
  }
  return bytes;
}

// The picture decoded within the loader's pixel budget, its size in points
// the file's pixels. Runs on a worker.
UIImage::Ptr decodeRemotePicture(const Data& bytes) {
  const auto header = ImageCodec::readHeader(bytes);
  CGImageRef bitmap = ImageCodec::decodeWithinPixels(bytes, RemoteImageLoader::kMaxDecodedPixels);
  if (!bitmap) return nullptr;
  const double scale = header && header->width > bitmap->width() ? double(bitmap->width()) / header->width : 1;
  return UIImage::imageWithCGImage(bitmap, scale);
}

}  // namespace

RemoteImageLoader::RemoteImageLoader() {
  memoryLimit_ = kDefaultMemoryLimit;
  const std::string setting = NSBundle::mainBundle().buildSetting("KLImageMemoryCacheBytes");
  if (!setting.empty() && setting.find_first_not_of("0123456789") == std::string::npos && setting.size() < 19) {
    memoryLimit_ = std::stoull(setting);
  }
  memoryWarningObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      kMemoryWarningNotification, [this](const NSNotification&) { clearMemory(); });
}

RemoteImageLoader& RemoteImageLoader::shared() {
  static RemoteImageLoader loader;
  return loader;
}

std::string RemoteImageLoader::cacheFolder() const { return NSFileManager::join(Sandbox::cachesPath(), "RemoteImageCache"); }

std::string RemoteImageLoader::cachePathForURL(const std::string& url) const {
  return NSFileManager::join(cacheFolder(), Crypto::md5Hex(url));
}

UIImage::Ptr RemoteImageLoader::imageFromMemoryCache(const std::string& url) {
  auto found = memory_.find(url);
  if (found == memory_.end()) return nullptr;
  recency_.splice(recency_.begin(), recency_, found->second.recency);
  return found->second.image;
}

void RemoteImageLoader::remember(const std::string& url, const UIImage::Ptr& image) {
  forget(url);
  const std::uint64_t cost = pixelBytes(*image);
  if (cost > memoryLimit_) return;  // larger than the whole cache: disk only
  while (memoryCost_ + cost > memoryLimit_ && !recency_.empty()) forget(recency_.back());
  recency_.push_front(url);
  memory_[url] = Cached{image, cost, recency_.begin()};
  memoryCost_ += cost;
}

void RemoteImageLoader::forget(const std::string& url) {
  auto found = memory_.find(url);
  if (found == memory_.end()) return;
  memoryCost_ -= found->second.cost;
  recency_.erase(found->second.recency);
  memory_.erase(found);
}

void RemoteImageLoader::setMemoryCacheLimit(std::uint64_t bytes) {
  memoryLimit_ = bytes;
  while (memoryCost_ > memoryLimit_ && !recency_.empty()) forget(recency_.back());
}

UIImage::Ptr RemoteImageLoader::imageFromCache(const std::string& url) { return imageFromMemoryCache(url); }

UIImage::Ptr RemoteImageLoader::imageFromDiskNow(const std::string& url) {
  auto bytes = NSFileManager::defaultManager().contentsAtPath(cachePathForURL(url));
  UIImage::Ptr image = bytes ? decodeRemotePicture(*bytes) : nullptr;
  if (image) remember(url, image);
  return image;
}

void RemoteImageLoader::downloadWithURL(const std::string& url, const std::shared_ptr<RemoteImageRequester>& requester,
                                        unsigned options, SuccessBlock success, FailureBlock failure) {
  if (url.empty()) return;
  if (failedURLs_.count(url) && !(options & RemoteImageRetryFailed)) return;

  if (auto image = imageFromMemoryCache(url)) {
    if (requester) requester->remoteImageDidFinishWithImage(image, url);
    if (success) success(image, true);
    return;
  }

  Load& load = loads_[url];
  load.waiters.push_back(Waiter{requester, requester != nullptr, std::move(success), std::move(failure), options});
  if (!(options & RemoteImageCacheMemoryOnly)) load.memoryOnly = false;
  if (load.ticket) return;  // one load serves every requester of the URL
  load.ticket = ++lastTicket_;
  load.diskGeneration = currentDiskCacheGeneration();
  if (NSFileManager::defaultManager().fileExistsAtPath(cachePathForURL(url))) {
    readFromDisk(url, load.ticket);
    return;
  }

  auto request = HttpRequest::requestWithURL(url);
  request->setKind(HttpRequestKind::Picture);
  request->setUseCookiePersistence(false);
  request->setQueuePriority((options & RemoteImageLowPriority) ? HttpPriorityLow : HttpPriorityNormal);
  // The loader is a never-destroyed singleton, so the blocks may reach it.
  request->setCompletionBlock([url](const std::shared_ptr<HttpRequest>& done) { shared().finish(url, done, false); });
  request->setFailedBlock([url](const std::shared_ptr<HttpRequest>& done) { shared().finish(url, done, true); });
  load.request = request;
  request->startAsynchronous();
}

void RemoteImageLoader::readFromDisk(const std::string& url, std::uint64_t ticket) {
  Dispatch::asyncGlobal([url, ticket, path = cachePathForURL(url)] {
    UIImage::Ptr image;
    if (auto bytes = NSFileManager::defaultManager().contentsAtPath(path)) image = decodeRemotePicture(*bytes);
    Dispatch::asyncMain([url, ticket, image] { shared().decodedFromDisk(url, ticket, image); });
  });
}

void RemoteImageLoader::decodedFromDisk(const std::string& url, std::uint64_t ticket, const UIImage::Ptr& image) {
  auto found = loads_.find(url);
  if (found == loads_.end() || found->second.ticket != ticket) return;  // cancelled meanwhile
  Load load = std::move(found->second);
  loads_.erase(found);
  if (image) {
    remember(url, image);
    answer(load, url, image, std::nullopt, true);
    return;
  }
  // A cache file that went away or no longer decodes: fetch the picture again
  // for every requester still there.
  (void)NSFileManager::defaultManager().removeItemAtPath(cachePathForURL(url));
  for (auto& waiter : load.waiters) {
    auto requester = waiter.requester.lock();
    if (!requester && waiter.hasRequester) continue;
    downloadWithURL(url, requester, waiter.options, std::move(waiter.success), std::move(waiter.failure));
  }
}

void RemoteImageLoader::finish(const std::string& url, const std::shared_ptr<HttpRequest>& request, bool failed) {
  auto found = loads_.find(url);
  if (found == loads_.end() || found->second.request != request) return;
  Load& load = found->second;
  load.request.reset();

  std::optional<Error> error;
  if (failed) {
    error = request->error().value_or(loaderError(1, "the download failed"));
  } else if (request->responseStatusCode() < 200 || request->responseStatusCode() >= 300) {
    error = loaderError(2, "the image answered HTTP " + std::to_string(request->responseStatusCode()));
  }
  if (error) {
    Load done = std::move(load);
    loads_.erase(found);
    failedURLs_.insert(url);
    reportFailure(failed ? RemoteImageFailure::NoAnswer : RemoteImageFailure::BadStatus, *request);
    answer(done, url, nullptr, error, false);
    return;
  }

  // The body is decoded and kept on disk by a worker; the request goes back
  // to the main thread with the image so that it is released there.
  const std::string path = load.memoryOnly ? std::string() : cachePathForURL(url);
  Dispatch::asyncGlobal([url, ticket = load.ticket, path, folder = cacheFolder(), request,
                          generation = load.diskGeneration]() mutable {
    UIImage::Ptr image = decodeRemotePicture(request->responseData());
    if (image && !path.empty()) {
      std::lock_guard lock(diskCacheMutex());
      if (generation == diskCacheGeneration) {
        (void)NSFileManager::defaultManager().createDirectoryAtPath(folder, true);
        (void)NSFileManager::defaultManager().writeAtomically(path, request->responseData());
      }
    }
    Dispatch::asyncMain([url, ticket, image, done = std::move(request)] {
      shared().decodedFromNetwork(url, ticket, image, done);
    });
  });
}

void RemoteImageLoader::decodedFromNetwork(const std::string& url, std::uint64_t ticket, const UIImage::Ptr& image,
                                           const std::shared_ptr<HttpRequest>& request) {
  auto found = loads_.find(url);
  if (found == loads_.end() || found->second.ticket != ticket) return;  // cancelled meanwhile
  Load load = std::move(found->second);
  loads_.erase(found);
  std::optional<Error> error;
  if (image) {
    failedURLs_.erase(url);
    remember(url, image);
  } else {
    error = loaderError(3, "the image does not decode");
    failedURLs_.insert(url);
    reportFailure(RemoteImageFailure::NotAPicture, *request);
  }
  answer(load, url, image, error, false);
}

void RemoteImageLoader::reportFailure(RemoteImageFailure why, HttpRequest& request) {
  // A copy: the hook may replace itself while it runs.
  if (FailureHook hook = failureHook_) hook(why, request);
}

void RemoteImageLoader::answer(Load& load, const std::string& url, const UIImage::Ptr& image,
                               const std::optional<Error>& error, bool fromCache) {
  for (auto& waiter : load.waiters) {
    auto requester = waiter.requester.lock();
    // A requester that went away gets nothing; a load without one still runs its blocks.
    if (!requester && waiter.hasRequester) continue;
    if (error) {
      if (waiter.failure) waiter.failure(*error);
    } else {
      if (requester) requester->remoteImageDidFinishWithImage(image, url);
      if (waiter.success) waiter.success(image, fromCache);
    }
  }
}

void RemoteImageLoader::cancelForRequester(const std::shared_ptr<RemoteImageRequester>& requester) {
  if (!requester) return;
  for (auto it = loads_.begin(); it != loads_.end();) {
    auto& waiters = it->second.waiters;
    std::erase_if(waiters, [&](const Waiter& waiter) { return sameRequester(waiter.requester, requester); });
    if (waiters.empty()) {
      // A load still reading or decoding on a worker has no request: its
      // answer finds no load and is dropped.
      if (it->second.request) it->second.request->cancel();
      it = loads_.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t RemoteImageLoader::pendingLoadCount() const { return loads_.size(); }

void RemoteImageLoader::removeImageForURL(const std::string& url) {
  forget(url);
  removeFromDiskCache([path = cachePathForURL(url)] { (void)NSFileManager::defaultManager().removeItemAtPath(path); });
}

void RemoteImageLoader::clearMemory() {
  memory_.clear();
  recency_.clear();
  memoryCost_ = 0;
}

void RemoteImageLoader::clearDisk() {
  removeFromDiskCache([folder = cacheFolder()] {
    (void)NSFileManager::defaultManager().removeItemAtPath(folder);
    (void)NSFileManager::defaultManager().createDirectoryAtPath(folder, true);
  });
}

std::uint64_t RemoteImageLoader::diskSize() const {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(cacheFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) total += it->file_size(sizeError);
  }
  return total;
}
