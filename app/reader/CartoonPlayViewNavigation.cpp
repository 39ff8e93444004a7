// The page view: forward and backward moves through frames, steps and
// pages, showing the next and previous page, and the slider jump.
#include <cmath>

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "reader/CartoonPlayView.h"
#include "ui/UIWindow.h"
#include "widgets/ProgressHUD.h"

namespace {

constexpr char kLastPageText[] = "这是最后一页啦~";
constexpr char kNoMoreText[] = "无更多内容~";

}  // namespace

// Hides a visible menu when the reader moves on. While firstShowMenu_ is set the menu stays;
// pageArrived clears that flag once the first page has been drawn.
void CartoonPlayView::hideMenuForMove() {
  auto target = delegate();
  if (hideMenu_ || !target || firstShowMenu_) return;
  hideMenu_ = true;
  target->showMenu(false);
  target->setCurrPage(displayPageIndex_ + 1);
}

// One matching dimension is enough to count as unzoomed, so the other may differ.
bool CartoonPlayView::isUnzoomed() const {
  return paintRect_.size.width == pageRect_.size.width || paintRect_.size.height == pageRect_.size.height;
}

// The overlay is not kept in myHud_, so removeWaitingView does not touch it; it hides itself after
// one second and then leaves the window.
void CartoonPlayView::showBriefNotice(const std::string& text) {
  hideAllProgressOverlays();
  auto window = UIApplicationAdditions::mainWindow();
  if (!window) return;
  auto hud = ProgressHUD::showHUDAddedTo(window, true);
  hud->setMode(ProgressHUDModeText);
  hud->setLabelText(text);
  hud->setRemoveFromSuperViewOnHide(true);
  hud->hide(true, 1.0);
}

// ---------------------------------------------------------------- forward

void CartoonPlayView::moveNext() {
  // The cases below are tried in a fixed order: end of chapter, next frame, entering steps, next
  // page, and last another step on the same page. No move starts while a page is being requested,
  // because the indices it would change decide where the arriving page is stored and shown.
  if (isRequesting_ || isPageJumpRequesting_ || maxPage_ == 0 || pageList_.empty() || autoPlayMode_ == 1) return;
  PageInfo* page = displayedPage();
  if (!page) return;
  hideMenuForMove();
  removeTCMenu();
  setMovingForward(true);

  const int d = static_cast<int>(page->frames.size());
  // How many times the page's width fits into the window: a window 320 wide and a page 160 wide
  // give 2. A page of zero width counts as 1, which avoids the division.
  const double e = pageRect_.size.width > 0 ? winSize_.width / pageRect_.size.width : 1;
  const long pageBottom = static_cast<long>(pageRect_.origin.y + std::trunc(pageRect_.size.height));
  const long paintBottom = static_cast<long>(paintRect_.origin.y + std::trunc(paintRect_.size.height));
  // Up to one unit of difference is accepted, so rounding does not hold the reader on a finished
  // page: bottoms at 1000 and 999 count as reached, 1000 and 998 do not.
  const bool bottomReached = pageBottom - paintBottom < 2;
  const bool last = displayPageIndex_ == maxPage_ - 1;
  const bool pageMode = myReadMode_ == CartoonReadModePage;

  // Three ways to be at the end, all on the last page: no frames and the bottom reached, the last
  // frame shown, or page mode, where being on that page is enough. With 4 frames the second case
  // holds at currFrameIndex_ 3.
  const bool chapterEnd = (d == 0 && last && e < 1.5 && bottomReached) ||
                          (d >= 1 && currFrameIndex_ + 1 == d && last && !pageMode) || (pageMode && last);
  if (chapterEnd) {
    // An import has no next chapter to load, so it stops with a notice.
    if (readType_ == ReadTypeImported) {
      stopAutoPlay();
      showBriefNotice(maxPage_ == 1 ? kNoMoreText : kLastPageText);
      return;
    }
    // Has to come before the next chapter is loaded, since an opening empties readPageDic_. It is
    // sent only when the number of pages read matches the expected one.
    if (static_cast<int>(readPageDic_.size()) == shouldReadPageNo_) sendCompleReadChapReq();
    if (!chapterArray_.empty()) {
      loadNextChapter();
    } else {
      addWaitingView("");
      sendSummaryReq();
    }
    return;
  }

  // pageFlag_ means the whole page is shown and no frame yet, so the first move into the frames
  // keeps index 0. With 3 frames the moves draw 0, 1 and 2; the next one makes the index 3, which
  // fails the test below and leads on to the next page.
  if (!pageFlag_ && currFrameIndex_ < d) currFrameIndex_ += 1;
  if (currFrameIndex_ < d && !pageMode) {
    pageFlag_ = false;
    page->drawState = PageDrawStateFrames;
    drawCartoonFrame();
    return;
  }
  // Tested before bottomReached, so a page this narrow goes to enterStepsForward even when its
  // bottom is already in view.
  if (e > 1.5 && pageFlag_ && !pageMode) {
    enterStepsForward();
    return;
  }
  // The index and the frame state are set before loadNextPage, because it and the show method it
  // leads to work on whatever displayedPage returns.
  if (bottomReached || !pageFlag_ || pageMode) {
    stepMode_ = false;
    pageFlag_ = true;
    displayPageIndex_ += 1;
    currFrameIndex_ = 0;
    currGroupNum_ = 0;
    if (PageInfo* next = displayedPage()) next->drawState = PageDrawStateWhole;
    loadNextPage();
    return;
  }
  // What is left is a whole page whose bottom is not yet reached: stay on it and draw the next
  // step.
  stepMode_ = true;
  stepForward_ = true;
  pageFlag_ = true;
  drawCartoonPage();
}

