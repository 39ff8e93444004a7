/*
 * Shows one cover over the main window and handles what the reader does with it. A caller builds
 * the viewer with the comic's ids, may add a description, then calls displayVC, which attaches the
 * view, fills it and starts the growing animation. Subviews are found by tag each time and are not
 * kept, so a missing one is skipped. Taps come in by two paths, the buttons through actionBindings
 * and the rest through a tap recognizer. Callbacks hold the viewer weakly and do nothing once it
 * is gone.
 */
#include "catalogue/detail/SurfaceViewController.h"

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "catalogue/detail/CommunityScreens.h"
#include "common/ThemeManager.h"
#include "foundation/NSBundle.h"
#include "graphics/UIImage.h"
#include "services/Analytics.h"
#include "services/PhotoAlbum.h"
#include "ui/CAAnimation.h"
#include "ui/CAMediaTimingFunction.h"
#include "ui/UIAlertView.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITouch.h"
#include "ui/UIWindow.h"

namespace {

// The detail page's origin for the share sheet.
constexpr int kDetailPageSource = 2;

// Gives null for a null root, an unknown tag or a view of another type, so each caller must test
// the result before using it.
template <class T>
std::shared_ptr<T> tagged(const UIView::Ptr& root, int tag) {
  return root ? std::dynamic_pointer_cast<T>(root->viewWithTag(tag)) : nullptr;
}

// The frame centred on `frame` with an eighth of its width and the height
// scaled in proportion, as bounds.
CGRect eighthBounds(const CGRect& frame) {
  // A frame of 320 by 400 gives bounds of 40 by 50. The origin stays at zero because only the size
  // is animated, which lets a view grow around its own centre.
  return CGRectMake(0, 0, frame.size.width / 8, frame.size.height / 8);
}

}  // namespace

// The description is not among the arguments; it stays empty unless setDescription is called
// before the reader shares.
SurfaceViewController::Ptr SurfaceViewController::initWithImage(std::shared_ptr<UIImage> image, const std::string& bookId,
                                                                const std::string& bookName,
                                                                const std::string& chapterId,
                                                                const std::string& authorId,
                                                                const std::string& imgUrl) {
  auto viewer = std::make_shared<SurfaceViewController>();
  viewer->displayImage_ = std::move(image);
  viewer->bookId_ = bookId;
  viewer->bookName_ = bookName;
  viewer->chapterId_ = chapterId;
  viewer->authorId_ = authorId;
  viewer->shareImgUrl_ = imgUrl;
  return viewer;
}

SurfaceViewController::SurfaceViewController() : StatisticsViewController("SurfaceViewController") {}

SurfaceViewController::~SurfaceViewController() {
  // The sheet is held by a shared pointer and may have other owners, so it must not be left
  // pointing at a viewer that is being destroyed.
  if (sharePlatformList_) sharePlatformList_->setPrevVC({});
}

// Callbacks capture this weak pointer and lock it only when they run, so a pending save or a
// registered observer does not keep the viewer alive.
std::weak_ptr<SurfaceViewController> SurfaceViewController::weakViewer() {
  return std::static_pointer_cast<SurfaceViewController>(sharedController());
}

std::map<std::string, LayoutOwner::ActionCallback> SurfaceViewController::actionBindings() {
  auto weak = weakViewer();
  // Turns a member function into a button callback. The sender and the event are dropped, since
  // neither handler needs them.
  auto action = [weak](void (SurfaceViewController::*method)()) {
    return [weak, method](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  return {
      {"saveImageBtnPress:", action(&SurfaceViewController::saveImageBtnPress)},
      {"shareBtnPress:", action(&SurfaceViewController::shareBtnPress)},
  };
}

void SurfaceViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakViewer();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  auto tap = UITapGestureRecognizer::create(this, [weak](UIGestureRecognizer&) {
    if (auto self = weak.lock()) self->dismiss();
  });
  // The delegate is what keeps button taps apart from this recognizer:
  // gestureRecognizerShouldReceiveTouch turns them down, so a press on save does not also close
  // the viewer.
  tap->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(weak.lock()));
  view()->addGestureRecognizer(tap);
  setThemeInfo();
}

// Runs once on loading and again at each theme change, so it must stay repeatable. It replaces
// images only and leaves the cover and the layout alone.
void SurfaceViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  if (auto frame = tagged<UIImageView>(view(), kFrameTag)) {
    auto image = theme.imageNamed("surface_frame_bg");
    // The caps of 8 keep the border's corners unstretched when the image is drawn at the frame
    // view's size. Without a themed image the old one is cleared.
    frame->setImage(image ? image->stretchableImageWithLeftCapWidth(8, 8) : nullptr);
  }
  if (auto save = tagged<UIButton>(view(), kSaveTag)) save->setImage(theme.imageNamed("surface_save"), UIControlStateNormal);
  if (auto share = tagged<UIButton>(view(), kShareTag))
    share->setImage(theme.imageNamed("surface_share"), UIControlStateNormal);
}

bool SurfaceViewController::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch& touch) {
  // Touches on a button (or inside one) belong to the button.
  for (auto view = touch.view(); view; view = view->superview()) {
    if (std::dynamic_pointer_cast<UIButton>(view)) return false;
  }
  return true;
}

