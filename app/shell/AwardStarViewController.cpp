/*
 * Puts the rating overlay on the main window, turns its panel with the status bar and takes it
 * down after a button. displayVCWithType creates or reuses the one controller held in overlay(),
 * then calls setShowType and show, which ends in positionAlert; the orientation observer from
 * viewDidLoad is the other way into positionAlert. buttonAction stores the stop value, opens the
 * review page for the two rate tags and fades the view out, and its completion block releases the
 * controller. The shown types and the live controller sit in function-local statics, so they last
 * for the process.
 */
#include "shell/AwardStarViewController.h"

#include <cmath>
#include <cstdlib>

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "QuoralSDK/QKConfig.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "graphics/UIImage.h"
#include "shell/AppContext.h"
#include "ui/CAAnimation.h"
#include "ui/CALayer.h"
#include "ui/CAMediaTimingFunction.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIImageView.h"
#include "ui/UITextInput.h"
#include "ui/UIWindow.h"

inline constexpr char ForceResignFirstResponderNotifyKey[] = "ForceResignFirstResponderNotifyKey";

namespace {

std::vector<int>& displayed() {
  static std::vector<int> types;
  return types;
}

// The strong reference that keeps the controller alive while it is on screen; the callbacks below
// hold it weakly. It is returned by reference so that callers can assign or reset it in place.
AwardStarViewController::Ptr& overlay() {
  static AwardStarViewController::Ptr current;
  return current;
}

CABasicAnimation::Ptr basic(const char* keyPath, double from, double to) {
  auto animation = CABasicAnimation::animationWithKeyPath(keyPath);
  animation->setFromValue(from);
  animation->setToValue(to);
  return animation;
}

// With removal on completion the layer goes back to its own values when the run ends, so callers
// must put the lasting state on the view itself.
CAAnimation::Ptr group(std::vector<CAAnimation::Ptr> parts, const char* timing, double duration) {
  auto animation = CAAnimationGroup::animation();
  animation->setAnimations(std::move(parts));
  animation->setTimingFunction(CAMediaTimingFunction::functionWithName(timing));
  animation->setDuration(duration);
  animation->setFillMode(kCAFillModeForwards);
  animation->setRepeatCount(1);
  animation->setRemovedOnCompletion(true);
  return animation;
}

}  // namespace

AwardStarViewController::AwardStarViewController() : StatisticsViewController("AwardStarViewController") {}

AwardStarViewController::~AwardStarViewController() { orientationObserver_.reset(); }

AwardStarViewController::Ptr AwardStarViewController::current() { return overlay(); }

const std::vector<int>& AwardStarViewController::displayedTypes() { return displayed(); }

void AwardStarViewController::resetForTesting() {
  displayed().clear();
  if (auto& shown = overlay()) {
    // isViewLoaded is asked first because view() would otherwise load the layout just to remove
    // it.
    if (shown->isViewLoaded()) shown->view()->removeFromSuperview();
    shown.reset();
  }
}

std::map<std::string, LayoutOwner::ActionCallback> AwardStarViewController::actionBindings() {
  std::weak_ptr<AwardStarViewController> weak = std::static_pointer_cast<AwardStarViewController>(sharedController());
  return {{"buttonAction:", [weak](const std::shared_ptr<UIView>& sender, const std::shared_ptr<UIEvent>&) {
             auto self = weak.lock();
             // A null sender is dropped here, since buttonAction takes a reference.
             if (self && sender) self->buttonAction(*sender);
           }}};
}

// A refused call records nothing and can simply be repeated later. A call while the overlay is up
// reuses it: type 0 followed by type 1 leaves displayedTypes at {0, 1} with one overlay, which
// changes its pictures and plays the showing animation again.
bool AwardStarViewController::displayVCWithType(int type) {
  if (!UIApplicationAdditions::mainWindow()) {
    Log::info() << "rating prompt of type " << type << " waits for a window";
    return false;
  }
  Log::info() << "rating prompt of type " << type;
  displayed().push_back(type);
  auto& shown = overlay();
  if (!shown) shown = std::make_shared<AwardStarViewController>();
  shown->setShowType(type);
  shown->show();
  return true;
}

