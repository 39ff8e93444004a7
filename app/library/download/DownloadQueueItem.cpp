#include "library/download/DownloadQueueItem.h"

#include "QuoralSDK/QKFileIO.h"
#include "common/Utils.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "library/download/ChapterDescription.h"
#include "library/shelf/BookshelfManager.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"

std::shared_ptr<DownloadQueueItem> DownloadQueueItem::create(ChapterDownloadItem chapterItem,
                                                             std::weak_ptr<DownloadQueueItemDelegate> queue) {
  return std::shared_ptr<DownloadQueueItem>(new DownloadQueueItem(std::move(chapterItem), std::move(queue)));
}

DownloadQueueItem::DownloadQueueItem(ChapterDownloadItem chapterItem, std::weak_ptr<DownloadQueueItemDelegate> queue)
    : chapterItem_(std::move(chapterItem)), queue_(std::move(queue)) {
  if (chapterItem_.isValid()) chapterId_ = chapterItem_.chapterId().value_or("");
  folder_ = ChapterDownloadItem::downloadDirectoryPathWithChapterId(chapterId_);
}

DownloadQueueItem::~DownloadQueueItem() { cancelRequests(); }

void DownloadQueueItem::cancelRequests() {
  if (auto next = next_.lock()) next->cancel();
  if (auto request = request_.lock()) request->cancel();
  next_.reset();
  request_.reset();
  requestPage_.reset();
  nextPage_.reset();
}

// ---------------------------------------------------------------- start

void DownloadQueueItem::startDownload() {
  if (!isActive()) return;
  auto self = shared_from_this();
  ChapterDownloadItem::notifyStateChangedWithChapterId(chapterId_, ChapterDownloadStateDownloading);
  if (!isActive()) return;
  folderScan_.reset();  // a start reads the folder afresh
  if (pagesInfo_) {
    downloadChapterPages();
    return;
  }
  // A description left by an earlier attempt is reused when it is usable;
  // an unusable one is fetched again rather than trusted.
  const std::string descPath = ChapterDownloadItem::actualDownloadDirectoryPathWithChapterId(chapterId_) + "/" +
                               ChapterDescriptionFileName;
  if (auto stored = ChapterDescription::readFile(descPath); stored && ChapterDescription::isUsable(*stored)) {
    pagesInfo_ = std::move(*stored);
    folderScan_.reset();
    downloadChapterPages();
    return;
  }
  downloadChapterDesc();
}

std::shared_ptr<HttpRequest> DownloadQueueItem::makeDownloadRequest(const std::string& url,
                                                                    const std::string& destination) {
  auto request = HttpRequest::requestWithURL(url);
  request->setKind(HttpRequestKind::FileDownload);
  Utils::addCommonHeaderWithRequest(*request);
  request->setDownloadDestinationPath(destination);
  request->setAllowResumeForFileDownloads(false);
  request->setQueuePriority(HttpPriorityNormal);
  return request;
}

// ---------------------------------------------------------------- description

void DownloadQueueItem::downloadChapterDesc() {
  if (!isActive()) return;
  const std::string url = chapterItem_.isValid() ? chapterItem_.downloadUrl().value_or("") : "";
  const std::string destination = ChapterDownloadItem::actualDownloadDirectoryPathWithChapterId(chapterId_) + "/" +
                                  ChapterDescriptionFileName;
  auto request = makeDownloadRequest(url, destination);
  request_ = request;
  requestPage_.reset();
  std::weak_ptr<DownloadQueueItem> weak = weak_from_this();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>&) {
    if (auto self = weak.lock()) self->descriptionArrived();
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    if (auto self = weak.lock()) self->requestFailed(failed);
  });
  request->startAsynchronous();
}

