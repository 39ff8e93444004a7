// The page view: the three openings, the description and page image
// requests, the page cache, fetching ahead, retries, the waiting view and
// the quit alert.
#include <algorithm>
#include <cstdio>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/DelayedPerform.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSUserDefaults.h"
#include "library/download/ChapterDownloadItem.h"
#include "library/download/DownloadManager.h"
#include "library/shelf/ShelfPaths.h"
#include "net/HttpRequest.h"
#include "reader/CartoonPlayView.h"
#include "reader/PageImageDecoder.h"
#include "ui/UIWindow.h"
#include "widgets/ProgressHUD.h"

namespace {

std::string localized(const std::string& key) { return NSBundle::mainBundle().localizedString(key); }

// An id that may not become part of a file name counts as missing.
std::string pathSafeId(const std::string& id) {
  return ShelfPaths::isSafePathComponent(id) ? id : std::string(CartoonPlayView::kMissingIdText);
}

// An empty file counts as unreadable, so callers test one optional and a zero-length description
// or page image is handled like a missing one.
std::optional<Data> readWholeFile(const std::string& path) {
  auto bytes = NSFileManager::defaultManager().contentsAtPath(path);
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

}  // namespace

// ---------------------------------------------------------------- openings

void CartoonPlayView::beginChapterOpening(ReadType type) {
  // Work handed to a worker by storeArrivingPage carries the generation it started under. Raising
  // it here makes such late results fail the main-thread check, even when the new chapter has the
  // same read type and page indices.
  ++pageArrivalGeneration_;
  dropPageDecode();
  readType_ = type;
  imgReqCount_ = 0;
  pageList_.clear();
  maxPage_ = 0;
  readPageDic_ = Json::object();
}

void CartoonPlayView::showComicContent(const std::string& url, bool isRecent) {
  (void)isRecent;
  beginChapterOpening(ReadTypeOnline);
  // The flag stays up over two requests, the description and then the first page image, and
  // moveNext and movePrevious return at once while it is set. Each way out has to lower it:
  // pageImageArrived, pageImageFailed, descriptionFailed or the shortcut for a page already on
  // disk.
  isRequesting_ = true;
  sendDataRequest(url);
  if (auto target = delegate()) {
    target->setHidePageLabel(true);
    target->addEndRecommentView();
  }
}

void CartoonPlayView::showLocalComicContent(const std::string& folder) {
  beginChapterOpening(ReadTypeDownloaded);
  pageFlag_ = true;
  // Has to be set before any page is looked up, because imageFileName builds the paths of a
  // downloaded chapter from this folder.
  locationFilePath_ = folder;
  if (auto target = delegate()) target->addEndRecommentView();
  const std::string descriptionPath = folder + "/" + ChapterDescriptionFileName;
  if (!isExistFile(descriptionPath)) {
    showQuitAlert(ChapterMissingText);
    return;
  }
  // An unreadable description, or one without pages, is as lost as a
  // missing one: the reader must not wait on a page that never comes.
  const auto bytes = readWholeFile(descriptionPath);
  if (!bytes || !parseJsoinProcess(*bytes)) {
    if (auto target = delegate()) target->disappearLoadingView();
    showQuitAlert(ChapterMissingText);
    return;
  }
  if (auto target = delegate()) target->disappearLoadingView();
  clampStartPage();
  // Equal indices mark the coming arrival as the page on display, so storeArrivingPage decodes it
  // and pageArrived draws it.
  downloadPageIndex_ = displayPageIndex_;
  // There are no bytes to pass: the page already lies in the folder, so storeArrivingPage writes
  // nothing and only decodes the file.
  addDownloadImage(std::nullopt);
}

// An imported comic has no description to parse: the paths themselves become the page list, with
// the local path standing in imageUrl. Copying into the page cache then runs one page at a time
// through fetchImportedPage.
void CartoonPlayView::showImportComic(const std::vector<std::string>& paths) {
  beginChapterOpening(ReadTypeImported);
  importArray_ = paths;
  maxPage_ = static_cast<int>(paths.size());
  pageFlag_ = true;
  hideMenu_ = false;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    PageInfo page;
    page.index = static_cast<std::int32_t>(i);
    page.imageUrl = paths[i];
    page.background = UIColor::blackColor();
    pageList_.push_back(std::move(page));
  }
  // Works on pageList_, so it has to follow the loop that fills it, and downloadPageIndex_ has to
  // be taken from the clamped value afterwards.
  clampStartPage();
  downloadPageIndex_ = displayPageIndex_;
  if (auto target = delegate()) {
    target->setSliderMaxPage(maxPage_);
    target->downloadCachePage(static_cast<unsigned>(maxPage_));
    target->setCurrPage(displayPageIndex_ + 1);
  }
  if (!pageList_.empty()) fetchImportedPage();
  if (auto target = delegate()) target->performHideMenu();
}

