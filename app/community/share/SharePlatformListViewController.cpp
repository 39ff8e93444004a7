/*
 * Shows a share sheet over the main window and turns a button tap into a message for the messaging
 * app or a Dravo screen. For a message, shareWithWX takes the description from the sheet, the
 * summary cache or the service, requestImage then finds the picture, and shareWithThumbImage
 * removes the sheet and sends. The target chosen at the tap waits in isShareToPYQ_ while these
 * asynchronous steps run. Their callbacks hold the sheet weakly, and nothing is sent once it has
 * left the window. The opener is dimmed while the sheet shows, so both ways of closing it restore
 * the opener's alpha.
 */
#include "community/share/SharePlatformListViewController.h"

#include "QuoralSDK/Additions/NSString+HTML.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "catalogue/detail/SummaryCache.h"
#include "catalogue/detail/SummaryItem.h"
#include "catalogue/detail/SummaryRequest.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "community/microblog/DravoReferViewController.h"
#include "community/share/SharePageURL.h"
#include "community/share/ShareThumbnail.h"
#include "community/share/ShareViewController.h"
#include "foundation/DelayedPerform.h"
#include "foundation/NSBundle.h"
#include "foundation/TextEncoding.h"
#include "net/HttpRequest.h"
#include "net/RemoteImageLoader.h"
#include "reader/CartoonViewController.h"
#include "services/Analytics.h"
#include "services/MessagingShare.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"
#include "widgets/ProgressHUD.h"

namespace {

constexpr double kShowSeconds = 0.3;
constexpr double kHideSeconds = 0.5;
constexpr double kDimmedAlpha = 0.6;
constexpr double kNoticeSeconds = 2;
constexpr double kPi = 3.14159265358979323846;
constexpr char kOpenDravoPerformName[] = "openDravoScreen";

// The sheet's turn for a status-bar orientation: -90 degrees for 4, +90 for
// 3, 180 upside down.
double rotationForOrientation(UIInterfaceOrientation orientation) {
  switch (orientation) {
    case UIInterfaceOrientationLandscapeLeft: return -kPi / 2;
    case UIInterfaceOrientationLandscapeRight: return kPi / 2;
    case UIInterfaceOrientationPortraitUpsideDown: return kPi;
    default: return 0;
  }
}

// The screen less the status bar, in the window's (portrait) coordinates:
// the bar stands along the edge the turned sheet has on top (the left for
// 4, the right for 3, the bottom upside down).
CGRect applicationFrame(UIInterfaceOrientation orientation) {
  // On a 320 by 480 screen with a 20-point bar, portrait gives (0, 20, 320, 460) and orientation 4
  // gives (20, 0, 300, 480). The bar is taken off the width in landscape because these coordinates
  // do not turn with the device.
  CGRect frame = UIScreen::mainScreen().bounds();
  if (UIApplication::sharedApplication()->isStatusBarHidden()) return frame;
  const double bar = UIScreen::mainScreen().statusBarHeight();
  switch (orientation) {
    case UIInterfaceOrientationLandscapeLeft: frame.origin.x += bar; frame.size.width -= bar; break;
    case UIInterfaceOrientationLandscapeRight: frame.size.width -= bar; break;
    case UIInterfaceOrientationPortraitUpsideDown: frame.size.height -= bar; break;
    default: frame.origin.y += bar; frame.size.height -= bar; break;
  }
  return frame;
}

// The screen modal screens open on: the root navigation controller's
// visible screen; without one (a screen shown on its own), the main
// window's root screen, whose presentation goes over anything it presents.
UIViewController::Ptr visibleScreen() {
  auto delegate = AppDelegate::shared();
  if (auto nav = delegate ? delegate->navController() : nullptr) {
    auto visible = nav->visibleViewController();
    // A navigation controller without a visible screen presents the modal itself.
    return visible ? visible : nav;
  }
  auto window = UIApplicationAdditions::mainWindow();
  return window ? window->rootViewController() : nullptr;
}

// Plain text cut to `units` UTF-16 units when it has that many or more.
std::string plainTextCut(const std::string& text, std::size_t units) {
  // The markup is removed before the cut, so tags and entities do not use up the length allowed
  // for the text.
  return TextEncoding::truncateUtf16(NSStringHTML::stringByConvertingHTMLToPlainText(text), units);
}

// Image loads of the sheet, cancelled together.
class SheetImageRequester : public RemoteImageRequester {};

}  // namespace

SharePlatformListViewController::SharePlatformListViewController()
    : StatisticsViewController("SharePlatformListViewController"),
      imageRequester_(std::make_shared<SheetImageRequester>()) {}