void DownloadQueueItem::descriptionArrived() {
  request_.reset();
  if (!isActive()) return;
  auto self = shared_from_this();
  const std::string path = ChapterDownloadItem::actualDownloadDirectoryPathWithChapterId(chapterId_) + "/" +
                           ChapterDescriptionFileName;
  auto description = ChapterDescription::readFile(path);
  if (!description || !ChapterDescription::isUsable(*description)) {
    // Not text, not JSON or no pages: nothing could be read offline, so the
    // chapter fails and the bad copy is not kept for the next attempt.
    Log::warn() << "download: unusable description for chapter " << chapterId_;
    (void)QKFileIO::delFile(path);
    failChapter();
    return;
  }
  pagesInfo_ = std::move(*description);
  folderScan_.reset();
  // The first page goes out before the description's marker is set.
  const Step step = startNextStep();
  QKFileIO::addSkipBackupAttributeToPath(path);
  finishStep(step);
}

// ---------------------------------------------------------------- pages

void DownloadQueueItem::downloadChapterPages() { finishStep(startNextStep()); }

DownloadQueueItem::Step DownloadQueueItem::startNextStep() {
  if (!isActive() || !pagesInfo_) return Step::Stop;
  // The folder is read in full once per description; after that each page
  // is counted as it lands (pageArrived).
  if (!folderScan_) {
    folderScan_ = ChapterFolderScan::scan(*pagesInfo_,
                                          ChapterDownloadItem::actualDownloadDirectoryPathWithChapterId(chapterId_));
  }
  const ChapterFolderScan& scan = *folderScan_;
  if (scan.consideredPageCount == 0) return Step::Fail;
  if (scan.isComplete()) return Step::Complete;
  const std::size_t index = *scan.firstMissingIndex;
  if (shortArrivals_[index] >= kMaxPageAttempts) {
    Log::warn() << "download: page " << index << " of chapter " << chapterId_ << " stays shorter than declared";
    return Step::Fail;
  }
  const Json* pages = pagesInfo_->contains("page") ? &(*pagesInfo_)["page"] : nullptr;
  auto pageInfo = [&](std::size_t at) { return pages && at < pages->size() ? (*pages)[at] : Json(); };
  // The page may already be on its way, queued behind the one that landed.
  auto running = request_.lock();
  if (!running || requestPage_ != index) {
    cancelRequests();
    downloadChapterPageWithIndex(index, pageInfo(index));
    if (!isActive()) return Step::Stop;
    requestPage_ = index;
  }
  // The following missing page is queued to start the moment this one has
  // arrived, so the transfers never wait for this thread between pages.
  if (next_.expired()) {
    std::optional<std::size_t> following;
    for (std::size_t at = index + 1; at < scan.intactPages.size(); ++at) {
      if (!scan.intactPages[at]) {
        following = at;
        break;
      }
    }
    if (following) {
      auto current = request_.lock();
      auto next = makePageRequest(*following, pageInfo(*following));
      // Only behind a page that arrives at its declared size: a short one is
      // asked for again first.
      const std::int64_t declared = index < scan.declaredSizes.size() ? scan.declaredSizes[index] : 0;
      // When the page has already ended, the following one waits for its
      // handling like the first page did.
      if (current && HttpClient::shared().startAfter(next, current, declared)) {
        next_ = next;
        nextPage_ = following;
      }
    }
  }
  return Step::Page;
}

void DownloadQueueItem::finishStep(Step step) {
  if (step == Step::Stop || !folderScan_) return;
  auto self = shared_from_this();
  const std::int64_t intactSize = folderScan_->intactSize;
  const std::int64_t totalSize = folderScan_->totalSize;
  if (chapterItem_.isValid()) {
    chapterItem_.setTotalPageCount(folderScan_->declaredPageCount);
    chapterItem_.setDownloadedPageCount(folderScan_->intactPageCount);
    chapterItem_.setTotalPageSize(totalSize);
    chapterItem_.setDownloadedPageSize(intactSize);
    // A step that ends the chapter leaves its counts to the save of the
    // final state that follows (failChapter, completeChapter): one store
    // write for both.
    const bool ends = step == Step::Fail || step == Step::Complete;
    if (!ends) {
      if (auto context = BookshelfManager::sharedManager()->threadSafetyMOC()) (void)context->save();
    }
  }
  ChapterDownloadItem::notifyDownloadingWithChapterId(chapterId_, intactSize, totalSize);
  if (!isActive()) return;
  if (step == Step::Fail) failChapter();
  if (step == Step::Complete) completeChapter();
}