// Moves a start page that lies past the end back to the last page. moveNext compares
// shouldReadPageNo_ with the number of pages read, so it grows by the same distance: with 10 pages
// and a start index of 12 it rises by 3 and the index becomes 9. An empty list is left alone, as
// the index would otherwise become -1.
void CartoonPlayView::clampStartPage() {
  const int count = static_cast<int>(pageList_.size());
  if (count == 0 || displayPageIndex_ < count) return;
  // A start page past the end shows the last page.
  shouldReadPageNo_ += displayPageIndex_ - (count - 1);
  displayPageIndex_ = count - 1;
}

// ------------------------------------------------------------ description

void CartoonPlayView::sendDataRequest(const std::string& url) {
  auto request = HttpRequest::requestWithURL(url);
  RequestFailureLog::nameRequest(*request, "chapter description");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  request->addRequestHeader("referer", NSBundle::mainBundle().buildSetting("KLApiHost"));
  Utils::addDefalutPostDataRequest(*request);
  // The blocks hold the view weakly: the view keeps the request and the request keeps its blocks,
  // so a strong pointer would tie them into a cycle. A reply that lands after the view is gone
  // does nothing.
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  request->setCompletionBlock([weakSelf](const std::shared_ptr<HttpRequest>& done) {
    auto self = weakSelf.lock();
    if (!self) return;
    self->descriptionReq_.reset();
    // An error answer is no description, whatever its body holds.
    if (!RequestFailureLog::statusOk(*done)) return self->descriptionFailed();
    if (!self->parseJsoinProcess(done->responseData())) {
      RequestFailureLog::unusable(*done, "the reply is not a chapter description");
      self->descriptionFailed();
      return;
    }
    // The page count is known only once the description is parsed, so the start page is clamped
    // here and before the first lookup by index.
    self->clampStartPage();
    self->downloadPageIndex_ = self->displayPageIndex_;
    // A page the download queue already holds needs no request.
    if (self->pageFileOnDisk(self->displayPageIndex_)) {
      if (auto target = self->delegate()) target->disappearLoadingView();
      // This path skips pageImageArrived, which otherwise lowers the flag. Left up, it would block
      // the moves in both directions.
      self->isRequesting_ = false;
      self->addDownloadImage(std::nullopt);
      return;
    }
    const auto pageUrl = self->getPageUrl(self->displayPageIndex_);
    if (!pageUrl || pageUrl->empty()) {
      // The page on display can never arrive: fail instead of waiting.
      self->descriptionFailed();
      return;
    }
    // isRequesting_ stays set here on purpose of the flow: the first page is still on its way, and
    // its arrival or failure lowers the flag.
    self->sendDownLoadImageRequest(*pageUrl);
  });
  request->setFailedBlock([weakSelf](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (auto self = weakSelf.lock()) {
      self->descriptionReq_.reset();
      self->descriptionFailed();
    }
  });
  descriptionReq_ = request;
  request->startAsynchronous();
}

// Shared end for a chapter that cannot be shown: a failed or unusable description, and also a
// displayed page without an image URL, which fetchDisplayedPage sends here. The page label and
// slider fall back to a single page before the quit alert goes up.
void CartoonPlayView::descriptionFailed() {
  if (auto target = delegate()) target->disappearLoadingView();
  removeWaitingView();
  if (auto target = delegate()) {
    target->setTCLabel(0);
    target->setCurrPage(1);
    target->setSliderMaxPage(1);
    target->downloadCachePage(0);
    target->showTCControlView(false);
  }
  isRequesting_ = false;
  showQuitAlert(localized("NetFailed"));
}

// ------------------------------------------------------------ page images

