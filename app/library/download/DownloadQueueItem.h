#pragma once
// One running download of one chapter. It fetches the chapter description
// into "info.bin" (or reuses one from an earlier attempt), then always the
// first page that is not yet intact, so an interrupted download resumes
// where it stopped. The following missing page is queued behind it on the
// HTTP client, which starts it as soon as the first has arrived complete
// (2xx, at least its declared size), without waiting for this thread. After
// every step it stores the counts and sizes on the record (the download
// screen shows a row's progress from it) and posts the progress; the last
// step's counts are saved together with the chapter's final state. When
// every page is intact it tells the queue, marks the chapter complete (4)
// and posts the download statistic.
// A failed request, or a description that lists no pages, fails the chapter
// (5). There is no retry beyond a bounded repeat of a page that arrives
// shorter than declared.
//
// Files arrive through the HTTP client's temporary path and are moved into
// place only when complete with a 2xx status; an error answer is never
// stored. Requests go through the common headers, which carry account data
// only to the comic service's own hosts.
//
// The queue's running list owns the task. Request handlers hold it weakly;
// destroying the task cancels its request without running handlers.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Types.h"
#include "library/download/ChapterDescription.h"
#include "library/download/ChapterDownloadItem.h"

class HttpRequest;
class DownloadQueueItem;

// What the task tells its queue (DownloadManager).
class DownloadQueueItemDelegate {
 public:
  virtual ~DownloadQueueItemDelegate() = default;
  virtual void notifyChapterDownloadComplete(const std::shared_ptr<DownloadQueueItem>& item) = 0;
  virtual void notifyChapterDownloadFailed(const std::shared_ptr<DownloadQueueItem>& item) = 0;
};

class DownloadQueueItem : public std::enable_shared_from_this<DownloadQueueItem> {
 public:
  // How many times one page is requested before a page that keeps arriving
  // shorter than its declared size fails the chapter.
  static constexpr int kMaxPageAttempts = 3;

  // A task for the record, not started (initWithChapterItem:).
  static std::shared_ptr<DownloadQueueItem> create(ChapterDownloadItem chapterItem,
                                                   std::weak_ptr<DownloadQueueItemDelegate> queue = {});
  ~DownloadQueueItem();
  DownloadQueueItem(const DownloadQueueItem&) = delete;
  DownloadQueueItem& operator=(const DownloadQueueItem&) = delete;

  const ChapterDownloadItem& chapterItem() const { return chapterItem_; }
  // The chapter id, kept from creation (usable after the record is gone).
  const std::string& chapterId() const { return chapterId_; }
  // The parsed description; nullopt until it has been read.
  const std::optional<Json>& pagesInfo() const { return pagesInfo_; }
  // The request in flight, or nullptr.
  std::shared_ptr<HttpRequest> request() const { return request_.lock(); }
  bool isFinished() const { return finished_; }

  // Sets the chapter to 2, then scans with the known or stored description,
  // or fetches it.
  void startDownload();
  void downloadChapterDesc();
  // Asks for the first page that is not intact, then stores counts and
  // sizes and posts the progress; completes the chapter when none is left.
  void downloadChapterPages();
  void downloadChapterPageWithIndex(std::size_t index, const Json& pageInfo);
  // POSTs "source" and "chapterId" to the statistics host's setDownload.
  static void performDownloadCompleteStatistics(const std::string& chapterId);
  // Stores and announces `state`, then cancels the request in flight
  // without its handlers. The task does nothing more afterwards.
  void cancelDownloadAndSetState(int state);

 private:
  DownloadQueueItem(ChapterDownloadItem chapterItem, std::weak_ptr<DownloadQueueItemDelegate> queue);

  void descriptionArrived();
  void pageArrived(std::size_t index);
  void requestFailed(const std::shared_ptr<HttpRequest>& request);
  // One step of the page loop: startNextStep asks for the first page that
  // is not intact (or finds the chapter complete or failed), finishStep
  // stores the counts, announces them and ends the chapter when due.
  enum class Step { Stop, Page, Fail, Complete };
  Step startNextStep();
  void finishStep(Step step);
  std::string pagePath(std::size_t index) const;
  void failChapter();
  void completeChapter();
  std::shared_ptr<HttpRequest> makePageRequest(std::size_t index, const Json& pageInfo);
  // Cancels the page in flight and the one queued behind it.
  void cancelRequests();
  std::shared_ptr<HttpRequest> makeDownloadRequest(const std::string& url, const std::string& destination);
  bool isActive() const { return !cancelled_ && !finished_; }

  ChapterDownloadItem chapterItem_;
  std::string chapterId_;
  std::string folder_;  // the chapter's folder, named once (the name is a digest)
  std::weak_ptr<DownloadQueueItemDelegate> queue_;
  std::optional<Json> pagesInfo_;
  // The pages' state, read in full once per description and then updated
  // page by page.
  std::optional<ChapterFolderScan> folderScan_;
  std::weak_ptr<HttpRequest> request_;  // the HTTP client keeps it alive while it runs
  std::optional<std::size_t> requestPage_;  // the page request_ fetches
  // The following missing page, queued to start when request_ completes.
  std::weak_ptr<HttpRequest> next_;
  std::optional<std::size_t> nextPage_;
  // Arrivals of each page that were shorter than declared.
  std::map<std::size_t, int> shortArrivals_;
  bool cancelled_ = false;
  bool finished_ = false;
};
