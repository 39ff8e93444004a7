#include "library/import/PageTranscoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <optional>
#include <system_error>
#include <thread>

#include "QuoralSDK/Additions/UIImage+Resize.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "graphics/ImageCodec.h"
#include "library/import/FileScaner.h"

namespace {
// JPEG quality of stored pages and covers (the best, as the pages are the
// comic itself).
constexpr double kJPEGQuality = 1.0;

Data encodeAtSize(const DecodedPage& page, CGSize size) {
  if (!page.image || size.width <= 0 || size.height <= 0) return {};
  return UIImageJPEGRepresentation(UIImageResize::resizeImageWithNewSize(page.image, size), kJPEGQuality);
}

// Writes a page file into the comic's new, still unrecorded unpack folder.
// Nothing reads it before the records are saved, so it needs neither a
// temporary name nor a flush of its own.
bool writePageFile(const std::string& path, const Data& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

unsigned workerCount(unsigned requested, std::size_t pages) {
  unsigned count = requested ? requested : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>(count, std::max<std::size_t>(pages, 1)));
}
}  // namespace

std::string PageTranscoder::pageFileName(std::size_t index, const std::string& pagePath) {
  const auto slash = pagePath.rfind('/');
  const std::string name = slash == std::string::npos ? pagePath : pagePath.substr(slash + 1);
  const auto dot = name.rfind('.');
  return std::to_string(index) + (dot == std::string::npos ? std::string() : name.substr(dot));
}

namespace {
// How a page will be decoded: its size, and for JPEG the narrowest width
// that still covers the stored page (and the cover).
struct DecodePlan {
  int width = 0;
  int height = 0;
  bool jpeg = false;
  int targetWidth = 0;
};

std::optional<DecodePlan> planDecode(const Data& data, bool withCover, std::size_t maxPagePixels, bool warn) {
  const auto header = ImageCodec::readHeader(data);
  if (!header || header->width <= 0 || header->height <= 0) return std::nullopt;
  if (static_cast<std::size_t>(header->width) * static_cast<std::size_t>(header->height) > maxPagePixels) {
    if (warn) Log::warn() << "page of " << header->width << "x" << header->height << " pixels exceeds the page limit";
    return std::nullopt;
  }
  const CGSize original{static_cast<CGFloat>(header->width), static_cast<CGFloat>(header->height)};
  double minimumWidth = FileScaner::scaleToDestinationSizeFromSize(original).width;
  if (withCover) minimumWidth = std::max(minimumWidth, FileScaner::scaleToThumbnailSizeFromSize(original).width);
  DecodePlan plan{header->width, header->height, ImageCodec::sniffFormat(data) == ImageCodec::ImageFormat::JPEG, 0};
  plan.targetWidth = static_cast<int>(std::ceil(std::max(1.0, minimumWidth)));
  return plan;
}
}  // namespace

DecodedPage PageTranscoder::decodePage(const Data& data, bool withCover, std::size_t maxPagePixels) {
  const auto plan = planDecode(data, withCover, maxPagePixels, true);
  if (!plan) return {};
  const CGSize original{static_cast<CGFloat>(plan->width), static_cast<CGFloat>(plan->height)};
  CGImageRef bitmap = plan->jpeg ? ImageCodec::decodeJPEGScaledToFit(data, plan->targetWidth) : ImageCodec::decode(data);
  if (!bitmap) return {};
  return {UIImage::imageWithCGImage(bitmap, UIImageResize::kResizeScale), original};
}

std::size_t PageTranscoder::decodedPixels(const Data& data, bool withCover, std::size_t maxPagePixels) {
  const auto plan = planDecode(data, withCover, maxPagePixels, false);
  if (!plan) return 0;
  std::size_t width = static_cast<std::size_t>(plan->width);
  std::size_t height = static_cast<std::size_t>(plan->height);
  if (plan->jpeg) {
    const auto factor = ImageCodec::jpegScalingFactorToFit(plan->width, plan->targetWidth);
    const auto num = static_cast<std::size_t>(std::max(1, factor.num));
    const auto denom = static_cast<std::size_t>(std::max(1, factor.denom));
    width = (width * num + denom - 1) / denom;
    height = (height * num + denom - 1) / denom;
  }
  return width * height;
}

Data PageTranscoder::encodePage(const DecodedPage& page) {
  return encodeAtSize(page, FileScaner::scaleToDestinationSizeFromSize(page.originalSize));
}

Data PageTranscoder::encodeCover(const DecodedPage& page) {
  return encodeAtSize(page, FileScaner::scaleToThumbnailSizeFromSize(page.originalSize));
}