void CartoonPlayView::sendDownLoadImageRequest(const std::string& url) {
  // One page image request runs at a time. A new one replaces the old, so a jump takes over from
  // fetching ahead instead of competing with it.
  if (imageDLoadReq_) {
    imageDLoadReq_->cancel();
    imageDLoadReq_.reset();
  }
  // Tested after the cancel: an empty URL still stops the running request but starts nothing,
  // which ends fetching ahead at that page.
  if (url.empty()) return;
  auto request = HttpRequest::requestWithURL(url);
  RequestFailureLog::nameRequest(*request, "page image");
  request->setKind(HttpRequestKind::ChapterPage);
  // Account headers go only to the comic service's own hosts.
  Utils::addCommonHeaderWithRequest(*request);
  request->setTag(kPageImageRequestTag);
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  request->setCompletionBlock([weakSelf](const std::shared_ptr<HttpRequest>& done) {
    auto self = weakSelf.lock();
    if (!self) return;
    // An error page is no page image: it is a failure and never cached.
    if (RequestFailureLog::statusOk(*done)) {
      self->pageImageArrived(done);
    } else {
      // An HTTP error answer takes the same retry path as a broken connection.
      self->pageImageFailed(done);
    }
  });
  request->setFailedBlock([weakSelf](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (auto self = weakSelf.lock()) self->pageImageFailed(failed);
  });
  imageDLoadReq_ = request;
  request->startAsynchronous();
}

void CartoonPlayView::pageImageArrived(const std::shared_ptr<HttpRequest>& request) {
  isPageJumpRequesting_ = false;
  // Compared by identity, so a late reply cannot drop the handle of a newer request.
  if (imageDLoadReq_ == request) imageDLoadReq_.reset();
  // An opening has emptied the list and the bytes belong to no page. Returning before
  // isRequesting_ is lowered keeps moves blocked while an online opening still waits for its
  // description.
  if (pageList_.empty()) return;
  if (auto target = delegate()) target->disappearLoadingView();
  isRequesting_ = false;
  // The reply carries no page index. The bytes are stored under downloadPageIndex_, so that member
  // has to name the requested page until the reply has been handled.
  addDownloadImage(request->responseData());
  if (auto target = delegate()) target->setTCControlBtnEnable(true);
}

// Repeats the request for downloadPageIndex_ until the failure count reaches the limit. Were the
// limit 3, the first two failures would each send the request again and the third would go on to
// the code below. What happens then depends on whether the page is the one on display.
void CartoonPlayView::pageImageFailed(const std::shared_ptr<HttpRequest>& request) {
  if (auto target = delegate()) target->disappearLoadingView();
  isRequesting_ = false;
  if (imageDLoadReq_ == request) imageDLoadReq_.reset();
  ++imgReqCount_;
  if (imgReqCount_ < kPageImageFailureLimit) {
    const auto url = getPageUrl(downloadPageIndex_);
    sendDownLoadImageRequest(url.value_or(""));
    return;
  }
  hideAllProgressOverlays();
  removeWaitingView();
  isPageJumpRequesting_ = false;
  // No alert is due, since the reader is looking at another page. The failed one is requested
  // again by fetchDisplayedPage if the reader moves to it while it is still not on disk.
  if (downloadPageIndex_ != displayPageIndex_) return;  // fetching ahead just stops
  imgReqCount_ = 0;
  if (auto target = delegate()) {
    target->setTCControlBtnEnable(false);
    target->disappearLoadingView();
  }
  removeWaitingView();
  if (auto target = delegate()) {
    target->downloadCachePage(0);
    target->showTCControlView(false);
  }
  showQuitAlert(localized("NetFailed"));
}

// Clears the overlays and passes the page on. Bytes are dropped for a downloaded chapter, whose
// folder is read but not written here.
void CartoonPlayView::addDownloadImage(const std::optional<Data>& data) {
  removeWaitingView();
  hideAllProgressOverlays();
  storeArrivingPage(readType_ != ReadTypeDownloaded ? data : std::nullopt, std::string());
}

