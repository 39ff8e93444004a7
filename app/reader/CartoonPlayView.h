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
// Moving between pages and chapters, autoplay, gestures and roast comments
// are further sections of the same class; the hooks they fill are listed at
// the end of the public part.
//
// Pages are kept as files (the download folder, or the page cache
// "ComicImgCache" under Caches), never as a list of decoded images: only the
// page on display is decoded, from its file, each time it is shown.
//
// Everything runs on the main thread. Request handlers hold the view
// weakly; destroying the view cancels its requests and delayed messages and
// removes the page cache.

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
#include "ui/CALayer.h"
#include "ui/UIAlertView.h"
#include "ui/UIImageView.h"
#include "ui/UIView.h"

class HttpRequest;
class ProgressHUD;

// The quoted message of a chapter whose download folder or page is gone.
inline constexpr char ChapterMissingText[] = "下载的章节丢失";
// The page cache folder under Caches.
inline constexpr char ComicImgCacheFolderName[] = "ComicImgCache";

class CartoonPlayView : public UIView, public UIAlertViewDelegate {
 public:
  using Ptr = std::shared_ptr<CartoonPlayView>;

  static constexpr int kPageImageRequestTag = 102;
  static constexpr int kRoastCommentRequestTag = 107;
  static constexpr int kQuitAlertTag = 112;
  static constexpr int kEndShadowTag = 110;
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
  // when it is the page on display, then fetches ahead.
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
  // The decoded page file; the quit alert "下载的章节丢失" and nullptr when
  // the file is missing or no image.
  UIImage::Ptr getImageCache(const std::string& path);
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

  // ---- State the later sections share ----
  bool hideMenu() const { return hideMenu_; }
  void setHideMenu(bool hidden) { hideMenu_ = hidden; }
  bool firstShowMenu() const { return firstShowMenu_; }
  bool isEndRecommend() const { return isEndRecommend_; }
  int autoPlayMode() const { return autoPlayMode_; }
  double intervalTime() const { return intervalTime_; }

  // ---- Hooks of the later sections (empty until those sections exist) ----
  void startAutoPlay();
  void pauseAutoPlay();
  void resetTCRequest();
  void changeTCViewFrame(double alpha);
  void reloadTCView();
  void removeTCMenu();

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
  void hideAllProgressOverlays();

  // How the page of an index will be shown, for the decoder.
  PageDecodeTarget decodeTargetForPage(int index) const;
  // Decodes the page on display again when the present decode is too small
  // for the way it is now shown (read mode or window changed).
  void refineImageIfNeeded();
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

  // Shared with the later sections.
  bool hideMenu_ = true;
  bool firstShowMenu_ = true;
  bool isEndRecommend_ = false;
  int autoPlayMode_ = 0;
  double intervalTime_ = 3.0;
};