// Loads still running are cancelled, since nobody is left to use their result. The overlay is
// detached separately because the view it sits in may outlive the sheet.
SharePlatformListViewController::~SharePlatformListViewController() {
  RemoteImageLoader::shared().cancelForRequester(imageRequester_);
  if (summaryRequest_) summaryRequest_->cancel();
  if (HUD_) HUD_->removeFromSuperview();
}

// The opener is held weakly: the sheet does not keep it alive, and once it is gone the sheet still
// works but dims nothing.
SharePlatformListViewController::Ptr SharePlatformListViewController::initWithPrevViewController(
    std::weak_ptr<UIViewController> prevVC) {
  auto sheet = std::make_shared<SharePlatformListViewController>();
  sheet->prevVC_ = std::move(prevVC);
  return sheet;
}

// Callbacks capture this instead of a strong pointer. The sheet owns its observers and requests,
// so a strong capture there would form a cycle and the destructor would not run.
std::weak_ptr<SharePlatformListViewController> SharePlatformListViewController::weakSheet() {
  return std::static_pointer_cast<SharePlatformListViewController>(sharedController());
}

std::map<std::string, LayoutOwner::OutletSetter> SharePlatformListViewController::outletBindings() {
  // Starting from the base class's map keeps its outlets bound; the entries below add to it.
  auto bindings = StatisticsViewController::outletBindings();
  bindings["bgImageView"] = bind(bgImageView_);
  bindings["wxFriend"] = bind(wxFriend_);
  bindings["wxPYQLabel"] = bind(wxPYQLabel_);
  bindings["koluDravoLabel"] = bind(koluDravoLabel_);
  bindings["cancelBtn"] = bind(cancelBtn_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> SharePlatformListViewController::actionBindings() {
  auto weak = weakSheet();
  // The buttons share this one action and are told apart by tag in buttonClick.
  return {{"buttonClick:", [weak](const std::shared_ptr<UIView>& sender, const std::shared_ptr<UIEvent>&) {
             if (auto self = weak.lock()) self->buttonClick(sender);
           }}};
}

void SharePlatformListViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakSheet();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  // A tap on the transparent area (not on the panel or its buttons) hides the sheet.
  auto tap = UITapGestureRecognizer::create(this, [weak](UIGestureRecognizer& recognizer) {
    auto self = weak.lock();
    if (!self || !self->isViewLoaded()) return;
    auto own = self->view();
    // The hit test gives back the sheet's own view when no subview claims the point, which marks
    // the transparent area. A tap on the panel, a button or the progress overlay yields another
    // view and leaves the sheet up.
    if (own->hitTest(recognizer.locationInView(own), nullptr) == own) self->hide();
  });
  // The buttons keep their touches.
  tap->setCancelsTouchesInView(false);
  view()->addGestureRecognizer(tap);
  orientationObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      UIApplicationDidChangeStatusBarOrientationNotification, [weak](const NSNotification&) {
        auto self = weak.lock();
        // A sheet that is off screen can skip the turn, because show() places it afresh for the
        // orientation of that moment.
        if (self && self->isShown()) self->setPostion(true);
      });
  setThemeInfo();
}

// Runs once at load and again at each theme change, so it must stay repeatable. Outlets and
// buttons the layout does not supply are skipped.
void SharePlatformListViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  view()->setBackgroundColor(UIColor::clearColor());
  if (bgImageView_) {
    auto image = theme.imageNamed("comment_write_comment_bg");
    // The left 70 and top 50 points keep their size and the image stretches just past them, so the
    // panel can grow without distorting its edges.
    bgImageView_->setImage(image ? image->stretchableImageWithLeftCapWidth(70, 50) : nullptr);
  }
  for (const auto& label : {wxFriend_, wxPYQLabel_, koluDravoLabel_}) {
    if (!label) continue;
    label->setTextColor(theme.titleColor());
    theme.setShadowInfo(*label);
  }
  const std::pair<int, const char*> buttonImages[] = {
      {kChatTag, "share_wx_friend"}, {kTimelineTag, "share_wx_pyq"}, {kDravoTag, "share_kolu_dravo"}};
  for (const auto& [tag, name] : buttonImages) {
    if (auto button = buttonWithTag(tag)) button->setImage(theme.imageNamed(name), UIControlStateNormal);
  }
  if (cancelBtn_) {
    cancelBtn_->setBackgroundImage(theme.imageNamed("common_button_normal_bg"), UIControlStateNormal);
    cancelBtn_->setBackgroundImage(theme.imageNamed("common_button_highlight_bg"), UIControlStateHighlighted);
    cancelBtn_->setTitleColor(theme.buttonColor(), UIControlStateNormal);
  }
}