// Takes a page in one of three forms: bytes from the network, the path of an imported file, or
// neither when the page is already on disk. File work and decoding run on a worker, and the image
// comes back to pageArrived on the main thread. Everything the worker needs is worked out first
// and captured by value, so it does not read the view's changing state.
void CartoonPlayView::storeArrivingPage(std::optional<Data> bytes, const std::string& sourcePath) {
  const int index = downloadPageIndex_, shown = displayPageIndex_;
  const bool stores = bytes || !sourcePath.empty();
  const std::string writePath = stores ? imageFileName(index) : std::string();
  // The file the page on display is read from once this one is stored: the
  // download queue's copy first, as pageFileOnDisk answers.
  std::string showPath;
  // Only the page on display is decoded here. With index 4 arriving while page 3 is shown,
  // showPath stays empty and page 4 is merely stored.
  if (index == shown) showPath = pageFileOnDisk(shown).value_or(imageFileName(shown));
  if (!stores && showPath.empty()) {
    pageArrived(nullptr, std::string());  // nothing to write or to decode
    return;
  }
  // The page on display now comes from this arrival, not from a decode of
  // it started by a move.
  if (!showPath.empty()) {
    dropPageDecode();
    pageDecodePending_ = true;
  }
  const PageDecodeTarget target = decodeTargetForPage(shown);
  const int generation = pageArrivalGeneration_;
  const int type = readType_;
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  Dispatch::asyncGlobal([weakSelf, bytes = std::move(bytes), sourcePath, writePath, showPath, target, generation, type,
                         index, shown]() mutable {
    bool sourceRead = true;
    if (!sourcePath.empty()) {
      bytes = readWholeFile(sourcePath);
      sourceRead = bytes.has_value();
    }
    // The result can be ignored for the page on display: when showPath equals writePath it is
    // decoded from the bytes in memory, so it appears even if the write failed.
    if (bytes && !writePath.empty()) (void)NSFileManager::defaultManager().writeAtomically(writePath, *bytes);
    UIImage::Ptr image;
    if (!showPath.empty() && sourceRead) {
      // The bytes in hand are the file's when the page on display is the one written.
      image = bytes && showPath == writePath ? PageImageDecoder::decode(*bytes, target)
                                             : PageImageDecoder::decodeFile(showPath, target);
    }
    // Lets go of the encoded bytes on the worker, before the decoded image is handed over.
    bytes.reset();
    Dispatch::asyncMain([weakSelf, image, sourceRead, showPath, generation, type, index, shown] {
      auto self = weakSelf.lock();
      // A chapter change, or a move to another page meanwhile, leaves this
      // arrival stored but no longer the one to show or to fetch after.
      if (!self || self->pageArrivalGeneration_ != generation || self->readType_ != type ||
          self->downloadPageIndex_ != index || self->displayPageIndex_ != shown || self->pageList_.empty()) {
        return;
      }
      // Set only for an imported file that could not be read or was empty. Returning without
      // pageArrived also ends the chain that would copy the following pages.
      if (!sourceRead) {
        // A missing image file: the page on display is lost; ahead, stop.
        if (index == shown) {
          self->dropPageDecode();
          self->showQuitAlert(ChapterMissingText);
        }
        return;
      }
      self->pageArrived(image, showPath);
    });
  });
}

// Main-thread end of each arrival, for the page on display and for pages fetched ahead. The first
// kind is drawn, the second at most triggers decoding ahead; both then go on to loadImageCache,
// which starts the next fetch. The image is null for a page fetched ahead and for one that could
// not be decoded.
void CartoonPlayView::pageArrived(const UIImage::Ptr& image, const std::string& file) {
  if (readType_ == ReadTypeOnline) {
    if (auto target = delegate()) target->downloadCachePage(static_cast<unsigned>(downloadPageIndex_ + 1));
  }
  if (downloadPageIndex_ == displayPageIndex_) {
    dropPageDecode();
    if (auto target = delegate()) target->setHidePageLabel(false);
    // Keyed by page index, so seeing a page twice counts once. moveNext compares the size of this
    // table with shouldReadPageNo_ at the chapter's end.
    readPageDic_[std::to_string(displayPageIndex_)] = "yes";
    if (autoPlayMode_ == 1) {
      std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
      DelayedPerform::perform(this, "startAutoPlay", intervalTime_, [weakSelf] {
        if (auto self = weakSelf.lock()) self->startAutoPlay();
      });
    }
    if (!image) showQuitAlert(ChapterMissingText);
    currtImage_ = image;
    // Path and image change together: without an image the path is empty, so no path of an earlier
    // page is left behind.
    currtImagePath_ = currtImage_ ? file : std::string();
    resetMyImageView();
    drawArrivedPage();
    auto target = delegate();
    if (target && (readType_ == ReadTypeDownloaded || readType_ == ReadTypeOnline)) {
      auto& defaults = NSUserDefaults::standardUserDefaults();
      // boolForKey answers false for a key that was never stored, so the key is looked for first
      // and a missing setting means true.
      const bool alwaysShow = defaults.hasKey(AlwaysShowDefaultsKey) ? defaults.boolForKey(AlwaysShowDefaultsKey) : true;
      target->showTCControlView(hideMenu_ ? alwaysShow : false);
    }
    resetTCRequest();
    firstShowMenu_ = false;
    decodeAhead();
  } else if (downloadPageIndex_ == displayPageIndex_ + (keyLeftFlag_ ? -1 : 1) && !ahead_.image) {
    // The neighbour in the reading direction has just been stored and nothing is decoded ahead
    // yet. With page 3 on display that is page 4, or page 2 when keyLeftFlag_ is set.
    decodeAhead();
  }
  // A downloaded chapter has its pages in its folder, so there is nothing to fetch ahead.
  if (readType_ != ReadTypeDownloaded) loadImageCache();
}