// ---------------------------------------------------------------- backward

void CartoonPlayView::movePrevious() {
  // Mirrors moveNext: start of chapter, previous frame, a step up, the whole page again, and last
  // the previous page.
  if (isRequesting_) return;
  PageInfo* page = displayedPage();
  if (!page) return;
  removeTCMenu();
  setMovingForward(false);

  const int d = static_cast<int>(page->frames.size());
  // Measured against paintRect_, the painted part, where moveNext measures against pageRect_.
  const double r = paintRect_.size.width > 0 ? winSize_.width / paintRect_.size.width : 1;
  const bool first = displayPageIndex_ == 0;
  const bool pageMode = myReadMode_ == CartoonReadModePage;
  const bool frameMode = myReadMode_ == CartoonReadModeFrame;
  const bool slidAside = frame().origin.x < 0;

  // Each case needs page 0 and differs in how its beginning is recognised: a whole page without
  // frames outside the steps, a page with frames still at index 0, page mode, or frame mode at
  // index 0. In that last mode, a page not drawn as frames must also have its top at 0.
  const bool chapterStart = (pageFlag_ && !stepMode_ && first && d == 0 && r < 1.5) ||
                            (pageFlag_ && first && d > 0 && currFrameIndex_ < 1) || (pageMode && first) ||
                            (frameMode && first && page->drawState == PageDrawStateFrames && currFrameIndex_ == 0) ||
                            (frameMode && first && page->drawState != PageDrawStateFrames && currFrameIndex_ == 0 &&
                             pageRect_.origin.y == 0);
  if (chapterStart) {
    // A view that has slid aside is only brought back; changing the chapter takes another move.
    if (slidAside) {
      slideBackFromEndRecommend(false);
      return;
    }
    // The emptiness test protects front(). Without a chapter list the position is unknown, so an
    // online or downloaded chapter asks for the summary below instead of showing the notice.
    const bool firstChapter = !chapterArray_.empty() && chapterArray_.front().chapterId() == chapterId_;
    if (firstChapter || readType_ == ReadTypeImported) {
      stopAutoPlay();
      showBriefNotice(FirstPageNoticeText);
    } else if (chapterArray_.empty()) {
      addWaitingView("");
      sendSummaryReq();
    } else {
      loadPrevChapter();
    }
    return;
  }
  if (slidAside) {
    slideBackFromEndRecommend(true);
    return;
  }

  // Going back from frame 0 gives -1, which means the frames are used up and is turned back into 0
  // just below.
  if (!pageFlag_) currFrameIndex_ -= 1;
  bool toPageLevel = false;
  if (currFrameIndex_ == -1) {
    pageFlag_ = true;
    currFrameIndex_ = 0;
    // Mixed mode shows the whole page once more before leaving it: from frame 1 the moves give
    // frame 0, the whole page, then the previous page. The other modes go on to the page level at
    // once.
    if (myReadMode_ == CartoonReadModeMixed) {
      resetPaintRect();
      placeImageView(pageRect_);
      drawCartoonPage();
      return;
    }
    toPageLevel = true;
  }
  if (!toPageLevel && (currFrameIndex_ != 0 || !pageFlag_) && !pageMode) {
    pageFlag_ = false;
    page->drawState = PageDrawStateFrames;
    drawCartoonFrame();
    return;
  }

  // The page is taller than the window and its top lies above the painted part, for example at
  // -300 against 0, so there is still something to step up to.
  if (pageRect_.origin.y < paintRect_.origin.y && pageRect_.size.height > winSize_.height && !pageMode) {
    stepMode_ = true;
    stepForward_ = false;
    page->drawState = PageDrawStateSteps;
    drawCartoonPage();
    return;
  }
  if (stepMode_ && !frameMode && r < 1.5) {
    pageFlag_ = true;
    stepMode_ = false;
    currFrameIndex_ = 0;
    resetPaintRect();
    placeImageView(pageRect_);
    drawCartoonPage();
    return;
  }
  stepForward_ = true;
  stepMode_ = false;
  displayPageIndex_ -= 1;
  currGroupNum_ = 0;
  if (displayPageIndex_ < 0) {
    // Keeps the index valid for the page list, as -1 was only reached by the subtraction above.
    displayPageIndex_ = 0;
    currFrameIndex_ = 0;
    if (pageRect_.origin.y < paintRect_.origin.y) {
      stepMode_ = true;
      stepForward_ = false;
    }
  } else {
    PageInfo* previous = displayedPage();
    // The index is known to be in range here: the page just left was valid and the new index is
    // not negative. A previous page with frames is entered from its end, so 5 frames give index 4.
    if (previous->frames.empty() || pageMode) {
      currFrameIndex_ = 0;
      pageFlag_ = true;
    } else {
      pageRect_ = paintRect_;
      currFrameIndex_ = static_cast<int>(previous->frames.size()) - 1;
      previous->drawState = PageDrawStateFrames;
      pageFlag_ = false;
    }
  }
  // Relies on the pageFlag_ chosen above: showPrevPage reads it to draw either the whole page or
  // the last frame.
  loadPrevPage();
}

