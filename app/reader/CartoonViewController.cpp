// The reader: creation under the one-reader rule, the two entry points and
// the three openings, leaving, appearing, disappearing and destruction.
#include "reader/CartoonViewController.h"
#include "reader/EndRecommendViewController.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "catalogue/detail/CommunityScreens.h"
#include "catalogue/detail/SummaryViewController.h"
#include "common/ThemeManager.h"
#include "foundation/DelayedPerform.h"
#include "foundation/NSUserDefaults.h"
#include "library/shelf/LocalBookManager.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/UIBGNavigationController.h"
#include "ui/CAAnimation.h"
#include "ui/UIScreen.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"
#include "widgets/ProgressHUD.h"

namespace {

std::weak_ptr<CartoonViewController>& liveReader() {
  static std::weak_ptr<CartoonViewController> reader;
  return reader;
}
// Set from construction until destruction, so a reader still being torn
// down also blocks a second one.
bool& readerExists() {
  static bool exists = false;
  return exists;
}

// A "pageNo" that is not a whole number of at least 1 opens the first page.
int pageIndexOf(const std::string& text) {
  std::size_t used = 0;
  int page = 0;
  try {
    page = std::stoi(text, &used);
  } catch (...) {
    return 0;
  }
  return page >= 1 ? page - 1 : 0;
}

}  // namespace

CartoonViewController::CartoonViewController() : StatisticsViewController("CartoonViewController") {}

CartoonViewController::Ptr CartoonViewController::create() {
  if (readerExists()) return nullptr;
  auto reader = std::make_shared<CartoonViewController>();
  reader->holdsReaderFlag_ = true;
  readerExists() = true;
  liveReader() = reader;
  return reader;
}

CartoonViewController::Ptr CartoonViewController::current() { return liveReader().lock(); }

CartoonViewController::~CartoonViewController() {
  DelayedPerform::cancelPreviousPerformRequests(this);
  if (myCommentBtn_) DelayedPerform::cancelPreviousPerformRequests(myCommentBtn_.get());
  if (cartoonPlayView_) {
    cartoonPlayView_->deleteImgCache();
    cartoonPlayView_->setDelegate({});
    cartoonPlayView_->invalidateTimers();
    cartoonPlayView_->removeFromSuperview();
  }
  for (ObserverToken* token :
       {&commentCountObserver_, &sliderMoveObserver_, &sliderEndObserver_, &themeObserver_, &summaryObserver_})
    token->reset();
  if (comicViewCtrl_ && comicViewCtrl_->isViewLoaded()) comicViewCtrl_->view()->removeFromSuperview();
  if (helpViewController_ && helpViewController_->isViewLoaded()) helpViewController_->view()->removeFromSuperview();
  if (sharePlatformList_) sharePlatformList_->setPrevVC({});
  if (endControl_) endControl_->setParentController({});
  BottomStatusBar::shared()->dismiss();
  if (holdsReaderFlag_) readerExists() = false;
}

// ---------------------------------------------------------------- entry

void CartoonViewController::applyProps(const Json& props) {
  using namespace NSDictionaryAdditions;
  if (!props.is_object()) return;
  // Text values; an empty one counts as missing.
  const auto text = [&props](const char* key, std::string& into) {
    if (auto value = stringValueForKey(props, key); value && !value->empty()) into = *value;
  };
  text(ReaderPropsKey::bookId, bookId_);
  text(ReaderPropsKey::authorId, authorId_);
  text(ReaderPropsKey::shareImgUrl, shareImgUrl_);
  text(ReaderPropsKey::chapterId, chapterId_);
  text(ReaderPropsKey::description, description_);
  text(ReaderPropsKey::bookName, bookName_);
  text(ReaderPropsKey::chapterName, chapterName_);
  if (auto page = stringValueForKey(props, ReaderPropsKey::pageNo)) currtPage_ = pageIndexOf(*page);
  if (const Json* chapters = arrayValueForKey(props, ReaderPropsKey::chapterArray)) {
    for (std::size_t i = 0; i < chapters->size(); ++i)
      chapterArray_.push_back(SummaryChapterItem::fromJson((*chapters)[i], static_cast<int>(i)));
  }
}

void CartoonViewController::showVCWithProps(const Json& props, bool isOnline,
                                            std::weak_ptr<CartoonViewCtlDelegate> delegate, bool isFromStore,
                                            const std::shared_ptr<UINavigationController>& navCtl) {
  using namespace NSDictionaryAdditions;
  auto reader = create();
  if (!reader) return;
  reader->isPresentModal_ = false;
  reader->props_ = props.is_object() ? props : Json::object();
  reader->isOnline_ = isOnline;
  reader->applyProps(props);
  reader->delegate_ = std::move(delegate);
  reader->isFromBookStore_ = isFromStore;
  const bool isRecent = props.is_object() && boolValueForKey(props, ReaderPropsKey::recent, false);
  if (isOnline) {
    reader->openOnline(props.is_object() ? stringValueForKey(props, ReaderPropsKey::jsonUrl).value_or("") : "",
                       navCtl, isRecent);
  } else {
    reader->openDownloaded(props.is_object() ? stringValueForKey(props, ReaderPropsKey::downloadUrl).value_or("") : "",
                           navCtl);
  }
  if (props.is_object() && props.contains(ReaderPropsKey::commentCount)) {
    reader->showCommentButtonWithCount(std::atoi(stringValueForKey(props, ReaderPropsKey::commentCount, "0").c_str()));
  }
}

