#pragma once
// The reader's page view: shows one page image of the open chapter at a
// time, whole, in steps (a tall page scrolled through the window) or one
// frame (panel) at a time, with four fill layers in the page's or frame's
// background colour around it.
//
// The class is written in sections, one source file each:
//   CartoonPlayView.cpp         creation, destruction, content state, parsing
//   CartoonPlayViewLoading.cpp  the three openings, the description and page
//                               image requests, the page cache, fetching
//                               ahead, retries, the waiting view, the quit alert
//   CartoonPlayViewDisplay.cpp  fitting, page, step and frame drawing, the
//                               fill layers, the first drawing of an arrived
//                               page, read modes, the rotation relayout
//   CartoonPlayViewNavigation.cpp  forward and backward moves, showing the
//                               next and previous page, the slider jump
//   CartoonPlayViewChapters.cpp the chapter list, chapter changes, the slide
//                               to and from the end-of-chapter page
//   CartoonPlayViewAutoPlay.cpp autoplay on one repeating timer
//   CartoonPlayViewChapterEnd.cpp the last-page alert, the chapter-read
//                               report and the chapter-end tip view
//   CartoonPlayViewGestures.cpp taps by zone, double tap, pinch, pan, zoom
//   CartoonPlayViewDecoding.cpp page images decoded on the global queue:
//                               ahead, after a move, and sharper
// Roast comments are a further section; its hooks are listed at the end of
// the public part.
//
// Pages are kept as files (the download folder, or the page cache
// "ComicImgCache" under Caches), never as a list of decoded images: only the
// page on display (and the next one in the reading direction) is decoded,
// from its file, each time it is shown.
//
// The view runs on the main thread, but never decodes there: page files are
// read, written and decoded on the global queue
// (CartoonPlayViewDecoding.cpp), and only the finished image comes back.
// Request handlers and decodes hold the view weakly; destroying the view
// cancels its requests and delayed messages and removes the page cache.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Types.h"
#include "graphics/Geometry.h"
#include "graphics/UIImage.h"
#include "reader/CartoonPlayViewDelegate.h"
#include "reader/PageImageDecoder.h"
#include "reader/PageInfo.h"
#include "reader/ReadType.h"
#include "reader/TCItem.h"
#include "reader/TCPositionMapping.h"
#include "reader/TCView.h"
#include "catalogue/detail/SummaryChapterItem.h"
#include "foundation/NSTimer.h"
#include "ui/CALayer.h"
#include "ui/LayoutOwner.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIAlertView.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UIView.h"

class HttpRequest;
class ProgressHUD;
class SummaryViewController;

// The quoted message of a chapter whose download folder or page is gone.
inline constexpr char ChapterMissingText[] = "下载的章节丢失";
// The localized key of the message of a page file that is there but is no
// usable picture (damaged, or refused by the decoder's limits).
inline constexpr char PageImageUnusableKey[] = "PageImageUnusable";
// The quoted notice at the start of the comic.
inline constexpr char FirstPageNoticeText[] = "这是第一页哦~";
// The page cache folder under Caches.
inline constexpr char ComicImgCacheFolderName[] = "ComicImgCache";