// ---------------------------------------------------------------- pages

void CartoonPlayView::loadNextPage() {
  dropPageDecode();
  PageInfo* page = displayedPage();
  if (!page) return;
  const auto file = pageFileOnDisk(displayPageIndex_);
  if (!file) {
    // The page number is set only when a fetch has started. On failure the quit alert is already
    // up, and descriptionFailed may have put the number back to 1, which must stand.
    if (fetchDisplayedPage()) {
      if (auto target = delegate()) target->setCurrPage(displayPageIndex_ + 1);
    }
    return;
  }
  (void)showPageWhenDecoded(displayPageIndex_, *file, &CartoonPlayView::showNextPage);
  // The page number follows the move at once, as it does for a page still
  // being fetched.
  if (auto target = delegate()) target->setCurrPage(displayPageIndex_ + 1);
}

// Runs once the image is decoded. In frame mode a single frame is drawn directly, several frames
// or a tall page start at the first unit, and anything else is drawn as a whole page.
void CartoonPlayView::showNextPage(const UIImage::Ptr& image) {
  PageInfo* page = displayedPage();
  if (!page) return;
  currtImage_ = image;
  removeWaitingView();
  resetMyImageView();
  if (myReadMode_ == CartoonReadModeFrame) {
    if (page->frames.size() == 1) {
      pageFlag_ = false;
      page->drawState = PageDrawStateFrames;
      drawCartoonFrame();
    } else if (page->frames.size() > 1 || isTallPage()) {
      showFirstUnitForward();
    } else {
      drawCartoonProcess();
    }
  } else {
    drawCartoonProcess();
  }
  if (auto target = delegate()) target->setTCLabel(0);
  resetTCRequest();
  readPageDic_[std::to_string(displayPageIndex_)] = "yes";
  decodeAhead();
}

void CartoonPlayView::loadPrevPage() {
  dropPageDecode();
  removeWaitingView();
  if (maxPage_ == 0 || pageList_.empty()) return;
  PageInfo* page = displayedPage();
  if (!page) return;
  if (const auto file = pageFileOnDisk(displayPageIndex_)) {
    (void)showPageWhenDecoded(displayPageIndex_, *file, &CartoonPlayView::showPrevPage);
  } else if (!fetchDisplayedPage()) {
    return;
  }
  if (auto target = delegate()) target->setCurrPage(displayPageIndex_ + 1);
}