bool AwardStarViewController::openStoreReviewPage() {
  std::string url = NSBundle::mainBundle().buildSetting("KLStoreReviewURLFormat");
  // The first "%@" is replaced by the app id; a format without one is opened as it stands.
  if (auto at = url.find("%@"); at != std::string::npos) url.replace(at, 2, NSBundle::mainBundle().buildSetting("KLStoreAppId"));
  auto parsed = NSURL::URLWithString(url);
  // A URL that does not parse and one the system refuses both end in the alert below.
  if (parsed && UIApplication::sharedApplication()->openURL(*parsed)) return true;
  UIAlertView::create(NSLocalizedString("Tips"), NSLocalizedString("RateMeError"), {}, NSLocalizedString("Back"))->show();
  return false;
}

void AwardStarViewController::viewDidLoad() {
  std::weak_ptr<AwardStarViewController> weak = std::static_pointer_cast<AwardStarViewController>(sharedController());
  orientationObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      UIApplicationDidChangeStatusBarOrientationNotification, [weak](const NSNotification& note) {
        if (auto self = weak.lock()) self->positionAlert(false, note.userInfo);
      });
  view()->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
  // Only the height is taken from the window; origin and width stay as the layout gave them.
  if (auto window = UIApplicationAdditions::mainWindow()) {
    CGRect frame = view()->frame();
    frame.size.height = window->frame().size.height;
    view()->setFrame(frame);
  }
}

// Type 1 takes the update pictures, any other value the ordinary ones. Both orientations are set
// at once, so a later turn only has to swap panels. A missing tag, or a view that is no image
// view, is skipped.
void AwardStarViewController::setShowType(int type) {
  const bool update = type == 1;
  if (auto portrait = std::dynamic_pointer_cast<UIImageView>(view()->viewWithTag(kPortraitImageTag)))
    portrait->setImage(UIImage::imageNamed(update ? "update_rating_alert_portrait_bg" : "rating_alert_portrait_bg"));
  if (auto landscape = std::dynamic_pointer_cast<UIImageView>(view()->viewWithTag(kLandscapeImageTag)))
    landscape->setImage(UIImage::imageNamed(update ? "update_rating_alert_landscape_bg" : "rating_alert_landscape_bg"));
}

void AwardStarViewController::show() {
  auto window = UIApplicationAdditions::mainWindow();
  if (window) window->endEditing(true);
  NSNotificationCenter::defaultCenter().postNotificationName(ForceResignFirstResponderNotifyKey);
  auto overlayView = view();
  if (window) {
    // An overlay already on this window is just raised; otherwise it is first taken out of
    // whatever view holds it.
    if (overlayView->superview() == window) {
      window->bringSubviewToFront(overlayView);
    } else {
      overlayView->removeFromSuperview();
      window->addSubview(overlayView);
    }
  }
  positionAlert(true);
}