// Walks from downloadPageIndex_ in the reading direction to the first page not on disk and fetches
// that one. With pages 4 and 5 stored and the index at 3, it stops at 6. The arrival of that page
// calls pageArrived, which calls this again, so pages are fetched in sequence.
void CartoonPlayView::loadImageCache() {
  const int step = keyLeftFlag_ ? -1 : 1;
  while (true) {
    downloadPageIndex_ += step;
    if (downloadPageIndex_ < 0 || downloadPageIndex_ >= static_cast<int>(pageList_.size())) {
      // Undoes the step that left the list, so the index stays on a real page: from 9 of 10 pages
      // it goes to 10 and back to 9.
      downloadPageIndex_ -= step;
      return;
    }
    if (step > 0 && readType_ == ReadTypeOnline) {
      // Passes the index without adding one, because this page has not been checked yet: at index
      // 5 the count covers pages 0 to 4.
      if (auto target = delegate()) target->downloadCachePage(static_cast<unsigned>(downloadPageIndex_));
    }
    if (!pageFileOnDisk(downloadPageIndex_)) break;
  }
  parseP2fxImg();
}

// Starts the fetch of downloadPageIndex_ in the way the read type needs: a request online, a file
// copy for an import, and nothing for a downloaded chapter.
void CartoonPlayView::parseP2fxImg() {
  if (readType_ == ReadTypeOnline) {
    // A page without an image URL is never requested.
    sendDownLoadImageRequest(getPageUrl(downloadPageIndex_).value_or(""));
  } else if (readType_ == ReadTypeImported && downloadPageIndex_ >= 0 &&
             downloadPageIndex_ < static_cast<int>(importArray_.size())) {
    // One copy per turn of the run loop: a long comic is copied one page
    // after another without holding the screen.
    std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
    // Remembered so the queued copy can tell whether it is still wanted. If a jump moves
    // downloadPageIndex_ before the block runs, the block does nothing.
    const int index = downloadPageIndex_;
    Dispatch::asyncMain([weakSelf, index] {
      auto self = weakSelf.lock();
      if (self && self->readType_ == ReadTypeImported && self->downloadPageIndex_ == index) self->fetchImportedPage();
    });
  }
}

void CartoonPlayView::fetchImportedPage() {
  if (downloadPageIndex_ < 0 || downloadPageIndex_ >= static_cast<int>(importArray_.size())) return;
  removeWaitingView();
  hideAllProgressOverlays();
  // The imported file is read, copied and decoded on a worker.
  storeArrivingPage(std::nullopt, importArray_[static_cast<std::size_t>(downloadPageIndex_)]);
}

// ------------------------------------------------------------ page files

std::string CartoonPlayView::comicImgCachePath() {
  // The folder is created on each call, as deleteImgCache may have removed it since the last one.
  const std::string path = NSFileManager::join(NSStringAdditions::cachePath(), ComicImgCacheFolderName);
  (void)NSFileManager::defaultManager().createDirectoryAtPath(path, true);
  return path;
}

