/*
 * Drives a navigation stack whose back buttons, modal transitions and rotation answers are its
 * own, leaving the real stack and presentation changes to the base class. A tap on a pushed
 * screen's button runs through buttonClick to an animated pop. The short modal calls forward to
 * the long ones, which wait for the shared ModalAnimationFlag, let the base class do its step, add
 * layer animations and schedule the flag's release. Rotation depends on whether a ReaderScreen is
 * on top.
 */
#include "shell/UIBGNavigationController.h"

#include "common/ModalAnimationFlag.h"
#include "common/ModalTransitionAnimation.h"
#include "common/ThemeManager.h"
#include "shell/ReaderServices.h"
#include "ui/CAAnimation.h"
#include "ui/CATransaction.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationItem.h"

namespace {

// Null when the top screen is of another type or the stack has none, so callers need only one
// test.
std::shared_ptr<ReaderScreen> readerOnTop(const UINavigationController& nav) {
  return std::dynamic_pointer_cast<ReaderScreen>(nav.topViewController());
}

}  // namespace

UIBGNavigationController::Ptr UIBGNavigationController::initWithRootViewController(const UIViewController::Ptr& root) {
  auto nav = std::make_shared<UIBGNavigationController>();
  // With a null root the stack stays empty, and the first screen pushed later then counts as the
  // root and gets no back button.
  if (root) nav->setViewControllers({root}, false);
  return nav;
}

UIBGNavigationController::~UIBGNavigationController() = default;

void UIBGNavigationController::viewDidLoad() {
  UINavigationController::viewDidLoad();
  setDelegate(std::static_pointer_cast<UIBGNavigationController>(sharedController()));
  // Captured weakly so that the registration, whose token this object holds, does not in turn keep
  // the object alive.
  std::weak_ptr<UIBGNavigationController> weak = std::static_pointer_cast<UIBGNavigationController>(sharedController());
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->themeChanged();
  });
}

void UIBGNavigationController::themeChanged() {
  auto bar = navigationBar();
  if (!bar) return;
  // The bar has not moved; its hook is called by hand so that the setup done there runs again
  // before the redraw.
  bar->didMoveToSuperview();
  bar->setNeedsDisplay();
}

void UIBGNavigationController::pushViewController(const UIViewController::Ptr& controller, bool animated) {
  // Tested before the base push, while the stack still lacks the new screen: the first push sees 0
  // screens and adds no button, the second sees 1 and does. Tested afterwards, the root would get
  // one too.
  if (controller && !viewControllers().empty()) {
    auto button = UIButton::create(CGRectMake(0, 0, kBackButtonWidth, kBackButtonHeight));
    button->setImage(ThemeManager::sharedInstance().imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    // The stack owns the screen, which leads through its navigation item to the button and this
    // handler; a strong capture would close that ring and leak them.
    std::weak_ptr<UIBGNavigationController> weak =
        std::static_pointer_cast<UIBGNavigationController>(sharedController());
    button->addTarget(
        this,
        [weak] {
          if (auto self = weak.lock()) self->buttonClick();
        },
        UIControlEventTouchUpInside);
    // Replaces a left item the screen set before being pushed.
    if (auto item = controller->navigationItem()) item->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(button));
  }
  UINavigationController::pushViewController(controller, animated);
}

void UIBGNavigationController::buttonClick() {
  // The block may drop the last outside reference to this controller, which the pop below still
  // needs.
  auto keepAlive = sharedController();
  // Runs while the screen being left is still on the stack. It returns nothing, so it cannot stop
  // the pop.
  if (onBackButtonTapBlock_) onBackButtonTapBlock_(*this);
  popViewControllerAnimated(true);
}

// ---- Modal transitions ----

void UIBGNavigationController::prepareAnimationAndWaitOtherAnimationCompleted() { ModalAnimationFlag::waitAndSet(); }