std::shared_ptr<UIButton> SharePlatformListViewController::buttonWithTag(int tag) {
  // The cast gives null when no view has the tag or when the view found is not a button, so
  // callers must check the result.
  return std::dynamic_pointer_cast<UIButton>(view()->viewWithTag(tag));
}

// ---------------------------------------------------------------- showing

void SharePlatformListViewController::setOpenerAlpha(double alpha) {
  auto opener = prevVC_.lock();
  if (!opener) return;
  // Where the opener's view lies inside the navigation controller's view, the two alphas multiply:
  // at 0.6 each, the opener shows at 0.36.
  if (auto nav = opener->navigationController()) nav->view()->setAlpha(alpha);
  opener->view()->setAlpha(alpha);
}

// Fits the sheet to the screen less the status bar. The window's coordinates stay portrait, so the
// sheet is turned by a transform and given its size as seen before the turn.
void SharePlatformListViewController::setPostion(bool animated) {
  const auto orientation = UIApplication::sharedApplication()->statusBarOrientation();
  const CGRect frame = applicationFrame(orientation);
  CGRect bounds = CGRectMake(0, 0, frame.size.width, frame.size.height);
  // In landscape the sheet's width runs along the screen's height. A frame of (20, 0, 300, 480)
  // becomes bounds of 480 by 300 around the centre (170, 240), and the quarter turn then covers
  // the frame exactly.
  if (UIInterfaceOrientationIsLandscape(orientation)) std::swap(bounds.size.width, bounds.size.height);
  const CGPoint center = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
  const CGAffineTransform turn = CGAffineTransformMakeRotation(rotationForOrientation(orientation));
  std::weak_ptr<UIView> weakView = view();
  auto place = [weakView, bounds, center, turn] {
    auto own = weakView.lock();
    if (!own) return;
    own->setTransform(turn);
    // Bounds and centre are set rather than the frame, because a view's frame is not meaningful
    // under a rotation.
    own->setBounds(bounds);
    own->setCenter(center);
  };
  if (animated) {
    UIView::animateWithDuration(kRotateSeconds, place);
  } else {
    place();
  }
}

bool SharePlatformListViewController::isShown() {
  // isViewLoaded() is tested first, since view() would otherwise load the layout just to answer
  // the question.
  return isViewLoaded() && view()->superview() != nullptr && view()->window() != nullptr;
}

void SharePlatformListViewController::show() {
  // Counts calls, including those that end below for want of a window.
  ++showCount_;
  Analytics::sharedInstance().event("Click_Share", "进入分享");
  auto window = UIApplicationAdditions::mainWindow();
  if (!window) return;
  auto own = view();
  // The sheet is placed before it joins the window, so it does not appear at a wrong angle and
  // then jump.
  setPostion(false);
  window->addSubview(own);
  // Both alphas get a known starting value, since an earlier closing leaves the sheet's at 0. The
  // animation then dims the opener to 0.6 while the sheet fades in from 0.1 to 1.
  setOpenerAlpha(1);
  own->setAlpha(0.1);
  auto weak = weakSheet();
  UIView::animateWithDuration(kShowSeconds, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->setOpenerAlpha(kDimmedAlpha);
    self->view()->setAlpha(1);
  });
}

// Closes the sheet with a fade; removeSheet does the same at once for paths that go on to another
// screen. The fade starts from the dimmed opener, whatever alpha it has by now.
void SharePlatformListViewController::hide() {
  setOpenerAlpha(kDimmedAlpha);
  auto weak = weakSheet();
  UIView::animateWithDuration(
      kHideSeconds,
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->setOpenerAlpha(1);
        self->view()->setAlpha(0);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        // The view leaves the window only after the fade, so isShown() stays true until then.
        // Dropping the opener also means that a later show() of this sheet dims nothing, unlike
        // after removeSheet, which keeps it.
        self->view()->removeFromSuperview();
        self->prevVC_.reset();
      });
}

// ---------------------------------------------------------------- buttons

void SharePlatformListViewController::buttonClick(const std::shared_ptr<UIView>& button) {
  if (!button) return;
  auto& analytics = Analytics::sharedInstance();
  switch (button->tag()) {
    case kCancelTag:
      hide();
      break;
    case kChatTag:
      analytics.event("Click_Share", "分享到微信");
      shareWithWX(false);
      break;
    case kTimelineTag:
      analytics.event("Click_Share", "分享到朋友圈");
      shareWithWX(true);
      break;
    case kDravoTag:
      analytics.event("Click_Share", "分享到Dravo");
      shareToKoluDravo();
      break;
    default:
      break;
  }
}