// Gives the path where a page belongs, whether or not the file exists. In the cache folder, book
// 12, chapter 34 and index 5 give the name 12_34_5; a downloaded chapter uses its own folder and
// the download item's naming.
std::string CartoonPlayView::imageFileName(int index) const {
  if (readType_ == ReadTypeDownloaded) {
    return locationFilePath_ + "/" + ChapterDownloadItem::pageFileName(index);
  }
  const std::string chapter = readType_ == ReadTypeImported && chapterId_.empty() ? kMissingIdText : pathSafeId(chapterId_);
  return comicImgCachePath() + "/" + pathSafeId(bookId_) + "_" + chapter + "_" + std::to_string(index);
}

bool CartoonPlayView::isExistFile(const std::string& path) {
  return NSFileManager::defaultManager().fileExistsAtPath(path);
}

// Decides whether a page has to be fetched at all. The download queue's copy is preferred, then
// the file named by imageFileName; an empty answer means the page must come from elsewhere. An
// import skips the queue, as its pages come from importArray_.
std::optional<std::string> CartoonPlayView::pageFileOnDisk(int index) const {
  if (index < 0) return std::nullopt;
  if (readType_ != ReadTypeImported && ShelfPaths::isSafePathComponent(chapterId_)) {
    if (auto queued = DownloadManager::sharedManager()->dumpPageFile(index, chapterId_)) return queued;
  }
  std::string own = imageFileName(index);
  if (isExistFile(own)) return own;
  return std::nullopt;
}

void CartoonPlayView::deleteImgCache() {
  // Builds the path itself, because comicImgCachePath would create the folder just before it is
  // removed.
  const std::string path = NSFileManager::join(NSStringAdditions::cachePath(), ComicImgCacheFolderName);
  if (isExistFile(path)) (void)NSFileManager::defaultManager().removeItemAtPath(path);
}

// ------------------------------------------------------------ waiting view

void CartoonPlayView::hideAllProgressOverlays() {
  // Also takes down overlays that myHud_ does not track, such as those put up by showBriefNotice.
  if (auto window = UIApplicationAdditions::mainWindow()) ProgressHUD::hideAllHUDsForView(window, false);
}

// Shows the overlay that myHud_ tracks, taking down an earlier one first so its handle is not
// lost. Without a window nothing is shown and myHud_ stays empty; with an empty text the overlay
// keeps its default look.
void CartoonPlayView::addWaitingView(const std::string& text) {
  removeWaitingView();
  auto window = UIApplicationAdditions::mainWindow();
  if (!window) return;
  myHud_ = ProgressHUD::showHUDAddedTo(window, true);
  if (!text.empty()) {
    myHud_->setMode(ProgressHUDModeText);
    myHud_->setLabelText(text);
  }
  if (!hideMenu_ && autoPlayMode_ == 2) pauseAutoPlay();
}

void CartoonPlayView::showWaitingView() {
  if (myHud_) myHud_->setHidden(false);
}

void CartoonPlayView::hideWaitingView() {
  if (myHud_) myHud_->setHidden(true);
  hideAllProgressOverlays();
}

// Does nothing when no waiting view is up, so any path can call it without checking. Removal on
// hide is set before hiding, since resetting myHud_ only gives up the handle and would not take
// the overlay out of the window.
void CartoonPlayView::removeWaitingView() {
  if (!myHud_) return;
  myHud_->setRemoveFromSuperViewOnHide(true);
  myHud_->hide(false);
  myHud_.reset();
}

// ------------------------------------------------------------ quit alert

void CartoonPlayView::showQuitAlert(const std::string& text) {
  // One quit alert at a time: a second failure replaces the first.
  if (alertView_ && alertView_->isVisible()) alertView_->dismissAnimated(false);
  // The view owns the alert through alertView_, so the alert gets only a weak pointer back.
  std::weak_ptr<UIAlertViewDelegate> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  alertView_ = UIAlertView::create(localized("Tip"), text, weakSelf, localized("Sure"));
  alertView_->setTag(kQuitAlertTag);
  alertView_->show();
}

// Button 0 is the only one the quit alert has, and the tag keeps other alerts with the same
// delegate out. Confirming hands over to the delegate's myDirBtnPress.
void CartoonPlayView::clickedButtonAtIndex(UIAlertView& alert, int index) {
  if (alert.tag() != kQuitAlertTag || index != 0) return;
  if (auto target = delegate()) target->myDirBtnPress(nullptr);
}