TranscodedPages PageTranscoder::transcodePages(const std::string& sourceFolder, const std::vector<std::string>& pages,
                                               const std::string& destinationFolder,
                                               const PageTranscodeOptions& options) {
  enum PageState : char { Pending, Written, Skipped };
  const std::size_t count = pages.size();
  // state[i]: page i's file is in place under its index in the list, or the
  // page was no image. A failed write stops the pool: the import is
  // abandoned anyway, so later pages need no work.
  std::vector<char> state(count, Pending);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};

  const std::shared_ptr<PixelBudget> budget =
      options.pixelBudget ? options.pixelBudget : std::make_shared<PixelBudget>(options.maxPixelsInFlight);
  const std::shared_ptr<PixelBudget> bytesBudget =
      options.byteBudget ? options.byteBudget : std::make_shared<PixelBudget>(options.maxBytesInFlight);
  auto& files = NSFileManager::defaultManager();
  auto pageSize = [&](std::size_t index) -> std::size_t {
    const auto attributes = files.attributesOfItemAtPath(NSFileManager::join(sourceFolder, pages[index]));
    return attributes ? static_cast<std::size_t>(attributes.value().size) : 0;
  };
  auto readPage = [&](std::size_t index) {
    return files.contentsAtPath(NSFileManager::join(sourceFolder, pages[index])).value_or(Data{});
  };

  auto transcodeOne = [&](std::size_t index) {
    // The file's bytes are held until its page is written.
    const PixelReservation bytesHeld(*bytesBudget, pageSize(index));
    const Data bytes = readPage(index);
    {
      // The decoded bitmap and its encodings live only inside this scope.
      const PixelReservation reservation(*budget, decodedPixels(bytes, index == 0, options.maxPagePixels));
      const DecodedPage page = decodePage(bytes, index == 0, options.maxPagePixels);
      if (!page.image) {
        state[index] = Skipped;
        return;
      }
      if (!writePageFile(NSFileManager::join(destinationFolder, pageFileName(index, pages[index])),
                         encodePage(page))) {
        failed = true;
        return;
      }
      if (index == 0 &&
          !writePageFile(NSFileManager::join(destinationFolder, LocalComicCoverFileName), encodeCover(page))) {
        failed = true;
        return;
      }
    }
    state[index] = Written;
    if (options.pageWritten) options.pageWritten(index);
  };

  auto work = [&] {
    for (;;) {
      if (failed) return;
      const std::size_t index = next.fetch_add(1);
      if (index >= count) return;
      transcodeOne(index);
    }
  };

  const unsigned threads = workerCount(options.workers, count);
  if (threads <= 1) {
    work();
  } else {
    std::vector<std::jthread> pool;
    pool.reserve(threads - 1);
    try {
      for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    } catch (const std::system_error& error) {
      Log::warn() << "page pool runs with fewer threads: " << error.what();
    }
    work();  // the calling thread takes its share too
  }

  // Pages after a skipped one move down to close the gap. Going up the list,
  // a page's new index is below its old one and above every name already
  // taken, so no rename lands on a file still to be moved.
  TranscodedPages result;
  result.entries.reserve(count);
  for (std::size_t i = 0; i < count && state[i] != Pending; ++i) {
    if (state[i] == Skipped) {
      result.skipped.push_back(pages[i]);
      continue;
    }
    const std::size_t stored = result.entries.size();
    const std::string name = pageFileName(stored, pages[i]);
    if (stored != i && ::rename(NSFileManager::join(destinationFolder, pageFileName(i, pages[i])).c_str(),
                                NSFileManager::join(destinationFolder, name).c_str()) != 0) {
      result.complete = false;
      return result;
    }
    result.entries.push_back({std::to_string(stored), name});
  }
  result.complete = !failed;

  // The first page was no image: the cover comes from the first page stored.
  if (result.complete && !result.entries.empty() && state[0] == Skipped) {
    const std::size_t first = static_cast<std::size_t>(
        std::find(state.begin(), state.end(), Written) - state.begin());
    const PixelReservation bytesHeld(*bytesBudget, pageSize(first));
    const Data bytes = readPage(first);
    const PixelReservation reservation(*budget, decodedPixels(bytes, true, options.maxPagePixels));
    if (!writePageFile(NSFileManager::join(destinationFolder, LocalComicCoverFileName),
                       encodeCover(decodePage(bytes, true, options.maxPagePixels)))) {
      result.complete = false;
    }
  }
  return result;
}