void SharePlatformListViewController::shareWithWX(bool timeline) {
  // The target is stored on the sheet because the message is built later, possibly after two
  // downloads. The app delegate gets it as well, before anything is sent.
  isShareToPYQ_ = timeline;
  if (auto delegate = AppDelegate::shared()) delegate->setShareWithPYQ(timeline);
  if (!MessagingShare::isAppInstalled()) {
    BottomStatusBar::shared()->showError(NSLocalizedString("WeiXinNotInstalled"), kNoticeSeconds);
    return;
  }
  // The API check applies to the timeline alone; a chat share goes on without it.
  if (timeline && !MessagingShare::isAppSupportApi()) {
    BottomStatusBar::shared()->showError(kTooOldText, kNoticeSeconds);
    return;
  }
  // A post being passed on, or a description already held, needs no summary. After one share has
  // filled description_, a further share from this sheet therefore goes straight to the picture.
  if (isToDistribute_ || !description_.empty()) {
    requestImage();
    return;
  }
  // A refused comic id reads no file and asks the service.
  if (auto cached = SummaryCache::readSummaryData(comicId_); cached && !cached->empty()) {
    shareWithSummaryData(*cached);
    // Posted after the call above because that call fills description_. With no picture to
    // download, the message has already been handed on and the sheet removed by this point.
    NSNotificationCenter::defaultCenter().postNotificationName(SummaryDownloadedNotifyKey, this,
                                                               Json{{"description", description_}});
    return;
  }
  requestSummayInfo();
}

// Takes the sheet away at once, without a fade. The order of steps is free, as they all run before
// the next drawing, but isShown() is false from the first line on.
void SharePlatformListViewController::removeSheet() {
  view()->removeFromSuperview();
  hideHUD();
  setOpenerAlpha(1);
  view()->setAlpha(0);
}

// ---------------------------------------------------------------- Dravo

void SharePlatformListViewController::shareToKoluDravo() {
  // The sheet goes before the login, so it cannot cover what opens next. If the login fails it
  // stays gone, and the user has to open it again.
  removeSheet();
  auto weak = weakSheet();
  AppContext::sharedContext()->userLoginWithBlock([weak](bool loggedIn) {
    auto self = weak.lock();
    if (!self || !loggedIn) return;
    // No touches until the screen opens; the window takes them again even
    // when the sheet is gone by then.
    auto window = UIApplicationAdditions::mainWindow();
    // Blocks taps during the delay, so no other screen can be opened before the modal one. The
    // window is captured apart from the sheet so that each can be checked by itself when the delay
    // ends.
    if (window) window->setUserInteractionEnabled(false);
    std::weak_ptr<UIWindow> weakWindow = window;
    DelayedPerform::perform(self.get(), kOpenDravoPerformName, kDravoOpenDelaySeconds, [weak, weakWindow] {
      if (auto shown = weakWindow.lock()) shown->setUserInteractionEnabled(true);
      if (auto sheet = weak.lock()) sheet->openDravoScreen();
    });
  });
}

void SharePlatformListViewController::openDravoScreen() {
  UIViewController::Ptr screen;
  // A post being passed on opens the refer screen with its id, author and text; a comic opens the
  // share screen filled from this sheet's fields.
  if (isToDistribute_) {
    screen = DravoReferViewController::initWithDravoId(dravoId_, authorId_, distributeContent_);
  } else {
    auto share = std::make_shared<ShareViewController>();
    share->setSourcePage(sourcePage_);
    share->setComicId(comicId_);
    share->setChapterId(chapterId_);
    share->setAuthorId(authorId_);
    share->setShareImgUrl(shareImgUrl_);
    share->setComicName(comicName_);
    screen = share;
  }
  // Looked up now rather than at the tap, because login and delay may have changed which screen is
  // visible. Without a host nothing opens.
  auto host = visibleScreen();
  if (host) host->presentModalViewController(UIBGNavigationController::initWithRootViewController(screen), true);
}

// ---------------------------------------------------------------- summary and thumbnail

void SharePlatformListViewController::showHUD() {
  // The overlay is created once and reused. It detaches itself when hidden, so it has to be added
  // again before each new showing.
  if (!HUD_) {
    HUD_ = ProgressHUD::create(view());
    HUD_->setRemoveFromSuperViewOnHide(true);
  }
  if (!HUD_->superview()) view()->addSubview(HUD_);
  HUD_->show(true);
}

void SharePlatformListViewController::hideHUD() {
  if (HUD_) HUD_->hide(true);
}