// Runs once the image is decoded and follows the pageFlag_ left by movePrevious. A tall page
// outside page mode gets a window-sized paint area and is set up for steps before it is drawn.
void CartoonPlayView::showPrevPage(const UIImage::Ptr& image) {
  PageInfo* page = displayedPage();
  if (!page) return;
  currtImage_ = image;
  resetMyImageView();
  if (pageFlag_) {
    if (isTallPage() && myReadMode_ != CartoonReadModePage) {
      paintRect_ = CGRectMake(0, 0, winSize_.width, winSize_.height);
      page->drawState = PageDrawStateSteps;
      stepArmed_ = true;
    }
    drawCartoonPage();
    if (auto target = delegate()) target->setTCLabel(0);
    resetTCRequest();
    readPageDic_[std::to_string(displayPageIndex_)] = "yes";
  } else {
    resetTCRequest();
    drawCartoonFrame();
  }
  decodeAhead();
}

// ---------------------------------------------------------------- slider

void CartoonPlayView::jumpPage(int pageNumber) {
  // pageNumber counts from 1 and the index from 0, so page 5 is index 4. A jump to the page
  // already shown is ignored, which avoids decoding it again.
  if (maxPage_ == 0 || pageNumber < 1 || pageNumber > maxPage_ || pageNumber - 1 == displayPageIndex_) return;
  dropPageDecode();
  displayPageIndex_ = pageNumber - 1;
  currFrameIndex_ = 0;
  currGroupNum_ = 0;
  pageFlag_ = true;
  // A jump lands on a page, never inside the steps of the one left.
  stepMode_ = false;
  currtImage_.reset();
  if (!displayedPage()) return;
  const auto file = pageFileOnDisk(displayPageIndex_);
  if (!file) {
    // Blocks moveNext until the page arrives or its fetch is given up.
    isPageJumpRequesting_ = true;
    resetCartoonWithPageNum(pageNumber);
    return;
  }
  (void)showPageWhenDecoded(displayPageIndex_, *file, &CartoonPlayView::showJumpedPage);
}

// Runs once the image is decoded. Frame mode starts at frame 0, because jumpPage has reset
// currFrameIndex_; a tall page without frames begins with its first unit only when keyRightFlag_
// is set.
void CartoonPlayView::showJumpedPage(const UIImage::Ptr& image) {
  PageInfo* page = displayedPage();
  if (!page) return;
  currtImage_ = image;
  resetMyImageView();
  if (myReadMode_ == CartoonReadModeFrame && !page->frames.empty()) {
    pageFlag_ = false;
    page->drawState = PageDrawStateFrames;
    drawCartoonFrame();
  } else if (myReadMode_ != CartoonReadModePage && page->frames.empty() && isTallPage() && keyRightFlag_) {
    showFirstUnitForward();
  } else {
    drawCartoonProcess();
  }
  removeWaitingView();
  resetTCRequest();
  readPageDic_[std::to_string(displayPageIndex_)] = "yes";
  decodeAhead();
}

void CartoonPlayView::resetCartoonWithPageNum(int pageNumber) {
  pageFlag_ = true;
  currtImage_.reset();
  downloadPageIndex_ = pageNumber - 1;
  if (readType_ == ReadTypeImported) {
    fetchImportedPage();
    // No network reply will come to clear the flag for an import, so it is cleared as soon as the
    // copy has been handed to the worker.
    isPageJumpRequesting_ = false;
    return;
  }
  (void)fetchDisplayedPage();
}

bool CartoonPlayView::fetchDisplayedPage() {
  // Brings the fetch back to the page on display, so its arrival is drawn and fetching ahead
  // continues from here. The result is true when a fetch was started under the waiting view, and
  // false when the quit alert was shown instead.
  downloadPageIndex_ = displayPageIndex_;
  // A page that can never come ends in the quit alert: the waiting view
  // covers the window and would take every touch, the back button's too.
  if (readType_ == ReadTypeDownloaded) {
    // A download folder that lacks the page cannot fetch it.
    isPageJumpRequesting_ = false;
    removeWaitingView();
    showQuitAlert(ChapterMissingText);
    return false;
  }
  if (readType_ == ReadTypeOnline) {
    const auto url = getPageUrl(displayPageIndex_);
    if (!url || url->empty()) {
      // No image URL to ask for: the chapter fails as its opening would.
      isPageJumpRequesting_ = false;
      descriptionFailed();
      return false;
    }
  }
  // The waiting view goes up before the fetch starts, since addDownloadImage and fetchImportedPage
  // are the ones that take it down again.
  addWaitingView("");
  parseP2fxImg();
  return true;
}