class CartoonPlayView : public UIView,
                        public UIAlertViewDelegate,
                        public UIGestureRecognizerDelegate,
                        public LayoutOwner {
 public:
  using Ptr = std::shared_ptr<CartoonPlayView>;

  static constexpr int kPageImageRequestTag = 102;
  static constexpr int kRoastCommentRequestTag = 107;
  static constexpr int kQuitAlertTag = 112;
  static constexpr int kEndShadowTag = 110;
  // The chapter-end tip view's parts.
  static constexpr int kTipPanelTag = 700;
  static constexpr int kTipCloseTag = 750;
  static constexpr int kTipNextChapterTag = 800;
  static constexpr int kTipShareTag = 900;
  static constexpr int kTipCommentTag = 1000;
  // Points of the page view left in sight while it is slid aside.
  static constexpr double kEndRecommendVisibleWidth = 25;
  // A swipe or an overshooting drag longer than this turns the page.
  static constexpr double kSwipeDistance = 60;
  // A page image is asked for again while the chapter has had fewer
  // failures than this.
  static constexpr int kPageImageFailureLimit = 4;
  static constexpr double kDisplayDuration = 0.5;
  // The chapter part of page cache names when there is no usable id.
  static constexpr char kMissingIdText[] = "local";

  // A page view filling the window in portrait (initWithFrame:).
  static Ptr create();
  CartoonPlayView();
  ~CartoonPlayView() override;

  std::shared_ptr<CartoonPlayViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<CartoonPlayViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // ---- Content state ----
  const std::vector<PageInfo>& pageList() const { return pageList_; }
  int maxPage() const { return maxPage_; }
  int readType() const { return readType_; }
  int displayPageIndex() const { return displayPageIndex_; }
  // The start page (from 0) before an opening; also the page fetched first.
  void setDisplayPageIndex(int index);
  int downloadPageIndex() const { return downloadPageIndex_; }
  int currFrameIndex() const { return currFrameIndex_; }
  void setCurrFrameIndex(int index) { currFrameIndex_ = index; }
  int shouldReadPageNo() const { return shouldReadPageNo_; }
  int displayStyle() const { return displayStyle_; }
  // Decimal page index text -> "yes" for every page shown since the opening.
  const Json& readPageDic() const { return readPageDic_; }
  const std::string& bookId() const { return bookId_; }
  void setBookId(std::string id) { bookId_ = std::move(id); }
  const std::string& chapterId() const { return chapterId_; }
  void setChapterId(std::string id) { chapterId_ = std::move(id); }
  const std::string& bookName() const { return bookName_; }
  void setBookName(std::string name) { bookName_ = std::move(name); }
  const std::string& authorId() const { return authorId_; }
  void setAuthorId(std::string id) { authorId_ = std::move(id); }
  const std::string& locationFilePath() const { return locationFilePath_; }
  const std::vector<std::string>& importArray() const { return importArray_; }

  // Parses a chapter description and appends its page records; false when
  // it yields none (not JSON, no pages).
  bool parseJsoinProcess(const Data& data);
  // The image URL of a page; an index below 0 counts as 0; none past the end.
  std::optional<std::string> getPageUrl(int index) const;
  bool isPlayListEmpty() const { return pageList_.empty(); }

  // ---- Openings and loading ----
  // Online: POST to the description URL, then the page images.
  void showComicContent(const std::string& url, bool isRecent);
  // From a download folder ("info.bin" and "p%05d.bin").
  void showLocalComicContent(const std::string& folder);
  // Imported image files, one page each.
  void showImportComic(const std::vector<std::string>& paths);
  // Removes the page cache folder with all it holds.
  void deleteImgCache();
  void showWaitingView();
  void hideWaitingView();
  bool isLoading() const { return isRequesting_; }

  void sendDataRequest(const std::string& url);
  void sendDownLoadImageRequest(const std::string& url);
  // Stores a fetched page (none: the page is already on disk) and shows it
  // when it is the page on display, then fetches ahead. The file is written
  // and the page decoded on the global queue; the page shows, and fetching
  // goes on, when the image is back on the main thread.
  void addDownloadImage(const std::optional<Data>& data);
  // Steps to the next page in the reading direction not yet on disk and
  // fetches it.
  void loadImageCache();
  // Fetches the page at downloadPageIndex by read type.
  void parseP2fxImg();
  // The page file of an index: in the download folder, else in the page cache.
  std::string imageFileName(int index) const;
  // The page cache folder, created when missing.
  static std::string comicImgCachePath();
  static bool isExistFile(const std::string& path);
  // A page file decoded for `target`, on any thread: the image, or none
  // and whether the file was missing.
  struct PageImage {
    UIImage::Ptr image;
    bool fileMissing = false;
  };
  static PageImage getImageCache(const std::string& path, const PageDecodeTarget& target);
  // The quit alert of a page image that could not be had: a missing file
  // ("下载的章节丢失") or one that is no usable image (its own message).
  void reportMissingPageImage(const PageImage& page);
  // Where the page of an index can be read now, without fetching: the
  // chapter's download folder (also for a chapter read online while it is
  // being downloaded), else the read type's page file; none when neither is
  // on disk.
  std::optional<std::string> pageFileOnDisk(int index) const;

  void addWaitingView(const std::string& text);
  void removeWaitingView();
  void showQuitAlert(const std::string& text);

  int imgReqCount() const { return imgReqCount_; }
  bool isPageJumpRequesting() const { return isPageJumpRequesting_; }
  const std::shared_ptr<HttpRequest>& imageDLoadReq() const { return imageDLoadReq_; }
  const UIImage::Ptr& currtImage() const { return currtImage_; }
  const std::shared_ptr<ProgressHUD>& myHud() const { return myHud_; }
  const UIAlertView::Ptr& alertView() const { return alertView_; }

  void clickedButtonAtIndex(UIAlertView& alert, int index) override;

  // ---- Display ----
  // 0 page, 1 frame, 2 mixed (the user's choice); other values are ignored.
  void setReadMode(int mode);
  int myReadMode() const { return myReadMode_; }
  void resetMyImageView();
  void resetPaintRect();
  void drawCartoonProcess();
  void drawCartoonPage();
  void drawCartoonFrame();
  // One step of a tall page in the direction of stepForward.
  void drawCartoonPageStep();
  void drawFillRect(CGRect sourceRect, CGRect destRect);
  void setAndCheckPaintRect(CGRect rect);
  void setAndCheckPageRect(CGRect rect);
  CGRect getFrameRect() const;
  // Whether the current frame fills the window's width or height.
  bool frameFillsWindow() const;
  void viewRotationFromInterfaceOrientation(int orientation);
  // The first drawing of the page on display once its image has arrived.
  void drawArrivedPage();
  // Shows the page's first frame, or enters steps at the top of a tall page.
  void showFirstUnitForward();
  // Forward entry into steps: the page at the window's width, top edge up.
  void enterStepsForward();
  // Whether the page on display is tall (window width over its fitted width
  // above 1.5).
  bool isTallPage() const;

  CGSize winSize() const { return winSize_; }
  const UIImageView::Ptr& myImgView() const { return myImgView_; }
  CGRect pageRect() const { return pageRect_; }
  CGRect paintRect() const { return paintRect_; }
  CGRect tmpRect() const { return tmp_rect_; }
  const std::vector<CGRect>& frameRectList() const { return frameRectList_; }
  bool pageFlag() const { return pageFlag_; }
  double myDuration() const { return myDuration_; }
  void setMyDuration(double seconds) { myDuration_ = seconds; }
  const CALayer::Ptr& leftLayer() const { return leftLayer_; }
  const CALayer::Ptr& topLayer() const { return topLayer_; }
  const CALayer::Ptr& rightLayer() const { return rightLayer_; }
  const CALayer::Ptr& bottomLayer() const { return bottomLayer_; }
  int destorientation() const { return destorientation_; }
  bool keyLeftFlag() const { return keyLeftFlag_; }
  bool keyRightFlag() const { return keyRightFlag_; }
  // The direction of the last move: forward or backward.
  void setMovingForward(bool forward);
  bool stepMode() const { return stepMode_; }
  void setStepMode(bool on) { stepMode_ = on; }
  bool stepArmed() const { return stepArmed_; }
  bool stepForward() const { return stepForward_; }
  void setStepForward(bool forward) { stepForward_ = forward; }
  bool isRotating() const { return isRotating_; }
  UIImageView::Ptr endShadowView() const;

  // ---- Navigation ----
  bool hideMenu() const { return hideMenu_; }
  void setHideMenu(bool hidden) { hideMenu_ = hidden; }
  bool firstShowMenu() const { return firstShowMenu_; }
  bool isEndRecommend() const { return isEndRecommend_; }
  // One unit (frame, step or page) forward or backward; past the chapter's
  // end or start, the chapter changes.
  void moveNext();
  void movePrevious();
  void loadNextPage();
  void loadPrevPage();
  // The slider jump to a page counted from 1.
  void jumpPage(int pageNumber);
  void resetCartoonWithPageNum(int pageNumber);
  // The page on display is not on disk: shows the waiting view and fetches
  // it, true; or, when it can never come, ends in the quit alert, false.
  bool fetchDisplayedPage();

  // ---- Chapters ----
  const std::vector<SummaryChapterItem>& chapterArray() const { return chapterArray_; }
  void setChapterArray(std::vector<SummaryChapterItem> chapters) { chapterArray_ = std::move(chapters); }
  void loadNextChapter();
  void loadPrevChapter();
  void playNextChapter();
  // Asks "/qz/comic" for the chapter list.
  void sendSummaryReq();
  // The chapter list from the detail cache; false when there is none.
  bool readSummaryCache();
  void freeAllInfo();
  void var_init();
  const std::shared_ptr<HttpRequest>& summaryReq() const { return summaryReq_; }
  // The detail page the reader was opened over (not retained).
  void setSummaryVC(std::weak_ptr<SummaryViewController> summary) { summaryVC_ = std::move(summary); }
  std::shared_ptr<SummaryViewController> summaryVC() const { return summaryVC_.lock(); }

  // ---- Autoplay: 0 stopped, 1 paused, 2 playing ----
  int autoPlayMode() const { return autoPlayMode_; }
  double intervalTime() const { return intervalTime_; }
  void autoPlay();
  void startAutoPlay();
  void delayStartAutoPlay();
  void pauseAutoPlay();
  void stopAutoPlay();
  void setAutoPlayInterTime(double seconds);
  // Stops and drops the autoplay timer (the reader is leaving).
  void invalidateTimers();
  const std::shared_ptr<NSTimer>& autoPlayTimer() const { return autoPlayTimer_; }

  // ---- Chapter end ----
  void sendChapEndTipRequest();
  void sendCompleReadChapReq();
  void addChapEndTipView();
  void closeEndTipView();
  bool needEndChapTips() const { return needEndChapTips_; }
  const UIView::Ptr& endChapTipView() const { return endChapTipView_; }
  const std::shared_ptr<HttpRequest>& chapEndTipReq() const { return chapEndTipReq_; }
  const std::shared_ptr<HttpRequest>& compleReadReq() const { return compleReadReq_; }
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Gestures and zoom ----
  void addUserGesture();
  void handleSingleTapEvent(UIGestureRecognizer& recognizer);
  void handleDoubleTapEvent(UIGestureRecognizer& recognizer);
  void pinchGesture(UIGestureRecognizer& recognizer);
  void handldPanDynamicEvent(UIGestureRecognizer& recognizer);
  bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) override;
  void zoomInImage(double factor);
  void zoomInPageView(double factor);
  void zoomInStepPage(double factor);
  void zoomInFramePage(double factor);
  bool isPinching() const { return pinchGesture_; }

  // ---- Decoding ----
  // Page decodes done on the main thread by every page view: none, pages
  // are decoded on the global queue.
  static int mainThreadDecodeCount();
  // The page on display is being decoded (or, arriving, stored) on a
  // worker: the page shown before stays until it is ready.
  bool isDecodingPage() const { return pageDecodePending_; }
  // The index whose decode ahead has finished, or -1.
  int decodedAheadIndex() const { return ahead_.image ? ahead_.index : -1; }

  // ---- Roast comments (CartoonPlayViewRoast*.cpp) ----
  // The fetch of the shown page image's comments, ten to a group.
  static constexpr int kTCGroupSize = 10;
  static constexpr int kTCViewTag = 100;
  static constexpr int kTCMenuTag = 101;
  static constexpr double kTCFirstDelay = 2.5;
  static constexpr double kTCFadeDuration = 0.3;
  // The thumbnail cut around a forwarded bubble.
  static constexpr double kTCThumbWidth = 298;
  static constexpr double kTCThumbHeight = 129;
  // Asks "/qz/get_tc" for the current group of the shown page image.
  void getTCRequest();
  // Reads a reply into textArray and the counts.
  void parseTCData(const Data& data);
  void setTCTotalCount(int count);
  // The shown page's "image_id" as text; "" without a shown page.
  std::string getCurrImgId() const;
  // The shown page's ("imgWidth", "imgHeight"); zero without a shown page.
  CGSize getCurrImgOriginSize() const;
  // Fractions of the shown page image to the service's coordinates.
  TCPoint caculateTCPosition(float xPercent, float yPercent) const;
  TCImageGeometry currentTCGeometry() const;
  // The reader's switch.
  void showTCView(bool on);
  // A new page came to display.
  void resetTCRequest();
  void nextGroupTC(bool next);
  // A frame was drawn: the group is shown again from its start.
  void reloadTCView();
  void removeTCView();
  // The image moved or changed size: bubbles follow it.
  void changeTCViewFrame(double alpha);
  // True when a visible bubble took the tap.
  bool tapInTCView(CGPoint point);
  void removeTCViewMenu();
  void removeTCMenu() { removeTCViewMenu(); }
  // One showing step: the next bubble of the group.
  void addTCView();
  void addMenuWithTCView(const TCView::Ptr& bubble);
  void removeSelectTC();
  void sendDeleteTCRequest(const TCView::Ptr& bubble);
  void forwardTCView();
  void sendForwardTCRequest();
  void hideTCViewExceptSelected();
  void showAllTCView();
  // The view rendered at its own size, scale 1.
  static UIImage::Ptr imageFromView(UIView& view);
  // The forward's thumbnail: a cut around the bubble framed by "ShareTCView".
  std::string getTCImageBase64String(const TCView::Ptr& bubble);
  // The bubbles in subview order.
  std::vector<TCView::Ptr> tcViews() const;
  UIButton::Ptr tcMenuButton() const;
  const std::vector<TCItem::Ptr>& textArray() const { return textArray_; }
  void appendTCItem(const TCItem::Ptr& item) { textArray_.push_back(item); }
  int totalTcCount() const { return totalTcCount_; }
  int TCGroupNum() const { return TCGroupNum_; }
  int currGroupNum() const { return currGroupNum_; }
  bool showTC() const { return showTC_; }
  int tcViewCount() const { return tcViewCount_; }
  double tcShowTime() const { return tcShowTime_; }
  const std::shared_ptr<HttpRequest>& tcReq() const { return tcReq_; }
  // Adds a bubble on top of the page view, under the chapter-end tip.
  void addTCBubble(const TCView::Ptr& bubble);

 private:
  void setUp();
  // The chapter opening's common start: counters, page list, direction.
  void beginChapterOpening(ReadType type);
  // An opening that cannot go on: the loading screen goes and the quit alert
  // with the localized "NetFailed" leaves the reader.
  void descriptionFailed();
  // The start page is brought inside the page list.
  void clampStartPage();
  void pageImageArrived(const std::shared_ptr<HttpRequest>& request);
  void pageImageFailed(const std::shared_ptr<HttpRequest>& request);
  // Reads an imported image and stores it as the page at downloadPageIndex.
  void fetchImportedPage();
  // A page arriving: `bytes` (or the file at `sourcePath`) written as the
  // page file of downloadPageIndex when given, and the page on display
  // decoded, on a worker; then pageArrived on the main thread.
  void storeArrivingPage(std::optional<Data> bytes, const std::string& sourcePath);
  // The rest of addDownloadImage once the page is stored: `image` is the
  // page on display decoded from `file` (nullptr: none, or not decodable).
  void pageArrived(const UIImage::Ptr& image, const std::string& file);
  // Told apart the arrivals of one chapter opening from a later one's.
  int pageArrivalGeneration_ = 0;
  void hideAllProgressOverlays();

  // How the page of an index will be shown, for the decoder.
  PageDecodeTarget decodeTargetForPage(int index) const;
  // Decodes the page on display again, on the global queue, when the
  // present decode is too small for the way it is now shown (read mode or
  // window changed); the sharper image replaces it if it is still shown.
  void refineImageIfNeeded();
  int refineTicket_ = 0;
  PageInfo* displayedPage();
  const PageInfo* displayedPage() const;
  CGSize imageSize() const;
  // The fitted rectangle of the image in the current window.
  double fitScale() const;
  void placeImageView(CGRect frame);
  void drawStepEntry();
  // The current frame's rectangle in fitted points (whole page when none).
  CGRect currentFrameRect() const;
  static CGSize windowSizeForOrientation(int orientation);

  std::weak_ptr<CartoonPlayViewDelegate> delegate_;

  // Content.
  std::vector<PageInfo> pageList_;
  int maxPage_ = 0;
  int readType_ = ReadTypeOnline;
  int displayPageIndex_ = 0;
  int downloadPageIndex_ = 0;
  int currFrameIndex_ = 0;
  int shouldReadPageNo_ = 0;
  int displayStyle_ = 0;
  Json readPageDic_ = Json::object();
  std::string bookId_, chapterId_, bookName_, authorId_;
  std::string locationFilePath_;
  std::vector<std::string> importArray_;

  // Loading.
  std::shared_ptr<HttpRequest> imageDLoadReq_;
  std::shared_ptr<HttpRequest> descriptionReq_;
  int imgReqCount_ = 0;
  bool isRequesting_ = false;
  bool isPageJumpRequesting_ = false;
  UIImage::Ptr currtImage_;
  std::string currtImagePath_;
  std::shared_ptr<ProgressHUD> myHud_;
  UIAlertView::Ptr alertView_;

  // Display.
  CGSize winSize_ = {320, 460};
  UIImageView::Ptr myImgView_;
  CGRect pageRect_ = CGRectZero;
  CGRect paintRect_ = CGRectZero;
  CGRect tmp_rect_ = CGRectZero;
  std::vector<CGRect> frameRectList_;
  bool pageFlag_ = true;
  int myReadMode_ = CartoonReadModeFrame;
  double myDuration_ = kDisplayDuration;
  CALayer::Ptr leftLayer_, topLayer_, rightLayer_, bottomLayer_;
  int destorientation_ = 1;
  bool keyLeftFlag_ = false;
  bool keyRightFlag_ = true;
  bool stepMode_ = false;
  bool stepArmed_ = false;
  bool stepForward_ = true;
  bool isRotating_ = false;

  // Navigation.
  bool hideMenu_ = true;
  bool firstShowMenu_ = true;
  bool isEndRecommend_ = false;
  // Hides the menu as a move does.
  void hideMenuForMove();
  // Whether the page on display is shown at its fitted size.
  bool isUnzoomed() const;
  // The rest of loadNextPage, loadPrevPage and jumpPage once the page's
  // image is decoded (nullptr: the quit alert has told why there is none).
  void showNextPage(const UIImage::Ptr& image);
  void showPrevPage(const UIImage::Ptr& image);
  void showJumpedPage(const UIImage::Ptr& image);
  // Text-only overlay on the main window for one second.
  void showBriefNotice(const std::string& text);
  void slideBackFromEndRecommend(bool notify);
  // Where the page view stands while the end page is shown.
  double endRecommendOriginX() const;
  // Adds the chapters of a detail reply; the number added.
  int appendChapters(const Json& reply);
  void continueChapterChange();
  // Opens a new chapter at its first page; the title is told here for a
  // forward change (a backward one tells it before).
  void setUpChapter(const SummaryChapterItem& chapter, bool announceTitle);
  int chapterIndexOf(const std::string& chapterId) const;

  // The next page in the reading direction, decoded on the global queue:
  // one page at most, dropped at a chapter change.
  struct DecodedAhead {
    int index = -1;
    std::string path;
    CGSize window = CGSizeZero;
    bool stepsAllowed = false;
    UIImage::Ptr image;
  };
  DecodedAhead ahead_;
  int aheadGeneration_ = 0;
  void decodeAhead();
  void dropDecodedAhead();
  // The page decoded ahead when it is that file for the present way of
  // showing; it is used up.
  UIImage::Ptr takeDecodedAhead(int index, const std::string& path);

  // The page on display after a move, from `file`: `show` runs at once
  // with the page decoded ahead; otherwise the page is decoded on the
  // global queue and `show` runs on the main thread when it is back, only
  // if no later move, jump or chapter change came meanwhile (a ticket).
  // True when it was shown at once.
  using PageShow = void (CartoonPlayView::*)(const UIImage::Ptr&);
  bool showPageWhenDecoded(int index, const std::string& file, PageShow show);
  // Drops the page decode in flight: its image is no longer wanted.
  void dropPageDecode();
  int pageShowTicket_ = 0;
  bool pageDecodePending_ = false;

  // Chapters.
  std::vector<SummaryChapterItem> chapterArray_;
  std::shared_ptr<HttpRequest> summaryReq_;
  std::weak_ptr<SummaryViewController> summaryVC_;
  // Set when a chapter list yielded no chapter: the next move past the end
  // asks again, the answer itself does not.
  bool chapterListExhausted_ = false;

  // Autoplay.
  int autoPlayMode_ = 0;
  double intervalTime_ = 3.0;
  std::shared_ptr<NSTimer> autoPlayTimer_;
  void makeAutoPlayTimer();

  // Chapter end.
  bool needEndChapTips_ = false;
  UIView::Ptr endChapTipView_;
  std::shared_ptr<HttpRequest> chapEndTipReq_;
  std::shared_ptr<HttpRequest> compleReadReq_;
  void centreTipPanel();

  // Gestures.
  CGPoint tapPos_ = CGPointZero;
  CGPoint beforeCenter_ = CGPointZero;
  CGPoint firstPoint_ = CGPointZero;
  bool pinchGesture_ = false;
  bool doubelTap_ = false;
  std::shared_ptr<UIGestureRecognizer> pinchRecognizer_, panRecognizer_, singleTapRecognizer_, doubleTapRecognizer_;
  // Drag limits of the image view's centre on one axis for the way shown.
  void panZoomed(UIGestureRecognizer& recognizer, CGPoint translation);

  // Roast comments.
  std::vector<TCItem::Ptr> textArray_;
  int totalTcCount_ = 0;
  int TCGroupNum_ = 0;
  int currGroupNum_ = 0;
  std::shared_ptr<HttpRequest> tcReq_, tcDeleteReq_, tcForwardReq_;
  bool showTC_ = true;
  bool immediatelyShowTC_ = false;
  int tcViewCount_ = 0;
  double tcShowTime_ = 1.0;
  void cancelTCSteps();
  void scheduleTCStep(double delay);
  // Whether a bubble shows by the shown page's drawing state.
  bool tcBubbleVisible(const TCView& bubble) const;
  TCView::Ptr firstSelectedTCView() const;
  std::weak_ptr<CartoonPlayView> weakPlayView();
};