// Both panels are hidden first, so a turn cannot leave the old one showing beside the new. The
// portrait panel serves upright and upside down, the landscape panel both sides, and the angle
// makes up the difference. If the layout lacks the panel needed, nothing is shown.
void AwardStarViewController::positionAlert(bool firstShowing, const Json& userInfo) {
  auto portrait = view()->viewWithTag(kPortraitPanelTag);
  auto landscape = view()->viewWithTag(kLandscapePanelTag);
  if (portrait) portrait->setHidden(true);
  if (landscape) landscape->setHidden(true);
  UIView::Ptr panel = portrait;
  double angle = 0;
  switch (UIApplication::sharedApplication()->statusBarOrientation()) {
    case UIInterfaceOrientationLandscapeRight: panel = landscape; angle = M_PI / 2; break;
    case UIInterfaceOrientationLandscapeLeft: panel = landscape; angle = -M_PI / 2; break;
    case UIInterfaceOrientationPortraitUpsideDown: angle = M_PI; break;
    default: break;
  }
  if (!panel) return;
  if (firstShowing) {
    panel->setTransform(CGAffineTransformMakeRotation(angle));
    panel->setHidden(false);
    panel->layer()->removeAllAnimations();
    auto scale = basic("transform.scale", 0.3, 1.2);
    scale->setAutoreverses(true);
    // rand() % 10 gives 0 to 9, so the animation lasts 0.3 to 0.75 seconds; a 4 gives 0.5.
    const double duration = 0.3 + 0.05 * (std::rand() % 10);
    panel->layer()->addAnimation(group({scale, basic("opacity", 0.3, 1)}, kCAMediaTimingFunctionEaseIn, duration),
                                 kShowAnimationKey);
    return;
  }
  panel->layer()->setOpacity(0.3f);
  double duration = 0;
  unsigned options = 0;
  // The default userInfo is null and no object, which leaves the duration at 0 and makes the
  // change immediate.
  if (userInfo.is_object()) {
    if (auto it = userInfo.find(UIKeyboardAnimationDurationUserInfoKey); it != userInfo.end() && it->is_number())
      duration = it->get<double>();
    // View animation options keep the curve from bit 16 upwards, so curve 2 becomes 131072.
    if (auto it = userInfo.find(UIKeyboardAnimationCurveUserInfoKey); it != userInfo.end() && it->is_number())
      options = it->get<unsigned>() << 16;
  }
  auto change = [panel, angle] {
    panel->layer()->setOpacity(1);
    panel->setTransform(CGAffineTransformMakeRotation(angle));
    panel->setHidden(false);
  };
  if (duration <= 0) change();
  else UIView::animateWithDuration(duration, 0, options, change, nullptr);
}

void AwardStarViewController::buttonAction(const UIView& button) {
  // Stored before the tag is looked at, so a plain close counts as much as a rating.
  QKConfig::setIntegerValue(kNeverPromptAgain, BaseCounterKey);
  if (button.tag() == kRateButtonTag || button.tag() == kRateButtonTag2) (void)openStoreReviewPage();
  auto portrait = view()->viewWithTag(kPortraitPanelTag);
  auto landscape = view()->viewWithTag(kLandscapePanelTag);
  // With no visible panel the shrinking is skipped, but the overlay still fades and is removed.
  UIView::Ptr panel = portrait && !portrait->isHidden() ? portrait : landscape && !landscape->isHidden() ? landscape : nullptr;
  // One duration, 0.4 to 0.85 seconds, drives both the panel and the overlay's fade, so they end
  // together.
  const double duration = 0.4 + 0.05 * (std::rand() % 10);
  if (panel) {
    panel->layer()->removeAllAnimations();
    auto scale = basic("transform.scale", 1.2, 0.1);
    scale->setAutoreverses(true);
    panel->layer()->addAnimation(group({scale, basic("opacity", 1, 0)}, kCAMediaTimingFunctionEaseOut, duration),
                                 kShowAnimationKey);
  }
  auto overlayView = view();
  std::weak_ptr<AwardStarViewController> weak = std::static_pointer_cast<AwardStarViewController>(sharedController());
  UIView::animateWithDuration(duration, [overlayView] { overlayView->setAlpha(0); }, [weak, overlayView](bool) {
    overlayView->removeFromSuperview();
    auto self = weak.lock();
    // The holder is released only if it still holds this controller; it may have been reset and
    // filled anew during the fade.
    if (self && overlay() == self) overlay().reset();
  });
}

// Searches depth first, the view itself before its subviews, and stops at the first hit; null when
// there is none.
UIView::Ptr AwardStarViewController::findFirstResponderInView(const UIView::Ptr& view) {
  if (!view) return nullptr;
  if (view->isFirstResponder()) return view;
  for (const auto& sub : view->subviews())
    if (auto found = findFirstResponderInView(sub)) return found;
  return nullptr;
}