// ---------------------------------------------------------------- openings

void CartoonViewController::makePlayView(CGRect frame) {
  cartoonPlayView_ = CartoonPlayView::create();
  cartoonPlayView_->setFrame(frame);
  cartoonPlayView_->setDelegate(weakSelf());
  cartoonPlayView_->setDisplayPageIndex(currtPage_);
}

void CartoonViewController::handPlayViewTheReadingState() {
  cartoonPlayView_->setBookId(bookId_);
  cartoonPlayView_->setChapterId(chapterId_);
  cartoonPlayView_->setBookName(bookName_);
  cartoonPlayView_->setAuthorId(authorId_);
  auto chapters = cartoonPlayView_->chapterArray();
  chapters.insert(chapters.end(), chapterArray_.begin(), chapterArray_.end());
  cartoonPlayView_->setChapterArray(std::move(chapters));
}

void CartoonViewController::addLoadingScreen() {
  comicViewCtrl_ = ComicLoadingViewController::create();
  auto loading = comicViewCtrl_->view();
  view()->insertSubviewBelowSubview(loading, myTopView_);
  auto tap = UITapGestureRecognizer::create(this, [weak = weakSelf()](UIGestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->handleReaderTap(recognizer);
  });
  tap->setDelegate(weakSelf());
  readerTap_ = tap;
  loading->addGestureRecognizer(tap);
}

void CartoonViewController::adoptSummaryPage(const std::shared_ptr<UINavigationController>& navCtl) {
  if (!navCtl) return;
  auto summary = std::dynamic_pointer_cast<SummaryViewController>(navCtl->visibleViewController());
  if (!summary) return;
  cartoonPlayView_->setSummaryVC(summary);
  summary->preRequestIfNeeded();
}

