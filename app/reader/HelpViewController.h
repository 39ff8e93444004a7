#pragma once
// The reader's help overlay: two picture pages explaining the gestures,
// switched by a horizontal swipe of more than 40 points, closed by a tap.
// Never presented on its own: the reader adds its view over its own. Its
// destruction marks the help as seen ("showHelpView", "help_type"), which
// stops the overlay from opening by itself.

#include <memory>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "reader/HelpViewDelegate.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIImageView.h"

inline constexpr char ShowHelpViewDefaultsKey[] = "showHelpView";
inline constexpr char HelpTypeDefaultsKey[] = "help_type";

class HelpViewController : public StatisticsViewController, public UIGestureRecognizerDelegate {
 public:
  using Ptr = std::shared_ptr<HelpViewController>;

  static constexpr int kFirstPageTag = 100;
  static constexpr int kSecondPageTag = 101;
  static constexpr int kIndicatorTag = 102;
  // A pan must move further than this across to switch pages.
  static constexpr double kSwitchDistance = 40;
  // The help type stored once the overlay has been seen.
  static constexpr int kSeenHelpType = 2;

  static Ptr create();
  HelpViewController();
  ~HelpViewController() override;
  std::string className() const override { return "HelpViewController"; }
  void viewDidLoad() override;

  // Whether the overlay opens by itself when a reader opens.
  static bool shouldShowAutomatically();

  std::shared_ptr<HelpViewDelegate> myDelegate() const { return myDelegate_.lock(); }
  void setMyDelegate(std::weak_ptr<HelpViewDelegate> delegate) { myDelegate_ = std::move(delegate); }
  const std::shared_ptr<UIGestureRecognizer>& panGestureReg() const { return panGestureReg_; }

  // Lays the overlay out for an interface orientation.
  void interfaceOrientation(int orientation);
  // Only the second page, without swiping (imported comics).
  void showSinglePage();

  UIImageView::Ptr firstPage();
  UIImageView::Ptr secondPage();
  UIImageView::Ptr indicator();

 private:
  void applyTheme();
  void handleTap();
  void handlePan(UIGestureRecognizer& recognizer);

  std::weak_ptr<HelpViewDelegate> myDelegate_;
  std::shared_ptr<UIGestureRecognizer> tapGestureReg_;
  std::shared_ptr<UIGestureRecognizer> panGestureReg_;
  ObserverToken themeObserver_;
  // The indicator image that goes with the page in front.
  const char* indicatorImage_ = "cartoon_help_tip2";
};