std::string DownloadQueueItem::pagePath(std::size_t index) const {
  return folder_ + "/" + ChapterDownloadItem::pageFileName(static_cast<int>(index));
}

void DownloadQueueItem::downloadChapterPageWithIndex(std::size_t index, const Json& pageInfo) {
  if (!isActive()) return;
  auto request = makePageRequest(index, pageInfo);
  request_ = request;
  requestPage_ = index;
  request->startAsynchronous();
}

std::shared_ptr<HttpRequest> DownloadQueueItem::makePageRequest(std::size_t index, const Json& pageInfo) {
  std::string url;
  if (pageInfo.is_object() && pageInfo.contains("mobileImgUrl") && pageInfo["mobileImgUrl"].is_string()) {
    url = pageInfo["mobileImgUrl"].get<std::string>();
  }
  // The HTTP client creates the folder if it has gone since the scan.
  auto request = makeDownloadRequest(url, pagePath(index));
  std::weak_ptr<DownloadQueueItem> weak = weak_from_this();
  request->setCompletionBlock([weak, index](const std::shared_ptr<HttpRequest>&) {
    if (auto self = weak.lock()) self->pageArrived(index);
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    if (auto self = weak.lock()) self->requestFailed(failed);
  });
  return request;
}

void DownloadQueueItem::pageArrived(std::size_t index) {
  // The queued page, if any, is now the one in flight.
  request_ = next_;
  requestPage_ = nextPage_;
  next_.reset();
  nextPage_.reset();
  if (!isActive()) return;
  if (folderScan_) {
    folderScan_->recheckPage(index, folder_);
    if (index < folderScan_->intactPages.size() && !folderScan_->intactPages[index]) ++shortArrivals_[index];
  }
  // The next page goes out first; the landed page's marker, the record and
  // the announcement follow while it transfers. Pages and announcements
  // keep their order.
  const Step step = startNextStep();
  QKFileIO::addSkipBackupAttributeToPath(pagePath(index));
  finishStep(step);
}

// ---------------------------------------------------------------- endings

void DownloadQueueItem::requestFailed(const std::shared_ptr<HttpRequest>& request) {
  if (request && request->isCancelled()) return;
  // A page queued behind the failed one never runs.
  if (auto next = next_.lock()) next->cancel();
  next_.reset();
  nextPage_.reset();
  request_.reset();
  requestPage_.reset();
  if (!isActive()) return;
  if (request && request->error()) {
    Log::warn() << "download: chapter " << chapterId_ << " failed: " << request->error()->message;
  }
  failChapter();
}

void DownloadQueueItem::failChapter() {
  auto self = shared_from_this();
  finished_ = true;
  if (auto queue = queue_.lock()) queue->notifyChapterDownloadFailed(self);
  ChapterDownloadItem::notifyStateChangedWithChapterId(chapterId_, ChapterDownloadStateFailed);
}

void DownloadQueueItem::completeChapter() {
  auto self = shared_from_this();
  finished_ = true;
  if (auto queue = queue_.lock()) queue->notifyChapterDownloadComplete(self);
  ChapterDownloadItem::notifyStateChangedWithChapterId(chapterId_, ChapterDownloadStateComplete);
  performDownloadCompleteStatistics(chapterId_);
}

void DownloadQueueItem::cancelDownloadAndSetState(int state) {
  auto self = shared_from_this();
  cancelled_ = true;
  ChapterDownloadItem::notifyStateChangedWithChapterId(chapterId_, state);
  cancelRequests();
}

void DownloadQueueItem::performDownloadCompleteStatistics(const std::string& chapterId) {
  auto request = HttpRequest::requestWithURL("http://" + NSBundle::mainBundle().buildSetting("KLStatisticsHost") +
                                             "/index.php/phclient/setDownload");
  Utils::addCommonHeaderWithRequest(*request);
  request->addPostValue("source", PostSourceTag);
  request->addPostValue("chapterId", chapterId);
  request->startAsynchronous();
}
