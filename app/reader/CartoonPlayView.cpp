// The page view: creation, destruction, content state and parsing.
#include "reader/CartoonPlayView.h"

#include <algorithm>

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "common/ThemeManager.h"
#include "foundation/DelayedPerform.h"
#include "foundation/NSUserDefaults.h"
#include "net/HttpRequest.h"
#include "reader/PageRecordParser.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"
#include "widgets/ProgressHUD.h"

// Builds the page view in its idle state, takes it down again, and turns a chapter description
// into page records. Setup runs as a second step after construction, once a shared pointer owns
// the view, which a constructor cannot count on. Parsing appends to the page list that the URL
// lookup reads, and measures the pages left from the start index, so that index has to be set
// before a description is parsed.
CartoonPlayView::Ptr CartoonPlayView::create() {
  auto view = makeView<CartoonPlayView>();
  view->setUp();
  return view;
}

CartoonPlayView::CartoonPlayView() : UIView(CGRectZero) {}

void CartoonPlayView::setUp() {
  // The fill layers: white, unmasked, on the view's layer.
  for (CALayer::Ptr* fill : {&leftLayer_, &topLayer_, &rightLayer_, &bottomLayer_}) {
    *fill = CALayer::layer();
    (*fill)->setBackgroundColor(UIColor::whiteColor());
    (*fill)->setMasksToBounds(false);
    layer()->addSublayer(*fill);
  }
  destorientation_ = 1;
  // The window size comes first because the frame, both rectangles and the shadow's position are
  // all derived from it.
  winSize_ = windowSizeForOrientation(1);
  setFrame(CGRectMake(0, 0, winSize_.width, winSize_.height));
  paintRect_ = pageRect_ = CGRectMake(0, 0, winSize_.width, winSize_.height);
  setBackgroundColor(UIColor::blackColor());

  // The end-page shadow just right of the view, shown by the navigation.
  auto shadow = UIImageView::create(ThemeManager::sharedInstance().imageNamed("end_shadowBg"));
  const CGSize shadowSize = shadow->frame().size;
  // Its left edge sits at the window's width, so on a 320-point window it starts at x = 320, just
  // outside the view's bounds.
  shadow->setFrame(CGRectMake(winSize_.width, 0, shadowSize.width, shadowSize.height));
  shadow->setTag(kEndShadowTag);
  shadow->setHidden(true);
  addSubview(shadow);

  myDuration_ = kDisplayDuration;
  pageFlag_ = true;
  stepMode_ = false;
  currFrameIndex_ = 0;
  keyRightFlag_ = true;
  keyLeftFlag_ = false;
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // Asking for the key first tells a stored 0, which is page mode, from no choice at all, which
  // means frame mode.
  if (defaults.hasKey(ComicReadModeDefaultsKey)) {
    setReadMode(static_cast<int>(defaults.integerForKey(ComicReadModeDefaultsKey)));
  } else {
    myReadMode_ = CartoonReadModeFrame;
  }

  hideMenu_ = true;
  firstShowMenu_ = true;
  isEndRecommend_ = false;
  addUserGesture();
  intervalTime_ = defaults.hasKey(AutoPlayIntervalDefaultsKey) ? defaults.doubleForKey(AutoPlayIntervalDefaultsKey) : 3.0;
  // Written as a negation so that NaN falls back to 3 seconds too, along with zero and negative
  // settings.
  if (!(intervalTime_ > 0)) intervalTime_ = 3.0;
  makeAutoPlayTimer();
  stopAutoPlay();
  showTC_ = defaults.hasKey(AlwaysShowDefaultsKey) ? defaults.boolForKey(AlwaysShowDefaultsKey) : true;
  tcShowTime_ = 1.0;
}

CartoonPlayView::~CartoonPlayView() {
  // Requests first, so that no handler can run into the view being destroyed.
  for (auto* request : {&imageDLoadReq_, &descriptionReq_, &summaryReq_, &chapEndTipReq_, &compleReadReq_, &tcReq_,
                        &tcDeleteReq_, &tcForwardReq_}) {
    if (*request) (*request)->cancel();
    request->reset();
  }
  if (autoPlayTimer_) autoPlayTimer_->invalidate();
  if (myHud_) {
    myHud_->setRemoveFromSuperViewOnHide(true);
    myHud_->hide(false);
    myHud_.reset();
  }
  if (auto window = UIApplicationAdditions::mainWindow()) ProgressHUD::hideAllHUDsForView(window, false);
  deleteImgCache();
  if (alertView_) {
    // The alert's delegate is this view, already out of reach: no press is
    // delivered.
    alertView_->dismissWithClickedButtonIndex(0, true);
    alertView_.reset();
  }
  BottomStatusBar::shared()->dismiss();
  // Delayed messages are registered under this address, so any left pending would be aimed at a
  // destroyed object.
  DelayedPerform::cancelPreviousPerformRequests(this);
}

// Negative indexes become 0, but there is no upper limit here because the page list may not be
// loaded yet.
void CartoonPlayView::setDisplayPageIndex(int index) {
  displayPageIndex_ = std::max(0, index);
  downloadPageIndex_ = displayPageIndex_;
}

void CartoonPlayView::setMovingForward(bool forward) {
  keyRightFlag_ = forward;
  keyLeftFlag_ = !forward;
}

bool CartoonPlayView::parseJsoinProcess(const Data& data) {
  const ParsedChapterDescription parsed = PageRecordParser::parse(data);
  const int declared = parsed.declaredPageCount;
  maxPage_ = declared;
  // With 20 declared pages and a start index of 4, 16 pages are left to read, the start page
  // included.
  shouldReadPageNo_ = declared - displayPageIndex_;
  auto target = delegate();
  // Every page of a downloaded chapter is on disk.
  if (readType_ == ReadTypeDownloaded && target) target->downloadCachePage(static_cast<unsigned>(declared));
  displayStyle_ = parsed.displayStyle;
  if (target) target->setSliderMaxPage(declared);
  // From here the limit is the number of records actually parsed; the delegate was given the
  // declared count above. An empty result leaves it at 0.
  maxPage_ = static_cast<int>(parsed.pages.size());
  if (parsed.pages.empty()) return false;
  // Records are added behind those already in the list, so a new chapter needs the list emptied
  // beforehand.
  for (const PageInfo& page : parsed.pages) pageList_.push_back(page);
  return true;
}

// With three pages, -2 gives the first page's URL and 3 gives none; an empty list gives none for
// any index.
std::optional<std::string> CartoonPlayView::getPageUrl(int index) const {
  index = std::max(0, index);
  if (index >= static_cast<int>(pageList_.size())) return std::nullopt;
  return pageList_[static_cast<std::size_t>(index)].imageUrl;
}

// The shadow is not kept in a member, so it is found by its tag among the direct subviews; null
// when it is absent or not an image view.
UIImageView::Ptr CartoonPlayView::endShadowView() const {
  for (const auto& view : subviews()) {
    if (view->tag() == kEndShadowTag) return std::dynamic_pointer_cast<UIImageView>(view);
  }
  return nullptr;
}
