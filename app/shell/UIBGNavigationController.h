#pragma once
// The navigation controller of every channel, of the root and of every
// modal screen: a themed back button on every pushed screen, its own
// animated modal presentation and dismissal (one at a time across the
// program: the flag is shared with UIAnimatedViewController), and the
// program's orientation rule, under which only the reader may turn.
//
// Animated presentation: the presenter sinks (scale 1 to 0.6, opacity 1 to
// 0 in 0.5 s, key "sink") while the presented screen rises from one height
// below its place, overshoots by 3 % of its height and settles (0.6 s, key
// "blowup"). Animated dismissal: the uncovered screen grows from 0.9 through
// 1.03 to 1 and brightens from 0.5 (0.7 s, key "sink").
//
// Appearance callbacks reach each screen once, from the platform's own
// transitions; acting as its own delegate adds no second round.

#include <functional>
#include <memory>

#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"
#include "ui/UINavigationController.h"

class UIBGNavigationController : public UINavigationController, public UINavigationControllerDelegate {
 public:
  using Ptr = std::shared_ptr<UIBGNavigationController>;
  using BackBlock = std::function<void(UIBGNavigationController& nav)>;
  static constexpr double kSinkDuration = 0.5;
  static constexpr double kBlowupDuration = 0.6;
  static constexpr double kGrowBackDuration = 0.7;
  static constexpr double kBackButtonWidth = 69;
  static constexpr double kBackButtonHeight = 40;

  static Ptr initWithRootViewController(const UIViewController::Ptr& root);
  UIBGNavigationController() = default;
  ~UIBGNavigationController() override;

  void viewDidLoad() override;
  // Adds the back button to a screen pushed onto a non-empty stack.
  void pushViewController(const UIViewController::Ptr& controller, bool animated) override;
  void presentModalViewController(const UIViewController::Ptr& controller, bool animated) override;
  void presentViewController(const UIViewController::Ptr& controller, bool animated,
                             Completion completion = nullptr) override;
  void dismissModalViewControllerAnimated(bool animated) override;
  void dismissViewControllerAnimated(bool animated, Completion completion = nullptr) override;

  static void prepareAnimationAndWaitOtherAnimationCompleted();

  // The back button's action: the block, then an animated pop.
  void buttonClick();
  void themeChanged();
  const BackBlock& onBackButtonTapBlock() const { return onBackButtonTapBlock_; }
  void setOnBackButtonTapBlock(BackBlock block) { onBackButtonTapBlock_ = std::move(block); }

  // The orientation rule: the top screen decides.
  bool shouldAutorotate() override;
  unsigned supportedInterfaceOrientations() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

 private:
  UIViewController::Ptr uncoveredViewController();

  BackBlock onBackButtonTapBlock_;
  ObserverToken themeObserver_;
};