// The loaded test comes first, so merely asking does not reach for a view that was never loaded.
bool SurfaceViewController::isShown() { return isViewLoaded() && view()->window() != nullptr; }

// ---------------------------------------------------------------- showing

void SurfaceViewController::placeButtons() {
  auto frameView = tagged<UIView>(view(), kFrameTag);
  auto save = tagged<UIButton>(view(), kSaveTag);
  auto share = tagged<UIButton>(view(), kShareTag);
  if (!frameView || !save || !share) return;
  const CGRect frame = frameView->frame();
  const double right = CGRectGetMaxX(frame);
  const double bottom = CGRectGetMaxY(frame);
  CGRect saveFrame = save->frame();
  // The two buttons are stacked with one point between them. With a frame bottom of 400 and
  // buttons 40 high, save covers 319 to 359 and share 360 to 400.
  saveFrame.origin = CGPointMake(right, bottom - 2 * saveFrame.size.height - 1);
  save->setFrame(saveFrame);
  CGRect shareFrame = share->frame();
  shareFrame.origin = CGPointMake(right, bottom - shareFrame.size.height);
  share->setFrame(shareFrame);
}

void SurfaceViewController::displayVC() {
  auto window = UIApplicationAdditions::mainWindow();
  if (!window) return;
  auto own = view();
  own->setFrame(window->bounds());
  // A second call while the viewer is already up does not add the view again; it only refreshes
  // the image and replays the animation.
  if (own->superview() != window) {
    own->removeFromSuperview();
    window->addSubview(own);
  }
  own->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
  auto imageView = tagged<UIImageView>(own, kImageTag);
  // The image is handed over at each showing, so one set with setDisplayImage appears at the next
  // displayVC and not before.
  if (imageView) imageView->setImage(displayImage_);
  placeButtons();
  // With no width there is nothing to grow from, so the viewer simply appears without the
  // animation.
  if (!imageView || imageView->frame().size.width <= 0) return;
  // Both grow from the same small rectangle (the frame view shares the
  // image view's centre).
  const CGRect small = eighthBounds(imageView->frame());
  for (const auto& grown : {std::static_pointer_cast<UIView>(imageView), tagged<UIView>(own, kFrameTag)}) {
    if (!grown) continue;
    auto animation = CABasicAnimation::animationWithKeyPath("bounds");
    animation->setFromValue(small);
    // Each view ends at its own bounds, which are already in place. The animation changes only
    // what is drawn meanwhile, so nothing has to be restored when it ends.
    animation->setToValue(grown->bounds());
    animation->setDuration(kShowSeconds);
    animation->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    grown->layer()->addAnimation(animation, kShowAnimationKey);
  }
}

// Only the view leaves the window. The controller keeps its image, ids and share sheet, so
// displayVC can show it again.
void SurfaceViewController::dismiss() {
  if (isViewLoaded()) view()->removeFromSuperview();
}

// ---------------------------------------------------------------- saving

void SurfaceViewController::saveImageBtnPress() {
  auto weak = weakViewer();
  PhotoAlbum::saveImage(displayImage_, [weak](const std::optional<Error>& error, const std::string&) {
    if (auto self = weak.lock()) self->imageDidFinishSaving(error);
  });
}

void SurfaceViewController::imageDidFinishSaving(const std::optional<Error>& error) {
  UIAlertView::Ptr alert;
  // Denied access is tested before the general failure because it is an error too and would
  // otherwise get the vaguer notice. The domain is compared with the code, as a code has meaning
  // only within its domain.
  if (error && error->domain == PhotoAlbumErrorDomain && error->code == PhotoAlbumAccessDenied) {
    alert = UIAlertView::create(kDeniedTitle, kDeniedMessage, {}, kDeniedButton);
  } else if (error) {
    alert = UIAlertView::create(NSLocalizedString("ImageSaveFailedTitle"), NSLocalizedString("ImageSaveFailedTips"), {},
                                NSLocalizedString("Verified"));
  } else {
    alert = UIAlertView::create(NSLocalizedString("ImageSaveSucessTitle"), NSLocalizedString("ImageSaveSucessTips"), {},
                                NSLocalizedString("Verified"));
  }
  alert->show();
}

// ---------------------------------------------------------------- sharing

void SurfaceViewController::shareBtnPress() {
  Analytics::sharedInstance().event("Sum_Shared", "点击分享");
  if (!sharePlatformList_) {
    // The sheet is fetched on the first press and kept. If no community is registered the pointer
    // stays null and the next press tries again.
    if (auto community = CommunityScreens::shared()) sharePlatformList_ = community->sharePlatformList(weakViewer());
  }
  if (sharePlatformList_) {
    // Everything is set again at each press, because the sheet is reused and the description may
    // have changed since the last one.
    sharePlatformList_->setSourcePage(kDetailPageSource);
    sharePlatformList_->setComicId(bookId_);
    sharePlatformList_->setAuthorId(authorId_);
    sharePlatformList_->setChapterId(chapterId_);
    sharePlatformList_->setShareImgUrl(shareImgUrl_);
    sharePlatformList_->setDescription(description_);
    sharePlatformList_->setComicName(bookName_);
    sharePlatformList_->show();
  }
  // The viewer goes even when no sheet could be had.
  dismiss();
}
