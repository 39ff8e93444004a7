#pragma once
// Base of the program's screens: a title label in the navigation bar and the
// program's own animated modal presentation and dismissal, one at a time
// across the program (ModalAnimationFlag, shared with the navigation
// controller).
//
// Animated presentation: this screen sinks (scale 1 to 0.9, opacity 1 to 0.5
// in 0.7 s, key "sink") while the presented screen rises from below,
// overshoots by 5 % of its height and settles (0.6 s, key "blowup").
// Animated dismissal: the uncovered screen grows back from 0.9 through 1.03
// to 1.0 and its opacity from 0.5 to 1 (0.7 s, key "sink"). Without
// animation the platform's transitions run unchanged, without the flag.

#include <memory>
#include <string>

#include "ui/UILabel.h"
#include "ui/UIViewController.h"

class UIAnimatedViewController : public UIViewController {
 public:
  static constexpr double kSinkDuration = 0.7;
  static constexpr double kBlowupDuration = 0.6;

  explicit UIAnimatedViewController(std::string nibName = "");

  // A new title label (grey 241 in both themes, black shadow at (0, -1),
  // system font 17, sized to fit) becomes the navigation item's title view;
  // the controller's own title is left as it was.
  void setTitle(const std::string& title) override;
  // A title label as setTitle builds it.
  static UILabel::Ptr makeTitleLabel(const std::string& title);

  // Waits until no animated modal transition runs, then marks one as
  // running.
  static void prepareAnimationAndWaitOtherAnimationCompleted();

  void presentModalViewController(const Ptr& controller, bool animated) override;
  void presentViewController(const Ptr& controller, bool animated, Completion completion = nullptr) override;
  void dismissModalViewControllerAnimated(bool animated) override;
  void dismissViewControllerAnimated(bool animated, Completion completion = nullptr) override;

 private:
  // The screen a dismissal uncovers: the parent, else the presenting
  // screen, else this one.
  Ptr uncoveredViewController();
};