void SharePlatformListViewController::requestSummayInfo() {
  showHUD();
  // A newer request replaces the older one, so two answers cannot both lead to a message.
  if (summaryRequest_) summaryRequest_->cancel();
  auto weak = weakSheet();
  summaryRequest_ = SummaryRequest::start(
      comicId_,
      [weak](const Data& body) {
        auto self = weak.lock();
        if (!self) return;
        // The finished request is dropped first, so that neither the destructor nor a later share
        // cancels it. The overlay is left up here, as the picture may still have to be loaded;
        // removeSheet hides it when the message goes out.
        self->summaryRequest_.reset();
        self->shareWithSummaryData(body);
        NSNotificationCenter::defaultCenter().postNotificationName(SummaryDownloadedNotifyKey, self.get(),
                                                                   Json{{"description", self->description_}});
      },
      [weak](const Error&) {
        auto self = weak.lock();
        if (!self) return;
        self->summaryRequest_.reset();
        // The overlay goes too, so the buttons and tap-to-hide work again.
        self->hideHUD();
        BottomStatusBar::shared()->showError(kSummaryFailedText);
      });
}

void SharePlatformListViewController::shareWithSummaryData(const Data& body) {
  SummaryItem summary;
  summary.parseSummaryData(body);
  // A summary without a description leaves this empty, so the next share reads the summary again.
  description_ = summary.description().value_or("");
  // A summary without a cover keeps the picture address the sheet already had.
  if (!summary.cover().empty()) shareImgUrl_ = summary.cover();
  if (!shareImgUrl_.empty())
    requestImage();
  else
    shareWithThumbImage(nullptr);
}

void SharePlatformListViewController::requestImage() {
  // A missing picture does not stop the share: here and after a failed download the message is
  // built with a null image.
  if (shareImgUrl_.empty()) {
    shareWithThumbImage(nullptr);
    return;
  }
  auto& loader = RemoteImageLoader::shared();
  // A cached image with no width or height counts as missing and is loaded again.
  if (auto cached = loader.imageFromCache(shareImgUrl_);
      cached && cached->size().width > 0 && cached->size().height > 0) {
    shareWithThumbImage(cached);
    return;
  }
  showHUD();
  // Ends this sheet's earlier load, so that one tap after another does not send the message twice.
  loader.cancelForRequester(imageRequester_);
  auto weak = weakSheet();
  // Both outcomes of the load end here, so the overlay and the status notice are cleared on
  // failure too.
  auto finish = [weak](const UIImage::Ptr& image) {
    auto self = weak.lock();
    if (!self) return;
    BottomStatusBar::shared()->dismiss();
    self->hideHUD();
    self->shareWithThumbImage(image);
  };
  // The loader adds no account headers to hosts outside the comic service.
  loader.downloadWithURL(
      shareImgUrl_, imageRequester_, RemoteImageRetryFailed,
      [finish](const UIImage::Ptr& image, bool) { finish(image); }, [finish](const Error&) { finish(nullptr); });
}

// ---------------------------------------------------------------- sending

void SharePlatformListViewController::shareWithThumbImage(const std::shared_ptr<UIImage>& image) {
  // Hidden meanwhile by the user: nothing goes out.
  if (!isShown()) return;
  // Must follow the check above, since removing the sheet makes isShown() false.
  removeSheet();

  MessagingSendMessageRequest request;
  request.bText = false;
  request.scene = isShareToPYQ_ ? MessagingSceneTimeline : MessagingSceneSession;
  request.message.thumbData = ShareThumbnail::thumbnailData(image);
  request.message.title = plainTextCut(comicName_, MessagingShare::kMaxTitleCharacters);
  request.message.description = plainTextCut(description_, MessagingShare::kMaxDescriptionCharacters);

  auto context = AppContext::sharedContext();
  SharePageParams page;
  page.webHost = NSBundle::mainBundle().buildSetting("KLWebHost");
  page.comicId = comicId_;
  page.chapterId = chapterId_;
  // Setting dravoId is what selects the post page. Left unset, the link leads to the comic and
  // chapter.
  if (isToDistribute_) page.dravoId = dravoId_;
  page.deviceId = Utils::getIphoneUDID();
  // Left unset for a user who is not logged in, and the link then carries no user id.
  if (context && context->isUserLogined()) page.userId = context->userID();
  page.dayTheme = ThemeManager::sharedInstance().isDayTheme();
  page.appVersion = Utils::getAppVersion();
  request.message.webpageUrl = SharePageURL::make(page);

  if (auto delegate = AppDelegate::shared()) delegate->sendMessagingShare(request);
}