void CartoonViewController::setBackButtonImage() {
  if (myDirBtn_) myDirBtn_->setImage(ThemeManager::sharedInstance().imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
}

void CartoonViewController::showHelpIfFirstUse() {
  if (HelpViewController::shouldShowAutomatically()) myHelpBtnPress();
}

void CartoonViewController::addOpeningTransition(const std::shared_ptr<UINavigationController>& navCtl) {
  auto transition = CATransition::animation();
  transition->setDuration(kOpeningTransitionSeconds);
  transition->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
  transition->setType(kCATransitionFade);
  transition->setSubtype(kCATransitionFromTop);
  transition->setRemovedOnCompletion(true);
  navCtl->view()->layer()->addAnimation(transition);
}

void CartoonViewController::hideRoastCommentViews() {
  if (myTCMenuControlView_) myTCMenuControlView_->setHidden(true);
  if (myTCMenuView_) myTCMenuView_->setHidden(true);
}

void CartoonViewController::openOnline(const std::string& jsonUrl, const std::shared_ptr<UINavigationController>& navCtl,
                                       bool isRecent) {
  isPresentModal_ = false;
  auto root = view();
  makePlayView(CGRectMake(0, 0, root->frame().size.width, UIScreen::mainScreen().bounds().size.height));
  handPlayViewTheReadingState();
  setBackButtonImage();
  auto& defaults = NSUserDefaults::standardUserDefaults();
  if (defaults.hasKey(ComicReadModeDefaultsKey))
    cartoonPlayView_->setReadMode(static_cast<int>(defaults.integerForKey(ComicReadModeDefaultsKey)));
  if (defaults.hasKey(AlwaysShowDefaultsKey) && !defaults.boolForKey(AlwaysShowDefaultsKey)) hideRoastCommentViews();
  root->insertSubviewBelowSubview(cartoonPlayView_, myTCMenuView_);
  addLoadingScreen();
  cartoonPlayView_->showComicContent(jsonUrl, isRecent);
  // The first last-page alert of the chapter; chapter changes send their own.
  cartoonPlayView_->sendChapEndTipRequest();
  adoptSummaryPage(navCtl);
  setMenuControlClickable();
  if (auto context = AppContext::sharedContext()) context->updateCommentCountByComicId(bookId_, 0);
  showHelpIfFirstUse();
  if (!navCtl) return;
  addOpeningTransition(navCtl);
  navCtl->pushViewController(self(), false);
}

void CartoonViewController::openDownloaded(const std::string& folder,
                                           const std::shared_ptr<UINavigationController>& navCtl) {
  isPresentModal_ = false;
  auto root = view();
  hideRoastCommentViews();
  makePlayView(CGRectMake(0, 0, root->frame().size.width, root->frame().size.height));
  handPlayViewTheReadingState();
  root->insertSubviewBelowSubview(cartoonPlayView_, myTCMenuView_);
  adoptSummaryPage(navCtl);
  setBackButtonImage();
  addLoadingScreen();
  cartoonPlayView_->showLocalComicContent(folder);
  cartoonPlayView_->sendChapEndTipRequest();
  showHelpIfFirstUse();
  if (auto context = AppContext::sharedContext()) context->updateCommentCountByComicId(bookId_, 0);
  if (!navCtl) return;
  addOpeningTransition(navCtl);
  navCtl->pushViewController(self(), false);
}

void CartoonViewController::showImportComic(const std::vector<std::string>& paths, int pageNo) {
  isPresentModal_ = true;
  auto root = view();
  hideRoastCommentViews();
  currtPage_ = std::max(pageNo - 1, 0);
  cartoonPlayView_ = CartoonPlayView::create();
  cartoonPlayView_->setFrame(CGRectMake(0, 0, root->frame().size.width, root->frame().size.height));
  cartoonPlayView_->setDelegate(weakSelf());
  cartoonPlayView_->setBookId(bookId_);
  cartoonPlayView_->setBookName(bookName_);
  cartoonPlayView_->setDisplayPageIndex(currtPage_);
  root->insertSubviewBelowSubview(cartoonPlayView_, myTCMenuView_);
  cartoonPlayView_->showImportComic(paths);

  auto nav = UIBGNavigationController::initWithRootViewController(self());
  nav->setNavigationBarHidden(true);
  UIViewController::Ptr host;
  if (auto app = AppDelegate::shared(); app && app->navController()) {
    host = app->navController()->visibleViewController();
    if (!host) host = app->navController();
  } else if (auto window = UIApplicationAdditions::mainWindow()) {
    host = window->rootViewController();
  }
  if (host) host->presentModalViewController(nav, true);
  setBackButtonImage();
  showHelpIfFirstUse();
}

// ---------------------------------------------------------------- leaving

void CartoonViewController::myDirBtnPress(const std::shared_ptr<UIView>& sender) {
  (void)sender;
  auto keepAlive = self();
  if (cartoonPlayView_) cartoonPlayView_->invalidateTimers();
  DelayedPerform::cancelPreviousPerformRequests(this);
  if (myDirBtn_) myDirBtn_->setEnabled(false);
  if (cartoonPlayView_) cartoonPlayView_->hideWaitingView();
  if (auto window = UIApplicationAdditions::mainWindow()) ProgressHUD::hideAllHUDsForView(window, false);
  BottomStatusBar::shared()->dismiss();
  if (isFromBookStore_) {
    if (auto target = delegate()) target->showSummaryView();
  }
  if (isPresentModal_) {
    if (auto nav = navigationController()) {
      nav->dismissModalViewControllerAnimated(false);
    } else {
      dismissModalViewControllerAnimated(false);
    }
    return;
  }
  auto nav = navigationController();
  if (!nav) return;
  addOpeningTransition(nav);
  nav->setNavigationBarHidden(false, false);
  nav->popViewControllerAnimated(false);
}

// ---------------------------------------------------------------- appearing

void CartoonViewController::viewWillAppear(bool animated) {
  StatisticsViewController::viewWillAppear(animated);
  auto& analytics = Analytics::sharedInstance();
  analytics.beginEvent("Comic_Read_Time");
  if (tcSwitchOn_) analytics.beginEvent("Comic_Read_TC_Time");
  if (cartoonPlayView_) cartoonPlayView_->showWaitingView();
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true, animated);
  // The screen is made for portrait: before any rotation was recorded, a
  // reader that first appears in landscape (the screen under it was left
  // turned) is laid out as after a rotation too.
  const int current = interfaceOrientation();
  const int laidOut = myInterFaceOrientation_ != 0 ? myInterFaceOrientation_ : UIInterfaceOrientationPortrait;
  if (laidOut != current) {
    willRotateToInterfaceOrientation(static_cast<UIInterfaceOrientation>(current), 0.3);
    didRotateFromInterfaceOrientation(static_cast<UIInterfaceOrientation>(laidOut));
  }
  if (myTopView_ && !myTopView_->isHidden() && cartoonPlayView_ && cartoonPlayView_->autoPlayMode() != 0)
    cartoonPlayView_->delayStartAutoPlay();
}

void CartoonViewController::viewWillDisappear(bool animated) {
  StatisticsViewController::viewWillDisappear(animated);
  auto& analytics = Analytics::sharedInstance();
  analytics.endEvent("Comic_Read_Time");
  analytics.endEvent("Comic_Read_TC_Time");
  const int type = readType();
  if (type == ReadTypeImported) {
    LocalBookManager::sharedManager().updateLocalBookByComicId(bookId_, currtPage_);
  } else if (type == ReadTypeDownloaded || type == ReadTypeOnline) {
    saveRecentReadInfo();
  }
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, animated);
}

int CartoonViewController::readType() const { return cartoonPlayView_ ? cartoonPlayView_->readType() : 0; }
