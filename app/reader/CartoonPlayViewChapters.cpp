// The page view: the chapter list, chapter changes and the slide to and from
// the end-of-chapter page.
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "catalogue/detail/SummaryCache.h"
#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "library/download/ChapterDownloadItem.h"
#include "library/download/DownloadManager.h"
#include "library/shelf/ShelfPaths.h"
#include "net/HttpRequest.h"
#include "reader/CartoonPlayView.h"
#include "shell/AppContext.h"
#include "widgets/BottomStatusBar.h"

namespace {

constexpr char kLoadingPreviousText[] = "正在加载上一集...";
constexpr char kLoadingNextText[] = "正在加载下一集...";
constexpr char kNowWatchingText[] = "您现在观看的是:";
constexpr int kDownloadComplete = 4;

}  // namespace

// ---------------------------------------------------------------- the list

int CartoonPlayView::appendChapters(const Json& reply) {
  if (!reply.is_object()) return 0;
  const auto data = reply.find("chapter_data");
  if (data == reply.end() || !data->is_object()) return 0;
  const auto names = data->find("chapter_name");
  if (names == data->end() || !names->is_array()) return 0;
  int added = 0;
  for (std::size_t i = 0; i < names->size(); ++i) {
    chapterArray_.push_back(SummaryChapterItem::fromJson((*names)[i], static_cast<int>(i)));
    ++added;
  }
  return added;
}

void CartoonPlayView::continueChapterChange() {
  if (keyLeftFlag_) {
    loadPrevChapter();
  } else {
    loadNextChapter();
  }
}

void CartoonPlayView::sendSummaryReq() {
  // One list request at a time.
  if (summaryReq_) return;
  auto request =
      HttpRequest::requestWithURL("http://" + NSBundle::mainBundle().buildSetting("KLApiHost") + "/qz/comic");
  RequestFailureLog::nameRequest(*request, "chapter list");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  request->addRequestHeader("referer", NSBundle::mainBundle().buildSetting("KLApiHost"));
  const std::string uid = LoginState::userID();
  request->addPostValue("id", bookId_);
  request->addPostValue("uid", uid.empty() ? "0" : uid);
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  auto failed = [weakSelf] {
    auto self = weakSelf.lock();
    if (!self) return;
    self->summaryReq_.reset();
    self->removeWaitingView();
    const auto stored = SummaryCache::readSummaryData(self->bookId_);
    if (!stored) {
      Utils::notifyNetworkConnectFailed();
      return;
    }
    // A stored list without chapters ends here; the next move past the end
    // asks again.
    if (self->appendChapters(JsonReading::parse(stored->begin(), stored->end())) > 0) {
      self->continueChapterChange();
    }
  };
  request->setCompletionBlock([weakSelf, failed](const std::shared_ptr<HttpRequest>& done) {
    auto self = weakSelf.lock();
    if (!self) return;
    const Data& body = done->responseData();
    const Json reply = JsonReading::parse(body.begin(), body.end());
    // A reply that is no JSON object is a failed request.
    if (!reply.is_object()) {
      RequestFailureLog::unusable(*done, RequestFailureLog::kNotAJsonObject);
      return failed();
    }
    self->summaryReq_.reset();
    self->removeWaitingView();
    // An answer without chapters asks nothing more by itself.
    if (self->appendChapters(reply) > 0) self->continueChapterChange();
  });
  request->setFailedBlock([failed](const std::shared_ptr<HttpRequest>& lost) {
    RequestFailureLog::failed(*lost);
    failed();
  });
  summaryReq_ = request;
  request->startAsynchronous();
}

bool CartoonPlayView::readSummaryCache() {
  // SummaryCache refuses an id that may not name a file.
  const auto stored = SummaryCache::readSummaryData(bookId_);
  if (!stored) return false;
  appendChapters(JsonReading::parse(stored->begin(), stored->end()));
  return true;
}

