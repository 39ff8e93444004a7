#pragma once
// The network-failure notice: one shared view (layout "NetworkFailedView")
// that slides in from the right edge of the main window, rests, and slides
// out. Main thread only; the view and its orientation observer live for the
// rest of the run.
//
//   call --0.5 s--> slide in (0.3 s) --> rest (1.5 s) --> slide out (0.3 s)
//
// A call while the notice is on screen does nothing; calls within the first
// 0.5 s each schedule a showing (a showing that finds the notice already on
// screen is dropped). In landscape the notice turns with the status bar and
// comes in from the matching edge.

#include <memory>

#include "foundation/NSNotificationCenter.h"
#include "graphics/Geometry.h"

class UIView;

class NetworkFailedNotice {
 public:
  static NetworkFailedNotice& shared();

  void notify();
  // The notice's device-orientation handler: while it rests or slides in,
  // moves it at once to the resting place of the current orientation.
  void orientationChanged();

  bool isShowing() const { return showing_; }
  bool isHiding() const { return hiding_; }
  // The notice view (nullptr before the first call).
  std::shared_ptr<UIView> view() const { return view_; }

  // Tests: takes the view off screen and clears both flags.
  void resetForTesting();

  static constexpr double kShowDelay = 0.5;
  static constexpr double kSlideDuration = 0.3;
  static constexpr double kRestDuration = 1.5;

 private:
  NetworkFailedNotice() = default;
  void loadView();
  void show();
  void slideOut();
  // The rotation and resting origin for the status-bar orientation.
  void applyRestingPlace();
  double rotationForOrientation() const;
  CGPoint restingOrigin() const;

  std::shared_ptr<UIView> view_;
  ObserverToken orientationObserver_;
  bool showing_ = false;
  bool hiding_ = false;
  double noticeWidth_ = 0;
  double noticeHeight_ = 0;
  // Bumped by resetForTesting so steps scheduled before it do nothing.
  unsigned generation_ = 0;
};
