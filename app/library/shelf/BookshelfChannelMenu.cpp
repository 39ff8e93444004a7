// The bookshelf channel's drop-down menu under the title (opened and closed
// by title taps, closed by a tap anywhere else in the window) and the
// swipes the root screen relays.

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "QuoralSDK/Additions/UIView+Addtions.h"
#include "QuoralSDK/Additions/UIView+Animation.h"
#include "common/LoginState.h"
#include "foundation/Dispatch.h"
#include "library/shelf/BookshelfViewController.h"
#include "services/Analytics.h"
#include "shell/BottomNavigateBarViewController.h"
#include "ui/UIWindow.h"

namespace {

void setBottomBarTouches(bool on) {
  // The loaded test comes first because asking a controller for its view would otherwise create
  // it.
  auto bar = BottomNavigateBarViewController::fakeInstance();
  if (bar && bar->isViewLoaded()) bar->view()->setUserInteractionEnabled(on);
}

}  // namespace

CGRect BookshelfViewController::titleFrameInWindow() const {
  if (!navTitleVw_) return CGRectZero;
  return UIViewAddtions::frameRelativeToView(*navTitleVw_, nullptr);
}

void BookshelfViewController::onNavItemTitleTap() {
  if (isNavPopup_) {
    stretchUpMenuAnimated();
  } else {
    dropDownMenuAnimated();
  }
}

// Opens the menu in the window, above the page. The page and the bottom bar stop taking touches,
// so a tap outside the menu closes it without also pressing something underneath.
void BookshelfViewController::dropDownMenuAnimated() {
  auto window = UIApplicationAdditions::mainWindow();
  if (!window || !navPopupVw_) return;
  isNavPopup_ = true;
  view()->setUserInteractionEnabled(false);
  setBottomBarTouches(false);
  window->addSubview(navPopupVw_);
  UIViewAnimation::dropDownAtRect(*navPopupVw_, titleFrameInWindow());
  // The recognizer is added once and stays on the window after the menu closes;
  // gestureRecognizerShouldBegin keeps it idle until the next opening. The window owns it, so the
  // controller holds it weakly.
  if (!gestureInMainWindow_.lock()) {
    auto weak = weakSelf();
    auto tap = UITapGestureRecognizer::create(this, [weak](UIGestureRecognizer&) {
      if (auto self = weak.lock()) self->onWindowTap();
    });
    tap->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(weak.lock()));
    window->addGestureRecognizer(tap);
    gestureInMainWindow_ = tap;
    gestureWindow_ = window;
  }
  if (navTitleImageVw_) navTitleImageVw_->setImageName("navitem_more_corner_selected");
}

// The menu buttons call this without asking whether the menu is open, so the animation runs only
// if the popup is still in a view.
void BookshelfViewController::stretchUpMenuAnimated() {
  isNavPopup_ = false;
  view()->setUserInteractionEnabled(true);
  setBottomBarTouches(true);
  if (navPopupVw_ && navPopupVw_->superview()) UIViewAnimation::stretchUpAtRect(*navPopupVw_, titleFrameInWindow());
  if (navTitleImageVw_) navTitleImageVw_->setImageName("navitem_more_corner");
}

// Closes without animation. If the menu is not open it returns first, so touches that other code
// has switched off are not switched on again.
void BookshelfViewController::closeMenuAtOnce() {
  if (!isNavPopup_) return;
  isNavPopup_ = false;
  setBottomBarTouches(true);
  // The loaded test avoids creating the page's view just to enable it.
  if (isViewLoaded()) view()->setUserInteractionEnabled(true);
  if (navPopupVw_) navPopupVw_->removeFromSuperview();
  if (navTitleImageVw_) navTitleImageVw_->setImageName("navitem_more_corner");
}

bool BookshelfViewController::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
  if (!isNavPopup_ || !navPopupVw_) return false;
  auto window = gestureWindow_.lock();
  const CGPoint at = recognizer.locationInView(window);
  const CGRect menu = UIViewAddtions::frameRelativeToView(*navPopupVw_, nullptr);
  // A tap inside the menu is refused here so that it reaches the menu's own buttons.
  return !CGRectContainsPoint(menu, at);
}

void BookshelfViewController::onWindowTap() {
  auto recogniser = gestureInMainWindow_.lock();
  // The test is made again when the tap fires, so one that arrives after the menu has closed does
  // nothing.
  if (!recogniser || !gestureRecognizerShouldBegin(*recogniser)) return;
  stretchUpMenuAnimated();
}

void BookshelfViewController::onMyBookshelfButtonTap() {
  Analytics::sharedInstance().event("Click_MyBookshelf");
  stretchUpMenuAnimated();
  // A navType of 1 is the recently read list and 0 the shelf; choosing the page already shown just
  // closes the menu.
  if (navType() == 1) switchToBookshelfView();
}

void BookshelfViewController::onRecentlyReadButtonTap() {
  Analytics::sharedInstance().event("Click_RecentlyRead");
  stretchUpMenuAnimated();
  if (navType() == 1) return;
  if (isUserLogined()) {
    switchToRecentlyReadView();
    return;
  }
  // The login opens once the menu has closed. The window's touches come back
  // even when this screen is gone by then.
  auto window = UIApplicationAdditions::mainWindow();
  // Touches are blocked during the delay so that nothing else can be opened before the login
  // appears.
  if (window) window->setUserInteractionEnabled(false);
  std::weak_ptr<UIWindow> weakWindow = window;
  auto weak = weakSelf();
  Dispatch::afterMain(kLoginDelaySeconds, [weakWindow, weak] {
    // The window is restored separately from the controller and before it, so a released
    // controller cannot leave the window without touches.
    if (auto w = weakWindow.lock()) w->setUserInteractionEnabled(true);
    if (auto self = weak.lock()) self->switchToRecentlyReadView();
  });
}

// ---------------------------------------------------------------- relayed swipes

void BookshelfViewController::onProcessLeftSwipeEvent(const std::shared_ptr<UIGestureRecognizer>&) {
  // A selected edit button means the shelf is being edited, and a swipe must not leave the page in
  // that state.
  if (editBtn_ && editBtn_->isSelected()) return;
  if (navType() != 0) return;
  auto bar = BottomNavigateBarViewController::fakeInstance();
  // While the bottom bar is loaded but hidden, the swipe is ignored.
  if (bar && bar->isViewLoaded() && bar->view()->isHidden()) return;
  // A logged-out user is not asked to log in by a swipe.
  if (!isUserLogined()) return;
  // An open menu is closed first, since it would otherwise stay over the new page with the page's
  // touches still off.
  if (isNavPopup_) stretchUpMenuAnimated();
  switchToRecentlyReadView();
}

// The way back to the shelf needs no login, so unlike the left swipe this checks only editing and
// the current page.
void BookshelfViewController::onProcessRightSwipeEvent(const std::shared_ptr<UIGestureRecognizer>&) {
  if (editBtn_ && editBtn_->isSelected()) return;
  if (navType() != 1) return;
  if (isNavPopup_) stretchUpMenuAnimated();
  switchToBookshelfView();
}