int CartoonPlayView::chapterIndexOf(const std::string& chapterId) const {
  for (std::size_t i = 0; i < chapterArray_.size(); ++i) {
    if (chapterArray_[i].chapterId() == chapterId) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------- changes

void CartoonPlayView::loadPrevChapter() {
  if (readType_ != ReadTypeDownloaded && readType_ != ReadTypeOnline) return;
  if (chapterArray_.empty()) {
    addWaitingView("");
    sendSummaryReq();
    return;
  }
  const int index = chapterIndexOf(chapterId_);
  if (index < 0) return;
  if (auto target = delegate()) target->sendRecentReadReq();
  if (index == 0) {
    showBriefNotice(FirstPageNoticeText);
    return;
  }
  const SummaryChapterItem previous = chapterArray_[static_cast<std::size_t>(index - 1)];
  chapterId_ = previous.chapterId();
  if (auto target = delegate()) {
    target->setTCLabel(0);
    target->setParentChapId(chapterId_);
    target->setTitle(previous.chapterName());
  }
  addWaitingView(kLoadingPreviousText);
  setUpChapter(previous, false);
}

void CartoonPlayView::loadNextChapter() {
  if (readType_ != ReadTypeDownloaded && readType_ != ReadTypeOnline) return;
  if (chapterArray_.empty()) {
    // The answer goes on with the change.
    addWaitingView("");
    sendSummaryReq();
    return;
  }
  if (chapterId_ == chapterArray_.back().chapterId()) {
    stopAutoPlay();
    if (auto shadow = endShadowView()) shadow->setHidden(false);
    std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
    const double x = endRecommendOriginX();
    // The end page is placed inside the same animation, so that it slides
    // in beside the pages.
    UIView::animateWithDuration(myDuration_, [weakSelf, x] {
      auto self = weakSelf.lock();
      if (!self) return;
      CGRect frame = self->frame();
      frame.origin.x = x;
      self->setFrame(frame);
      if (auto target = self->delegate()) {
        target->pageEnd();
        target->showEndView(true);
      }
    });
    isEndRecommend_ = true;
    return;
  }
  if (needEndChapTips_) {
    addChapEndTipView();
  } else {
    playNextChapter();
  }
}

void CartoonPlayView::playNextChapter() {
  closeEndTipView();
  const int index = chapterIndexOf(chapterId_);
  if (index < 0 || index + 1 >= static_cast<int>(chapterArray_.size())) return;
  const SummaryChapterItem next = chapterArray_[static_cast<std::size_t>(index + 1)];
  stopAutoPlay();
  if (auto target = delegate()) {
    // The progress report still names the chapter being left.
    target->sendRecentReadReq();
    target->setTCLabel(0);
  }
  chapterId_ = next.chapterId();
  if (auto target = delegate()) target->setParentChapId(chapterId_);
  addWaitingView(kLoadingNextText);
  // The opening in the set-up prepares the end page for the new chapter:
  // once per chapter shown.
  setUpChapter(next, true);
}

void CartoonPlayView::freeAllInfo() {
  for (auto* request : {&imageDLoadReq_, &descriptionReq_}) {
    if (*request) (*request)->cancel();
    request->reset();
  }
  pageList_.clear();
  maxPage_ = 0;
  currtImage_.reset();
  currtImagePath_.clear();
  frameRectList_.clear();
  readPageDic_ = Json::object();
  dropDecodedAhead();
  dropPageDecode();
  deleteImgCache();
}

void CartoonPlayView::var_init() {
  downloadPageIndex_ = 0;
  displayPageIndex_ = 0;
  currFrameIndex_ = 0;
  currGroupNum_ = 0;
  tcShowTime_ = 1.0;
  setMovingForward(true);
  stepMode_ = false;
  pageFlag_ = true;
  myDuration_ = kDisplayDuration;
  imgReqCount_ = 0;
  isPageJumpRequesting_ = false;
}

void CartoonPlayView::setUpChapter(const SummaryChapterItem& chapter, bool announceTitle) {
  freeAllInfo();
  var_init();
  if (auto target = delegate()) {
    target->setCurrPage(1);
    target->downloadCachePage(0);
    if (announceTitle) target->setTitle(chapter.chapterName());
  }
  ChapterDownloadItem item;
  if (ShelfPaths::isSafePathComponent(chapter.chapterId())) {
    item = DownloadManager::sharedManager()->queryChapterItemWithChapterId(chapter.chapterId());
  }
  if (item && item.clearlyDownloadState() == kDownloadComplete) {
    showLocalComicContent(item.actualDownloadDirectoryPath());
    BottomStatusBar::shared()->showSuccess(kNowWatchingText + chapter.chapterName(), 1.5);
  } else {
    readType_ = ReadTypeOnline;
    showComicContent(chapter.jsonUrl(), false);
  }
  sendChapEndTipRequest();
}

// ---------------------------------------------------------------- sliding

// The page view slides left until only its last 25 points show beside the
// end page. Where those 25 points would show nothing but the band of the
// page's background right of the shown page or frame (landscape, where the
// page is fitted by its height), it slides on until the page's own right
// edge shows there, as it does in portrait; what lies right of that stays
// under the end page.
double CartoonPlayView::endRecommendOriginX() const {
  double shownRight = winSize_.width;
  if (myImgView_ && rightLayer_) {
    const CGRect band = rightLayer_->frame();
    if (band.size.width >= kEndRecommendVisibleWidth && band.origin.x > kEndRecommendVisibleWidth)
      shownRight = band.origin.x;
  }
  return kEndRecommendVisibleWidth - shownRight;
}

void CartoonPlayView::slideBackFromEndRecommend(bool notify) {
  if (auto shadow = endShadowView()) shadow->setHidden(true);
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  UIView::animateWithDuration(myDuration_, [weakSelf] {
    auto self = weakSelf.lock();
    if (!self) return;
    CGRect frame = self->frame();
    frame.origin.x = 0;
    self->setFrame(frame);
  });
  if (auto target = delegate()) {
    if (notify) target->showEndView(false);
    target->recommendViewBack();
  }
  if (notify) AppContext::sharedContext()->updateCommentCountByComicId(bookId_, 0);
  isEndRecommend_ = false;
}
