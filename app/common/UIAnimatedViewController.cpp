#include "common/UIAnimatedViewController.h"

#include "common/ModalAnimationFlag.h"
#include "common/ModalTransitionAnimation.h"
#include "common/UINavigationBar+RemoveGradient.h"
#include "ui/CAAnimation.h"
#include "ui/CATransaction.h"
#include "ui/UINavigationItem.h"

UIAnimatedViewController::UIAnimatedViewController(std::string nibName) : UIViewController(std::move(nibName)) {
  // Every navigation bar takes the theme's bar image; installed with the
  // first screen so that no start-up order can miss it.
  UINavigationBarRemoveGradient::install();
}

UILabel::Ptr UIAnimatedViewController::makeTitleLabel(const std::string& title) {
  auto label = UILabel::create(CGRectZero);
  label->setText(title);
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextColor(UIColor::colorWithRGBA(241 / 255.0, 241 / 255.0, 241 / 255.0, 1));
  label->setShadowColor(UIColor::blackColor());
  label->setShadowOffset(CGSizeMake(0, -1));
  label->setFont(UIFont::systemFontOfSize(17));
  label->sizeToFit();
  return label;
}

void UIAnimatedViewController::setTitle(const std::string& title) {
  if (auto item = navigationItem()) item->setTitleView(makeTitleLabel(title));
}

void UIAnimatedViewController::prepareAnimationAndWaitOtherAnimationCompleted() { ModalAnimationFlag::waitAndSet(); }

void UIAnimatedViewController::presentModalViewController(const Ptr& controller, bool animated) {
  presentViewController(controller, animated, nullptr);
}

void UIAnimatedViewController::presentViewController(const Ptr& controller, bool animated, Completion completion) {
  // A screen that is shown already is refused by the platform's step: no
  // wait, no flag, no animation for it.
  if (!animated || !controller || controller->presentingViewController() || controller->parentViewController()) {
    UIViewController::presentViewController(controller, animated, std::move(completion));
    return;
  }
  auto keepAlive = sharedController();
  CATransaction::begin();
  prepareAnimationAndWaitOtherAnimationCompleted();
  UIViewController::presentViewController(controller, true, std::move(completion));

  view()->layer()->addAnimation(makeModalSinkAnimation(0.9, 0.5, kSinkDuration), "sink");

  // The presented view rises from one height below its place, overshoots
  // by 5 % of its height and settles where it rests. Its place is its model
  // position (for a view at the window's origin that is (w/2, h/2)), so a
  // screen below the status bar settles without a jump at the end.
  addModalRiseAnimation(controller->view(), 0.05, kBlowupDuration);

  ModalAnimationFlag::clearAfter(ModalAnimationFlag::kHoldSeconds);
  CATransaction::commit();
}

void UIAnimatedViewController::dismissModalViewControllerAnimated(bool animated) {
  dismissViewControllerAnimated(animated, nullptr);
}

UIViewController::Ptr UIAnimatedViewController::uncoveredViewController() {
  if (auto parent = parentViewController()) return parent;
  if (auto presenting = presentingViewController()) return presenting;
  return sharedController();
}

void UIAnimatedViewController::dismissViewControllerAnimated(bool animated, Completion completion) {
  // Nothing to dismiss: the platform's step answers at once.
  if (!animated || (!presentedViewController() && !presentingViewController())) {
    UIViewController::dismissViewControllerAnimated(animated, std::move(completion));
    return;
  }
  auto keepAlive = sharedController();
  CATransaction::begin();
  prepareAnimationAndWaitOtherAnimationCompleted();
  // Asked before the dismissal forgets who presented this screen.
  auto uncovered = uncoveredViewController();
  UIViewController::dismissViewControllerAnimated(true, std::move(completion));
  if (uncovered) uncovered->view()->layer()->addAnimation(makeModalGrowBackAnimation(kSinkDuration), "sink");
  ModalAnimationFlag::clearAfter(ModalAnimationFlag::kHoldSeconds);
  CATransaction::commit();
}