void UIBGNavigationController::presentModalViewController(const UIViewController::Ptr& controller, bool animated) {
  presentViewController(controller, animated, nullptr);
}

void UIBGNavigationController::presentViewController(const UIViewController::Ptr& controller, bool animated,
                                                     Completion completion) {
  // A screen shown already is refused by the platform's step: no wait, no flag.
  if (!animated || !controller || controller->presentingViewController() || controller->parentViewController()) {
    UINavigationController::presentViewController(controller, animated, std::move(completion));
    return;
  }
  auto keepAlive = sharedController();
  // Groups the base class's step and the added animations until the matching commit, so they start
  // together.
  CATransaction::begin();
  prepareAnimationAndWaitOtherAnimationCompleted();
  UINavigationController::presentViewController(controller, true, std::move(completion));
  // Goes on the presenter's own layer. Dismissal uses the same key, so its animation replaces a
  // sink still attached to that layer.
  view()->layer()->addAnimation(makeModalSinkAnimation(0.6, 0.0, kSinkDuration), "sink");
  // Rises from one height below its place, overshoots by 3 % and settles
  // where its model position puts it (no jump below the status bar).
  addModalRiseAnimation(controller->view(), 0.03, kBlowupDuration);
  // The release is timed and does not depend on the completion, which was moved into the base
  // call. Without it the flag would stay set for the next transition.
  ModalAnimationFlag::clearAfter(ModalAnimationFlag::kHoldSeconds);
  CATransaction::commit();
}

void UIBGNavigationController::dismissModalViewControllerAnimated(bool animated) {
  dismissViewControllerAnimated(animated, nullptr);
}

// Used when this controller is itself the one going away. A containing parent wins over the
// presenter, and the controller itself is the last resort.
UIViewController::Ptr UIBGNavigationController::uncoveredViewController() {
  if (auto parent = parentViewController()) return parent;
  if (auto presenting = presentingViewController()) return presenting;
  return sharedController();
}

void UIBGNavigationController::dismissViewControllerAnimated(bool animated, Completion completion) {
  if (!animated || (!presentedViewController() && !presentingViewController())) {
    UINavigationController::dismissViewControllerAnimated(animated, std::move(completion));
    return;
  }
  auto keepAlive = sharedController();
  CATransaction::begin();
  prepareAnimationAndWaitOtherAnimationCompleted();
  // Worked out before the base call, which may cut these links. If A presented this controller and
  // it presented B, B goes and this one is uncovered; with no B, A is.
  auto uncovered = presentedViewController() ? sharedController() : uncoveredViewController();
  UINavigationController::dismissViewControllerAnimated(true, std::move(completion));
  if (uncovered) uncovered->view()->layer()->addAnimation(makeModalGrowBackAnimation(kGrowBackDuration), "sink");
  ModalAnimationFlag::clearAfter(ModalAnimationFlag::kHoldSeconds);
  CATransaction::commit();
}

// ---- Orientation ----

bool UIBGNavigationController::shouldAutorotate() {
  auto reader = readerOnTop(*this);
  // A locked reader refuses here; the mask below ignores the lock.
  return reader && !reader->lockScreen();
}

unsigned UIBGNavigationController::supportedInterfaceOrientations() {
  if (readerOnTop(*this)) return UIInterfaceOrientationMaskAllButUpsideDown;
  return UIInterfaceOrientationMaskPortrait;
}

bool UIBGNavigationController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
  auto reader = readerOnTop(*this);
  if (!reader) return orientation == UIInterfaceOrientationPortrait;
  // Comes before the lock test, so even a reader locked to upside down is refused. Otherwise an
  // unlocked reader accepts the rest, and a locked one only the orientation it stored.
  if (orientation == UIInterfaceOrientationPortraitUpsideDown) return false;
  if (!reader->lockScreen()) return true;
  return static_cast<int>(orientation) == reader->myInterFaceOrientation();
}
