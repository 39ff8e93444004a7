/*
 * Collects the style sheets and pictures a page names. want() queues a URL and posts
 * startQueued(), which issues the requests; answers reach sheetArrived() or imageArrived(), which
 * store what is usable and let report() post one callback for several arrivals. Blocks hold a weak
 * pointer to Shared, whose owner leads back to the loader; reset() replaces that record, so late
 * answers for the old page reach nobody. The members have no lock, so another thread works on a
 * snapshot() instead.
 */
#include "ui/WebResourceLoader.h"

#include "foundation/Dispatch.h"
#include "foundation/TextEncoding.h"
#include "net/HttpRequest.h"
#include "net/RemoteImageLoader.h"

struct WebResourceLoader::Shared {
  WebResourceLoader* owner = nullptr;  // nulled when the loader resets or goes
};

namespace {
// Adds nothing of its own: the object's identity is what lets cancelForRequester() pick out this
// loader's downloads.
class PageImageRequester : public RemoteImageRequester {};

bool isHttp(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }
}  // namespace

WebResourceLoader::WebResourceLoader()
    : shared_(std::make_shared<Shared>(Shared{this})), requester_(std::make_shared<PageImageRequester>()) {}

WebResourceLoader::~WebResourceLoader() {
  // Cleared before the cancels: a block run from inside cancel() would otherwise reach
  // sheetArrived() and erase from the map being walked.
  shared_->owner = nullptr;
  for (auto& [url, request] : pendingSheets_) request->cancel();
  RemoteImageLoader::shared().cancelForRequester(requester_);
}

void WebResourceLoader::reset() {
  shared_->owner = nullptr;
  shared_ = std::make_shared<Shared>(Shared{this});
  for (auto& [url, request] : pendingSheets_) request->cancel();
  pendingSheets_.clear();
  RemoteImageLoader::shared().cancelForRequester(requester_);
  pendingImages_.clear();
  queued_.clear();
  sheets_.clear();
  images_.clear();
  imageBytes_ = 0;
  asked_.clear();
  // The flags must fall too: blocks already posted find no owner and cannot clear them, and a
  // startPosted_ left true would keep the new page's queue from starting.
  startPosted_ = sheetsReportPosted_ = imagesReportPosted_ = false;
}

const std::string* WebResourceSnapshot::styleSheet(const std::string& url) const {
  auto found = sheets.find(url);
  return found == sheets.end() ? nullptr : &found->second;
}

UIImage::Ptr WebResourceSnapshot::image(const std::string& url) const {
  auto found = images.find(url);
  return found == images.end() ? nullptr : found->second;
}

std::shared_ptr<WebResourceSnapshot> WebResourceLoader::snapshot() const {
  auto copy = std::make_shared<WebResourceSnapshot>();
  copy->sheets = sheets_;
  copy->images = images_;
  return copy;
}

// The pointer leads into sheets_; adding other sheets leaves it valid, reset() does not.
const std::string* WebResourceLoader::styleSheet(const std::string& url) const {
  auto found = sheets_.find(url);
  return found == sheets_.end() ? nullptr : &found->second;
}

UIImage::Ptr WebResourceLoader::image(const std::string& url) const {
  auto found = images_.find(url);
  return found == images_.end() ? nullptr : found->second;
}

void WebResourceLoader::want(const std::string& url, bool styleSheet) {
  if (!isHttp(url) || asked_.count(url)) return;
  // Queued, loading and held entries of one kind share its limit: with 2 sheets queued, 10 loading
  // and 20 held, another is refused. A refused URL is not put in asked_, so it can be asked for
  // again once a failure frees a place.
  std::size_t sameKind = 0;
  for (const auto& [queuedURL, sheet] : queued_) sameKind += sheet == styleSheet;
  sameKind += styleSheet ? pendingSheets_.size() + sheets_.size() : pendingImages_.size() + images_.size();
  if (sameKind >= (styleSheet ? kMaxStyleSheets : kMaxImages)) return;
  asked_.insert(url);
  queued_.emplace_back(url, styleSheet);
  if (startPosted_) return;
  startPosted_ = true;
  std::weak_ptr<Shared> weak = shared_;
  Dispatch::asyncMain([weak] {
    if (auto shared = weak.lock(); shared && shared->owner) shared->owner->startQueued();
  });
}

