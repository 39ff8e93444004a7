/*
 * Shows the network-failure notice as a chain of delayed steps: notify schedules show, whose
 * slide-in schedules slideOut, whose completion takes the view down. showing_ covers the time from
 * show to that completion, and hiding_ its last part. Each delayed step carries the generation it
 * was scheduled under and gives up if resetForTesting has raised it since. Sizes and places are
 * worked out from the main window and the status-bar orientation.
 */
#include "common/NetworkFailedNotice.h"

#include <cmath>

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "common/Utils.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/LayoutLoader.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void setOrigin(UIView& view, CGPoint origin) {
  CGRect frame = view.frame();
  frame.origin = origin;
  view.setFrame(frame);
}

void setTop(UIView& view, double top) { setOrigin(view, {view.frame().origin.x, top}); }

UIInterfaceOrientation statusBarOrientation() {
  auto app = UIApplication::sharedApplication();
  return app ? app->statusBarOrientation() : UIInterfaceOrientationPortrait;
}

CGSize mainWindowSize() {
  auto window = UIApplicationAdditions::mainWindow();
  return window ? window->bounds().size : CGSize{0, 0};
}

}  // namespace

void Utils::notifyNetworkConnectFailed() { NetworkFailedNotice::shared().notify(); }

NetworkFailedNotice& NetworkFailedNotice::shared() {
  // Never destroyed: the view and the observer token must not be torn down
  // after the notification centre and the UI model at exit.
  union Storage {
    // A union neither builds nor destroys a member with its own constructor and destructor by
    // itself. The constructor therefore names the notice, and the empty destructor leaves it
    // standing at exit.
    Storage() : notice() {}
    ~Storage() {}
    NetworkFailedNotice notice;
  };
  static Storage storage;
  return storage.notice;
}

void NetworkFailedNotice::loadView() {
  // Returning here also keeps the orientation observer from being registered twice.
  if (view_) return;
  auto objects = LayoutLoader::load("NetworkFailedView", nullptr);
  if (objects.ok() && !objects->empty()) {
    view_ = objects->front();
  } else {
    Log::warn() << "layout NetworkFailedView missing; the notice is a plain view";
    view_ = UIView::create({0, 0, 180, 44});
  }
  orientationObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      UIDeviceOrientationDidChangeNotification, [](const NSNotification&) { shared().orientationChanged(); });
}

void NetworkFailedNotice::notify() {
  loadView();
  // Calls during the slide-out are dropped too, since showing_ stays set until the view is
  // removed.
  if (showing_) return;
  unsigned generation = generation_;
  Dispatch::afterMain(kShowDelay, [generation] {
    auto& notice = shared();
    if (notice.generation_ == generation) notice.show();
  });
}

void NetworkFailedNotice::show() {
  // A second showing scheduled in the same 0.5 s finds the first on screen.
  if (showing_) return;
  auto window = UIApplicationAdditions::mainWindow();
  // Leaves before showing_ is set, so a showing without a window does not block later ones.
  if (!window || !view_) return;
  showing_ = true;
  window->addSubview(view_);
  // The turn left by an earlier landscape showing must go before measuring: the frame of a 180 by
  // 44 notice turned a quarter would read 44 by 180.
  view_->setTransform(CGAffineTransformIdentity);
  CGSize size = window->bounds().size;
  noticeWidth_ = view_->frame().size.width;
  noticeHeight_ = view_->frame().size.height;
  // Starts just past the right edge, centred 0.382 of the way down: in a 320 by 480 window a 180
  // by 44 notice starts at x 320, y 161.36.
  setOrigin(*view_, {size.width, 0.382 * size.height - 0.5 * noticeHeight_});
  view_->setHidden(false);

  switch (statusBarOrientation()) {
    case UIInterfaceOrientationLandscapeLeft: setTop(*view_, -noticeHeight_); break;
    case UIInterfaceOrientationLandscapeRight: setTop(*view_, size.height); break;
    default: break;
  }
  view_->setTransform(CGAffineTransformMakeRotation(rotationForOrientation()));

  unsigned generation = generation_;
  CGPoint resting = restingOrigin();
  UIView::animateWithDuration(
      kSlideDuration, [this, resting] { setOrigin(*view_, resting); },
      [generation](bool) {
        // The rest is counted from the end of the slide-in, not from its start.
        Dispatch::afterMain(kRestDuration, [generation] {
          auto& notice = shared();
          if (notice.generation_ == generation) notice.slideOut();
        });
      });
}

void NetworkFailedNotice::slideOut() {
  // Set before the animation starts, so that orientationChanged no longer pulls the leaving notice
  // back to its resting place.
  hiding_ = true;
  CGSize size = mainWindowSize();
  auto orientation = statusBarOrientation();
  double height = noticeHeight_;
  unsigned generation = generation_;
  UIView::animateWithDuration(
      kSlideDuration,
      [this, orientation, size, height] {
        switch (orientation) {
          case UIInterfaceOrientationLandscapeRight: setTop(*view_, size.height); break;
          case UIInterfaceOrientationLandscapeLeft: setTop(*view_, -height); break;
          default: setOrigin(*view_, {size.width, view_->frame().origin.y}); break;
        }
      },
      [generation](bool) {
        auto& notice = shared();
        // After a reset the flags may already belong to a newer showing, which this completion
        // must not end.
        if (notice.generation_ != generation) return;
        if (notice.view_) notice.view_->removeFromSuperview();
        notice.showing_ = false;
        notice.hiding_ = false;
      });
}

double NetworkFailedNotice::rotationForOrientation() const {
  switch (statusBarOrientation()) {
    case UIInterfaceOrientationLandscapeLeft: return -kPi / 2;  // home button on the left
    case UIInterfaceOrientationLandscapeRight: return kPi / 2;  // home button on the right
    default: return 0;
  }
}

// Gives the origin in window coordinates. In landscape the turned notice is h wide and w tall, so
// the two swap roles. For a 180 by 44 notice in a 320 by 480 window, portrait gives (140, 161.36),
// landscape right (175.76, 300) and landscape left (100.24, 0). The factor 0.618 is 1 - 0.382, the
// same share measured from the opposite side.
CGPoint NetworkFailedNotice::restingOrigin() const {
  CGSize size = mainWindowSize();
  double w = noticeWidth_, h = noticeHeight_;
  switch (statusBarOrientation()) {
    case UIInterfaceOrientationLandscapeRight: return {0.618 * size.width - 0.5 * h, size.height - w};
    case UIInterfaceOrientationLandscapeLeft: return {0.382 * size.width - 0.5 * h, 0};
    default: return {size.width - w, 0.382 * size.height - 0.5 * h};
  }
}

void NetworkFailedNotice::applyRestingPlace() {
  // Turned first, because the resting origin is meant for the frame of the turned view.
  view_->setTransform(CGAffineTransformMakeRotation(rotationForOrientation()));
  setOrigin(*view_, restingOrigin());
}

void NetworkFailedNotice::orientationChanged() {
  if (!showing_ || hiding_ || !view_) return;
  UIView::performWithoutAnimation([this] { applyRestingPlace(); });
}

void NetworkFailedNotice::resetForTesting() {
  // Steps already scheduled cannot be withdrawn, so they are outdated instead. The view and its
  // observer are kept for the next showing.
  ++generation_;
  if (view_) view_->removeFromSuperview();
  showing_ = false;
  hiding_ = false;
}