void WebResourceLoader::startQueued() {
  startPosted_ = false;
  // Taken out first, so that a want() made while the requests start fills a fresh queue and not
  // the one being walked.
  const auto queued = std::move(queued_);
  queued_.clear();
  std::weak_ptr<Shared> weak = shared_;
  for (const auto& [url, sheet] : queued) {
    if (sheet) {
      auto request = HttpRequest::requestWithURL(url);
      request->setKind(HttpRequestKind::WebPage);
      request->setMaxBodyBytes(kMaxStyleSheetBytes, HttpBodyLimit::KeepStart);
      request->setTimeOutSeconds(kStyleSheetTimeout);
      request->setUseCookiePersistence(false);
      const std::string address = url;
      request->setCompletionBlock([weak, address](const std::shared_ptr<HttpRequest>& done) {
        auto shared = weak.lock();
        if (!shared || !shared->owner) return;
        const Data& body = done->responseData();
        std::string text;
        // A body cut at the size limit is dropped whole, like a failure, so the page is not styled
        // by half a sheet.
        if (done->response().isSuccess() && !done->response().truncated)
          text = TextEncoding::repairUtf8(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        shared->owner->sheetArrived(address, std::move(text));
      });
      request->setFailedBlock([weak, address](const std::shared_ptr<HttpRequest>&) {
        if (auto shared = weak.lock(); shared && shared->owner) shared->owner->sheetArrived(address, "");
      });
      pendingSheets_[url] = request;
      request->startAsynchronous();
    } else {
      // Entered before the download starts, so that even an immediate answer finds it to erase.
      pendingImages_.insert(url);
      const std::string address = url;
      RemoteImageLoader::shared().downloadWithURL(
          url, requester_, RemoteImageCacheMemoryOnly,
          [weak, address](const UIImage::Ptr& image, bool) {
            if (auto shared = weak.lock(); shared && shared->owner) shared->owner->imageArrived(address, image);
          },
          [weak, address](const Error&) {
            if (auto shared = weak.lock(); shared && shared->owner) shared->owner->imageArrived(address, nullptr);
          });
    }
  }
}

void WebResourceLoader::sheetArrived(const std::string& url, std::string text) {
  pendingSheets_.erase(url);
  // A sheet that failed counts as empty: the page is not parsed again for it.
  if (text.empty()) return;
  sheets_[url] = std::move(text);
  report(true);
}

void WebResourceLoader::imageArrived(const std::string& url, const UIImage::Ptr& image) {
  pendingImages_.erase(url);
  if (!image) return;
  // Four bytes a pixel: 1000 by 500 costs 2,000,000. The factors are widened before multiplying. A
  // picture that does not fit is dropped unreported and stays in asked_, so it is not fetched
  // again, while a smaller one may still fit.
  const std::uint64_t cost = std::uint64_t(image->pixelWidth()) * std::uint64_t(image->pixelHeight()) * 4;
  if (imageBytes_ + cost > RemoteImageLoader::shared().memoryCacheLimit()) return;  // the page holds enough
  imageBytes_ += cost;
  images_[url] = image;
  report(false);
}

void WebResourceLoader::report(bool sheets) {
  bool& posted = sheets ? sheetsReportPosted_ : imagesReportPosted_;
  if (posted) return;
  posted = true;
  std::weak_ptr<Shared> weak = shared_;
  Dispatch::asyncMain([weak, sheets] {
    auto shared = weak.lock();
    if (!shared || !shared->owner) return;
    // The flag falls before the callback runs, so an arrival during the callback posts a new
    // report.
    WebResourceLoader& self = *shared->owner;
    (sheets ? self.sheetsReportPosted_ : self.imagesReportPosted_) = false;
    auto& callback = sheets ? self.onStyleSheetsChanged : self.onImagesChanged;
    if (callback) callback();
  });
}
